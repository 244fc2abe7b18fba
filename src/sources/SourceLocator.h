#pragma once
// What the user named as the medium to read: an image file, a block device
// (/dev/sdb for a whole disk, /dev/sdb1 for a partition), disk:N /
// disk:N:FIRST:COUNT, or a part of a whole-disk image: IMAGE@N (the N-th
// entry of the image's list) or IMAGE:FIRST:COUNT (in the image's sectors).
// A part of an image is read as a partition of the image taken as a disk.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/ResultCode.h"
#include "sources/VolumeEntry.h"

namespace kestrova {

struct SourceLocator {
  bool isImage = true;
  std::string imagePath;     // for an image
  int32_t disk = -1;         // for a partition of a disk
  uint64_t firstSector = 0;  // in the disk's own sectors
  uint64_t sectorCount = 0;
  uint32_t sectorSize = 512;
};

// Appends to the entries of disk n (as the disk list gives them, in its
// `sectorSize`-byte sectors) the volumes found outside its partition table,
// numbered after the last entry.
using LostVolumeSearch =
    std::function<Result(int32_t disk, uint32_t sectorSize, std::vector<VolumeEntry>& entries)>;

// Parses and resolves `text`; kErrorInvalidParameter for a malformed
// disk:… form, a range beyond the medium or an entry number the list does
// not have, kErrorFileNotFound for a disk or path that does not exist. An
// IMAGE@N beyond the image's table is looked up among the volumes `search`
// finds, when one is given.
Result ResolveSourceLocator(const std::string& text, SourceLocator& out, const LostVolumeSearch& search = {});

}  // namespace kestrova
