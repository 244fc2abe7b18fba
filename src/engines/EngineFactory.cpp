#include "engines/EngineFactory.h"

#include "engines/deep/CProfessionalRecovery.h"
#include "engines/fat/CFastExtRecovery.h"
#include "engines/fat/CFastFatRecovery.h"
#include "engines/ntfs/CFastNtfsRecovery.h"
#include "platform/BlockDevices.h"
#include "platform/FileHandle.h"

namespace kestrova {

namespace {

Result ReadBootAreaAt(platform::FileHandle& file, uint64_t byteOffset, BootArea& out) {
  size_t done = 0;
  while (done < out.bytes.size()) {
    size_t got = 0;
    const Result r = file.Pread(out.bytes.data() + done, out.bytes.size() - done,
                                static_cast<int64_t>(byteOffset + done), got);
    if (r != kSuccess) return r;
    if (got == 0) return kErrorReadFault;
    done += got;
  }
  out.fileSystem = ClassifyBootArea(out.bytes);
  return kSuccess;
}

// The engine of a classified file system; null when none applies. A deep
// scan gets the orchestrator whatever the file system, also an unrecognised
// one: its sweep needs no file system.
std::unique_ptr<IFileRecoveryParse> BuildEngine(FileSystemClass fileSystem, bool deep) {
  if (deep) return std::make_unique<CProfessionalRecovery>();
  if (fileSystem == FileSystemClass::Ntfs) return std::make_unique<CFastNtfsRecovery>();
  if (fileSystem == FileSystemClass::Fat) return std::make_unique<CFastFatRecovery>();
  if (fileSystem == FileSystemClass::Ext) return std::make_unique<CFastExtRecovery>();
  return nullptr;
}

}  // namespace

Result ReadPartitionBootArea(int32_t disk, uint64_t startSector, BootArea& out) {
  const std::string diskPath = platform::DiskPath(disk);
  if (diskPath.empty()) return kErrorFileNotFound;
  platform::FileHandle file;
  if (const Result r = file.OpenReadOnly(diskPath); r != kSuccess) return r;
  platform::FlushVolume(platform::PartitionDevicePath(disk, startSector));
  out.sectorSize = platform::LogicalSectorSize(file);
  return ReadBootAreaAt(file, startSector * out.sectorSize, out);
}

Result ReadImageBootArea(const std::string& imagePath, BootArea& out) {
  platform::FileHandle file;
  if (const Result r = file.OpenReadOnly(imagePath); r != kSuccess) return r;
  out.sectorSize = 512;
  return ReadBootAreaAt(file, 0, out);
}

std::unique_ptr<IFileRecoveryParse> CreateEngineForPartition(int32_t disk, uint64_t startSector,
                                                             uint64_t sectorCount, uint16_t driveLetter,
                                                             bool deep) {
  BootArea area;
  if (ReadPartitionBootArea(disk, startSector, area) != kSuccess) return nullptr;
  auto engine = BuildEngine(area.fileSystem, deep);
  if (engine) engine->OpenDiskPartition(disk, startSector, sectorCount, driveLetter);
  return engine;
}

std::unique_ptr<IFileRecoveryParse> CreateEngineForImage(const std::string& imagePath, uint16_t sourceId,
                                                         bool deep) {
  BootArea area;
  if (ReadImageBootArea(imagePath, area) != kSuccess) return nullptr;
  auto engine = BuildEngine(area.fileSystem, deep);
  if (engine) engine->OpenImageSource(imagePath, sourceId);
  return engine;
}

}  // namespace kestrova
