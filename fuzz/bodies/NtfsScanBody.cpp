// A fuzzed NTFS volume on a faulty in-memory medium, scanned both ways: the
// quick engine reads the boot sector and walks the $MFT; the deep scan's
// NTFS engine is offered every sector that starts a FILE record (with the
// rest of its 64 KiB chunk, as the sweep does), has its state saved and put
// back half-way, and lists its folders afterwards. Both listings are walked,
// copied from and previewed.
//
// Input: one byte of settings (medium faults), then the volume.
#include <span>

#include "EngineWalk.h"
#include "FuzzBodies.h"
#include "FuzzSupport.h"
#include "engines/ntfs/CFastNtfsRecovery.h"
#include "engines/ntfs/CProfessionalNtfsRecovery.h"

using namespace kestrova;

namespace {

constexpr size_t kMaxImageBytes = size_t{4} << 20;
constexpr size_t kChunkBytes = 65536;

void QuickScan(std::vector<uint8_t> medium, const fuzz::MediumFaults& faults) {
  SectorSource source;
  fuzz::OpenMemory(source, std::move(medium), 512, faults);
  const auto sectors = static_cast<uint64_t>(source.TotalSectors());
  CFastNtfsRecovery engine;
  engine.SetScanLogFolder(fuzz::FreshFolder("quick-logs"));
  if (engine.OpenSource(std::move(source), 0, sectors, 7) != kSuccess) return;
  if (engine.Scan() != kSuccess) return;
  if (engine.BuildAllocationMap() == kSuccess) {
    uint64_t start = 0;
    uint64_t length = 0;
    for (int extents = 0; extents < 64 && engine.NextFreeExtent(start, length) == 1 && length > 0; ++extents)
      start += length;
  }
  fuzz::WalkAndCopy(engine, fuzz::FreshFolder("quick-out"));
}

void Sweep(CProfessionalNtfsRecovery& engine, std::span<const uint8_t> medium, uint64_t firstChunk,
           uint64_t lastChunk) {
  for (uint64_t c = firstChunk; c < lastChunk; ++c) {
    const size_t begin = c * kChunkBytes;
    const std::span<const uint8_t> chunk =
        medium.subspan(begin, std::min(kChunkBytes, medium.size() - begin));
    for (size_t o = 0; o + 512 <= chunk.size(); o += 512) {
      const std::span<const uint8_t> rest = chunk.subspan(o);
      if (engine.IsSweptFileRecord(rest)) (void)engine.OfferSweptRecord(rest, (begin + o) / 512);
    }
  }
}

void DeepScan(std::vector<uint8_t> medium, const fuzz::MediumFaults& faults) {
  const std::vector<uint8_t> bytes = medium;
  SectorSource source;
  fuzz::OpenMemory(source, std::move(medium), 512, faults);
  const auto sectors = static_cast<uint64_t>(source.TotalSectors());
  CProfessionalNtfsRecovery engine;
  engine.SetScanLogFolder(fuzz::FreshFolder("deep-logs"));
  if (engine.OpenSource(std::move(source), 0, sectors, 7) != kSuccess) return;
  if (engine.StartNtfsScanLog({}) != kSuccess) return;
  const uint64_t chunks = (bytes.size() + kChunkBytes - 1) / kChunkBytes;
  Sweep(engine, bytes, 0, chunks / 2);
  std::vector<uint8_t> blob;
  engine.SaveState(blob);
  (void)engine.RestoreState(blob);
  Sweep(engine, bytes, chunks / 2, chunks);
  (void)engine.ListFolderCandidates();
  for (const uint64_t sector : {uint64_t{0}, uint64_t{32}, sectors / 2}) {
    std::vector<NtfsRun> runs;
    (void)engine.ReadRunsAtSector(sector, runs);
  }
  fuzz::WalkAndCopy(engine, fuzz::FreshFolder("deep-out"));
}

}  // namespace

int fuzz::NtfsScanBody(const uint8_t* data, size_t size) {
  if (size < 2 || size > kMaxImageBytes) return 0;
  std::vector<uint8_t> medium(data + 1, data + size);
  medium.resize((medium.size() + 511) / 512 * 512, 0);
  const fuzz::MediumFaults faults = fuzz::FaultsFromByte(data[0]);
  QuickScan(medium, faults);
  DeepScan(std::move(medium), faults);
  return 0;
}
