#pragma once
// What the user named as the medium to read: an image file, a block device
// (/dev/sdb for a whole disk, /dev/sdb1 for a partition), or disk:N /
// disk:N:FIRST:COUNT.
#include <cstdint>
#include <string>

#include "core/ResultCode.h"

namespace kestrova {

struct SourceSpec {
  bool isImage = true;
  std::string imagePath;     // for an image
  int32_t disk = -1;         // for a partition of a disk
  uint64_t firstSector = 0;  // in the disk's own sectors
  uint64_t sectorCount = 0;
  uint32_t sectorSize = 512;
};

// Parses and resolves `text`; kErrorInvalidParameter for a malformed
// disk:… form, kErrorFileNotFound for a disk or path that does not exist.
Result ResolveSourceSpec(const std::string& text, SourceSpec& out);

}  // namespace kestrova
