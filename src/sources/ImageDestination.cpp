#include "sources/ImageDestination.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/BlockDevices.h"
#include "platform/Paths.h"

namespace kestrova {

namespace {

// FAT32 stores a file's size in 32 bits: 4 GiB - 1 is the largest file.
constexpr int64_t kFat32MaxFile = (int64_t{1} << 32) - 1;
constexpr int64_t kFatMaxImage = int64_t{1} << 31;

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

}  // namespace

std::string CheckImageDestination(const ImageSourceInfo& source, const platform::PathVolume& destination) {
  if (source.isPartition && source.volumeDevice != 0 && destination.device == source.volumeDevice)
    return kMsgImageOnSourceVolume;
  const std::string fs = Upper(destination.fileSystem);
  // exFAT keeps 64-bit file sizes; only the FAT family proper is limited.
  const bool fatFamily = fs.find("FAT") != std::string::npos && fs.find("EXFAT") == std::string::npos;
  if (fatFamily && fs.find("FAT32") != std::string::npos) {
    if (source.sizeBytes > kFat32MaxFile) return kMsgImageTooLargeForFat32;
  } else if (fatFamily && source.sizeBytes > kFatMaxImage) {
    return kMsgImageTooLargeForFat;
  }
  if (destination.freeKnown &&
      destination.freeBytes <= static_cast<uint64_t>(std::max<int64_t>(source.sizeBytes, 0)))
    return kMsgImageNoRoom;
  return {};
}

int64_t ImageBytesOf(const VolumeEntry& entry) {
  return entry.sectorCount * int64_t{platform::DiskSectorSize(entry.diskNumber)};
}

std::string CheckImageDestinationPath(const std::string& sourceVolume, int64_t imageBytes,
                                      const std::string& imagePath) {
  ImageSourceInfo source;
  source.isPartition = !sourceVolume.empty();
  source.sizeBytes = imageBytes;
  source.volumeDevice = platform::BlockDeviceNumber(sourceVolume);
  platform::PathVolume destination;
  // A destination whose volume cannot be asked passes: the copy itself reports what goes wrong.
  if (platform::QueryPathVolume(imagePath, destination) != kSuccess) return {};
  return CheckImageDestination(source, destination);
}

bool ImageWouldOverwriteSource(const std::string& imagePath, int disk, int64_t firstSector,
                               int64_t sectorCount) {
  // The image's own folder, or the nearest one that exists: a relative name
  // lands in the current folder.
  const std::string folder =
      platform::ExistingFolderOf(std::filesystem::path(imagePath).parent_path().empty()
                                     ? std::string(".")
                                     : std::filesystem::path(imagePath).parent_path().string());
  return platform::PathLiesOnDiskRange(folder, disk, firstSector, sectorCount);
}

std::string CheckImageOfDisk(const std::string& imagePath, int disk, int64_t firstSector, int64_t sectorCount,
                             const std::string& sourceVolume, int64_t imageBytes) {
  if (ImageWouldOverwriteSource(imagePath, disk, firstSector, sectorCount)) return kMsgImageOnSourceVolume;
  return CheckImageDestinationPath(sourceVolume, imageBytes, imagePath);
}

}  // namespace kestrova
