// A fuzzed FAT volume on a faulty in-memory medium: the boot-area probes,
// then a quick scan into a private scan-log folder, a walk of the listing
// tree (the directory walk behind it), copies and a preview.
//
// Input: one byte of settings (medium faults), then the volume.
#include <span>

#include "EngineWalk.h"
#include "FuzzBodies.h"
#include "FuzzSupport.h"
#include "engines/FileSystemProbes.h"
#include "engines/fat/CFastFatRecovery.h"

using namespace kestrova;

namespace {

constexpr size_t kMaxImageBytes = size_t{4} << 20;

void Probe(std::span<const uint8_t> bytes) {
  if (bytes.size() < 512) return;
  (void)IsNtfsBootSector(bytes);
  (void)IsBitLockerVolume(bytes);
  (void)IsFat1216Bpb(bytes);
  (void)IsFat32Bpb(bytes);
  (void)IsFatBootSector(bytes);
  if (bytes.size() >= 2048) (void)IsExtSuperblock(bytes.subspan(1024, 1024));
  std::vector<uint8_t> area(kBootAreaBytes, 0);
  std::copy_n(bytes.begin(), std::min(bytes.size(), area.size()), area.begin());
  (void)FileSystemClassName(ClassifyBootArea(area));
}

}  // namespace

int fuzz::FatBody(const uint8_t* data, size_t size) {
  if (size < 2 || size > kMaxImageBytes) return 0;
  const std::span<const uint8_t> volume(data + 1, size - 1);
  Probe(volume);

  SectorSource source;
  fuzz::OpenMemory(source, {volume.begin(), volume.end()}, 512, fuzz::FaultsFromByte(data[0]));
  const auto sectors = static_cast<uint64_t>(source.TotalSectors());
  const std::string logs = fuzz::FreshFolder("logs");
  const std::string out = fuzz::FreshFolder("out");

  CFastFatRecovery engine;
  engine.SetScanLogFolder(logs);
  if (engine.OpenSource(std::move(source), 0, sectors, 7) != kSuccess) return 0;
  if (engine.Scan() != kSuccess) return 0;
  if (engine.BuildAllocationMap() == kSuccess) {
    uint64_t start = 0;
    uint64_t length = 0;
    for (int extents = 0; extents < 64 && engine.NextFreeExtent(start, length) == 1 && length > 0; ++extents)
      start += length;
  }
  fuzz::WalkAndCopy(engine, out);
  return 0;
}
