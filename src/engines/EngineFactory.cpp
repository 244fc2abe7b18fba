/*
 * Chooses and opens a recovery engine for a partition or an image file. Each Create function reads
 * the source's boot area into a BootArea through ReadBootAreaAt, which classifies it with
 * ClassifyBootArea. BuildEngine turns that class, or the deep flag, into an engine, which is then
 * opened on the same source. CreateDeepEngine gives the orchestrator makers that call back into
 * this factory for its quick engines.
 */
#include "engines/EngineFactory.h"

#include "engines/deep/CProfessionalRecovery.h"
#include "engines/ext/CFastExtRecovery.h"
#include "engines/fat/CFastFatRecovery.h"
#include "engines/ntfs/CFastNtfsRecovery.h"
#include "sources/DiskFacts.h"

namespace kestrova {

namespace {

// Reads the whole kBootAreaBytes buffer at the byte offset. A source that ends before the buffer
// is full reports end of file, which is returned as a read fault. The class is set only after a
// full read.
Result ReadBootAreaAt(FileHandle& file, uint64_t byteOffset, BootArea& out) {
  const Result r = ReadFullAt(file, out.bytes.data(), out.bytes.size(), static_cast<int64_t>(byteOffset));
  if (r != kSuccess) return r == kErrorHandleEof ? kErrorReadFault : r;
  out.fileSystem = ClassifyBootArea(out.bytes);
  return kSuccess;
}

// The engine of a classified file system; null when none applies. A deep
// scan gets the orchestrator whatever the file system, also an unrecognised
// one: its sweep needs no file system.
std::unique_ptr<IFileRecoveryParse> BuildEngine(FileSystemClass fileSystem, bool deep) {
  if (deep) return CreateDeepEngine();
  if (fileSystem == FileSystemClass::Ntfs) return std::make_unique<CFastNtfsRecovery>();
  if (fileSystem == FileSystemClass::Fat) return std::make_unique<CFastFatRecovery>();
  if (fileSystem == FileSystemClass::Ext) return std::make_unique<CFastExtRecovery>();
  return nullptr;
}

}  // namespace

std::unique_ptr<CProfessionalRecovery> CreateDeepEngine() {
  // Both makers pass deep as false, so the engine the orchestrator runs first is a quick one and
  // never another orchestrator.
  QuickEngineMakers makers;
  makers.forPartition = [](int32_t disk, uint64_t startSector, uint64_t sectorCount, uint16_t driveLetter) {
    return CreateEngineForPartition(disk, startSector, sectorCount, driveLetter, false);
  };
  makers.forImage = [](const std::string& imagePath, uint16_t sourceId) {
    return CreateEngineForImage(imagePath, sourceId, false);
  };
  return std::make_unique<CProfessionalRecovery>(std::move(makers));
}

Result ReadPartitionBootArea(int32_t disk, uint64_t startSector, BootArea& out) {
  FileHandle file;
  if (const Result r = OpenDiskDevice(disk, file); r != kSuccess) return r;
  FlushPartition(disk, startSector);
  out.sectorSize = DeviceSectorSize(file);
  // The start sector becomes a byte offset in the drive's own sector size, e.g. sector 2048 on a
  // 512-byte drive is offset 1048576.
  return ReadBootAreaAt(file, startSector * out.sectorSize, out);
}

Result ReadImageBootArea(const std::string& imagePath, BootArea& out) {
  FileHandle file;
  if (const Result r = file.OpenReadOnly(imagePath); r != kSuccess) return r;
  out.sectorSize = 512;
  return ReadBootAreaAt(file, 0, out);
}

std::unique_ptr<IFileRecoveryParse> CreateEngineForPartition(int32_t disk, uint64_t startSector,
                                                             uint64_t sectorCount, uint16_t driveLetter,
                                                             bool deep) {
  BootArea area;
  // Null when the boot area cannot be read or no engine fits its file system.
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
