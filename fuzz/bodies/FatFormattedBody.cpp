// The formatted-FAT sweep hooks over fuzzed sectors on a faulty in-memory
// medium: every sector goes where the deep scan routes it (directory starts,
// other directory sectors), half-way the engine's state is saved and put
// back, then the sweep is finished and the listing walked.
//
// Input: one byte of settings (medium faults, sector size), then the medium.
#include <span>

#include "EngineWalk.h"
#include "FuzzBodies.h"
#include "FuzzSupport.h"
#include "engines/fat/CProfessionalFatRecovery.h"
#include "engines/fatformat/IsFatDirectorySector.h"

using namespace kestrova;

namespace {

constexpr size_t kMaxImageBytes = size_t{4} << 20;

void Offer(CProfessionalFatRecovery& engine, std::span<const uint8_t> medium, size_t unit, uint64_t first,
           uint64_t last) {
  for (uint64_t s = first; s < last; ++s) {
    const std::span<const uint8_t> sector = medium.subspan(s * unit, unit);
    if (CProfessionalFatRecovery::IsDirectoryStart(sector)) {
      (void)engine.OnDirectoryStart(sector, s);
    } else if (fat::IsFatDirectorySector(sector.data(), static_cast<uint32_t>(unit))) {
      (void)engine.OnDirectorySector(sector, s);
    }
  }
}

}  // namespace

int fuzz::FatFormattedBody(const uint8_t* data, size_t size) {
  if (size < 2 || size > kMaxImageBytes) return 0;
  const int32_t sectorSize = (data[0] & 0x0C) == 0x0C ? 4096 : 512;
  const auto unit = static_cast<size_t>(sectorSize);
  std::vector<uint8_t> medium(data + 1, data + size);
  medium.resize(std::max<size_t>(1, (medium.size() + unit - 1) / unit) * unit, 0);
  const uint64_t sectors = medium.size() / unit;

  SectorSource source;
  fuzz::OpenMemory(source, medium, sectorSize, fuzz::FaultsFromByte(data[0] & 0xF3));
  const std::string logs = fuzz::FreshFolder("logs");
  const std::string out = fuzz::FreshFolder("out");

  CProfessionalFatRecovery engine;
  engine.SetScanLogFolder(logs);
  if (engine.OpenSource(std::move(source), 0, sectors, 7, sectorSize) != kSuccess) return 0;
  if (engine.BeginFormattedLog() != kSuccess) return 0;
  (void)engine.AddBootSectorGeometry();
  Offer(engine, medium, unit, 0, sectors / 2);
  std::vector<uint8_t> blob;
  if (engine.SaveState(blob) == kSuccess) (void)engine.RestoreState(blob);
  Offer(engine, medium, unit, sectors / 2, sectors);
  (void)engine.FinishSweep();
  fuzz::WalkAndCopy(engine, out);
  return 0;
}
