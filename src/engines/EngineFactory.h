#pragma once
// Picks and opens the engine for a partition or an image: reads the boot
// area, classifies it, and builds the quick engine of that file system or,
// for a deep scan, the orchestrator.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/ResultCode.h"
#include "engines/FileSystemProbes.h"
#include "engines/IFileRecoveryParse.h"

namespace kestrova {

class CProfessionalRecovery;

struct BootArea {
  std::array<uint8_t, kBootAreaBytes> bytes{};
  uint32_t sectorSize = 512;  // the drive's sector size (512 for images)
  FileSystemClass fileSystem = FileSystemClass::Unrecognised;
};

// Reads and classifies the first 16384 bytes of partition [start, ...) of
// disk n, flushing the volume first so what the system just wrote is there.
Result ReadPartitionBootArea(int32_t disk, uint64_t startSector, BootArea& out);
// The same for an image file, at offset 0.
Result ReadImageBootArea(const std::string& imagePath, BootArea& out);

// The deep scan, with the quick engine it runs first made by this factory.
std::unique_ptr<CProfessionalRecovery> CreateDeepEngine();

std::unique_ptr<IFileRecoveryParse> CreateEngineForPartition(int32_t disk, uint64_t startSector,
                                                             uint64_t sectorCount, uint16_t driveLetter,
                                                             bool deep);
std::unique_ptr<IFileRecoveryParse> CreateEngineForImage(const std::string& imagePath, uint16_t sourceId,
                                                         bool deep);

}  // namespace kestrova
