#pragma once
// The checks a chosen image destination must pass before a copy starts. Each
// failing check is answered with the message key of its text.
#include <cstdint>
#include <string>

#include "platform/ImageFiles.h"
#include "sources/VolumeEntry.h"

namespace kestrova {

inline constexpr const char* kMsgImageOnSourceVolume = "MSG0218";
inline constexpr const char* kMsgImageTooLargeForFat = "MSG0219";
inline constexpr const char* kMsgImageTooLargeForFat32 = "MSG0220";
inline constexpr const char* kMsgImageNoRoom = "MSG0221";

struct ImageSourceInfo {
  bool isPartition = false;
  uint64_t volumeDevice = 0;  // device number of the partition's block device, 0 when unknown
  int64_t sizeBytes = 0;      // what the image will hold
};

// The key of the first check that fails, or "" when the destination can take
// the image: not the source volume itself, a file size the destination's
// file system can store, and more room than the image needs.
std::string CheckImageDestination(const ImageSourceInfo& source, const platform::PathVolume& destination);

// The length an image of a list entry will have: its sectors times its
// disk's sector size (a volume's file system reports less than that).
int64_t ImageBytesOf(const VolumeEntry& entry);

// The same for a destination path. `sourceVolume` is the block device of a
// partition source ("/dev/sdb1"), empty for a whole disk; `imageBytes` is
// the length the image will have (sectors x sector size), which for a
// partition is more than the total its file system reports.
std::string CheckImageDestinationPath(const std::string& sourceVolume, int64_t imageBytes,
                                      const std::string& imagePath);

// True when an image written to `imagePath` would lie on sectors
// [firstSector, firstSector + sectorCount) of disk n, the medium being
// copied (count 0: anywhere on the disk). Written there, the image would land
// on the free sectors where the lost files are: for a whole disk that means
// any of its partitions, not only the same volume.
bool ImageWouldOverwriteSource(const std::string& imagePath, int disk, int64_t firstSector,
                               int64_t sectorCount);

// Every check for an image of sectors [firstSector, firstSector + count) of
// disk n: kMsgImageOnSourceVolume when ImageWouldOverwriteSource, else what
// CheckImageDestinationPath answers.
std::string CheckImageOfDisk(const std::string& imagePath, int disk, int64_t firstSector, int64_t sectorCount,
                             const std::string& sourceVolume, int64_t imageBytes);

}  // namespace kestrova
