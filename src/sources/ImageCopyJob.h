#pragma once
// Copies a disk, a partition of it, or any readable device or file sector by
// sector into a raw image file, so that a failing medium is read once and the
// image is scanned instead. The source is only ever read.
#include <cstdint>
#include <string>
#include <vector>

#include "core/ResultCode.h"
#include "platform/FileHandle.h"
#include "sources/BlockDevice.h"

namespace kestrova {

// (user, percent 0-100, sectors copied, total sectors, remaining seconds or
// -1 while there is no estimate) -> 0 to go on; any other value stops the
// copy and becomes its result (STOP_BY_USER when the user cancelled).
using ImageProgressCallback = int32_t (*)(void* user, int32_t percent, uint64_t sectorsCopied,
                                          uint64_t totalSectors, int32_t remainingSeconds);

// A run of source sectors that could not be read and went into the image as zeros.
struct BadRange {
  int64_t firstSector = 0;  // on the source, in its own sectors
  int64_t count = 0;
  bool operator==(const BadRange&) const = default;
};

struct ImageCopyJob {
  uint32_t sectorSize = 512;
  int64_t firstSector = 0;
  int64_t sectorCount = 0;  // 0: the whole source (with first sector 0)
  ImageProgressCallback progress = nullptr;

  // Replace an image file that exists; otherwise the copy refuses to start
  // (kErrorFileExists) rather than destroy a file.
  bool overwriteExisting = false;
  // Read an unreadable 64 KiB piece again sector by sector, write the
  // sectors that stay unreadable as zeros and go on; list them in badRanges
  // and in a map file beside the image. Without it the copy stops at the
  // first read error and keeps the image as far as it got.
  bool skipBadSectors = false;
  std::vector<BadRange> badRanges;
  int64_t sectorsCopied = 0;
  // Without skipBadSectors: the first sector (on the source) that could not
  // be read, where the copy stopped; -1 when no read failed.
  int64_t failedSector = -1;

  // Milliseconds of a steady clock; tests replace it.
  uint64_t (*tickCount)() = nullptr;
};

// Sectors [first, first + count) of disk n into the image file; count 0 with
// first 0 copies the whole disk. 0, STOP_BY_USER or the code of the failure.
Result CopyDeviceToImage(ImageCopyJob& job, int32_t disk, int64_t firstSector, int64_t sectorCount,
                         const std::string& imagePath, void* user);

// The same from a block device or file that is no numbered disk (an image, a
// device-mapper device); its sectors are the device's logical sectors, 512
// bytes for a file.
Result CopyPathToImage(ImageCopyJob& job, const std::string& sourcePath, int64_t firstSector,
                       int64_t sectorCount, const std::string& imagePath, void* user);

// The copy loop itself, over an open source and an open image file; job
// holds the sector size, first sector and count.
Result CopySectorsToImage(ImageCopyJob& job, IBlockDevice& source, platform::FileHandle& image, void* user);

// Where the map of unreadable ranges goes: the image path + ".badmap".
std::string BadMapPathFor(const std::string& imagePath);

// The map of unreadable ranges: comment lines starting with '#', then one
// line "first_sector count" per range, in source sectors.
std::string BadMapText(const ImageCopyJob& job, const std::string& sourceName);

}  // namespace kestrova
