#pragma once
// Whole-disk image files taken as disks. An image of a whole drive (a dd copy
// of a stick, or a disk image made by the program) gets a disk number past
// the system's own, so that everything that reads a partition of a disk
// (engines, the image copy, the disk list) reads a partition of the image the
// same way. The numbers live as long as the process.
#include <cstdint>
#include <string>

#include "platform/FileHandle.h"

namespace kestrova::platform {

// Disk numbers from here on stand for image files; the system's disks are
// numbered below it.
inline constexpr int kFirstImageDisk = 10000;

// The disk number of an image file in `sectorSize`-byte sectors; the same
// file (also under another name) keeps its number, and takes the new sector
// size. -1 when the file cannot be found.
int AttachImageDisk(const std::string& path, uint32_t sectorSize);
bool IsImageDisk(int disk);
// The image file of an image disk, or "" when `disk` is none.
std::string ImageDiskPath(int disk);
// The sector size of the image disk that `file` has open; 0 when it is none.
uint32_t ImageDiskSectorSize(const FileHandle& file);

}  // namespace kestrova::platform
