#pragma once
// The entries of one source as `kestrova list SOURCE` numbers them, and the
// parts of a whole-disk image named by those numbers or by a sector range.
#include <cstdint>
#include <string>
#include <vector>

#include "core/ResultCode.h"
#include "sources/SourceLocator.h"
#include "sources/VolumeEntry.h"

namespace kestrova {

// The entries of a whole-disk image, or of the disk a source lies on, in
// the disk list's order and numbering (an image's from 1); with `search`,
// followed by the volumes it finds outside the table. `sectorSize` is the
// size of the sectors the entries count in, `scheme` the image's partition
// table ("dos", "gpt", or "" for none or a system disk).
Result ListSourceEntries(const SourceLocator& locator, std::vector<VolumeEntry>& out, uint32_t& sectorSize,
                         std::string& scheme, const LostVolumeSearch& search = {});

// The whole-disk image a source lies in (the image itself, or the image of
// IMAGE@N and IMAGE:FIRST:COUNT); "" for a system disk.
std::string ImageOfSource(const SourceLocator& locator);

// Resolves IMAGE@N or IMAGE:FIRST:COUNT when `text` has that form and IMAGE
// is an existing file: true with the result in `result` (and `out` on
// success); false when `text` has neither form.
bool ResolveImagePart(const std::string& text, SourceLocator& out, const LostVolumeSearch& search,
                      Result& result);

}  // namespace kestrova
