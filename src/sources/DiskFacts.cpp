#include "sources/DiskFacts.h"

#include <filesystem>

#include "platform/BlockDevices.h"

namespace kestrova {

Result OpenDiskDevice(int disk, FileHandle& device) {
  const std::string path = platform::DiskPath(disk);
  if (path.empty()) return kErrorFileNotFound;
  return device.OpenReadOnly(path);
}

uint32_t DeviceSectorSize(const FileHandle& device) { return platform::LogicalSectorSize(device); }

uint64_t GeometrySectors(int disk, const FileHandle& device) {
  const std::string name = std::filesystem::path(platform::DiskPath(disk)).filename().string();
  platform::DiskGeometry g;
  if (platform::QueryGeometry(device, name, g) != kSuccess || g.cylinders <= 0) return 0;
  return static_cast<uint64_t>(g.cylinders) * g.tracksPerCylinder * g.sectorsPerTrack;
}

void FlushPartition(int disk, uint64_t startSector) {
  platform::FlushVolume(platform::PartitionDevicePath(disk, startSector));
}

Result SourceFileLength(const std::string& path, uint64_t& bytes) {
  return platform::GetFileLength(path, bytes);
}

}  // namespace kestrova
