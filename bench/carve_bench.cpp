// File identification and carving throughput, as Google Benchmarks:
//   BM_IdentifyRandomSectors    IdentifyFile over sectors of random data
//   BM_IdentifySampleSectors    IdentifyFile over every sector of real files
//                               (the samples in $KESTROVA_FIXTURES/samples)
//   BM_CarveImage               a sweep of $KESTROVA_BENCH_CARVE_IMAGE in 64 KiB
//                               chunks, every sector offered to CarveAtSector
//                               and the engine's skip counts followed, as the
//                               deep scan drives the carving engine
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engines/filetype/CFileTypeRecovery.h"
#include "engines/filetype/CarveContext.h"
#include "engines/filetype/IdentifyFile.h"
#include "sources/SectorSource.h"

namespace {

using namespace kestrova;

// Every buffer, read and sector index below is in units of this size, and IdentifyFile and
// CarveAtSector are both passed it explicitly.
constexpr int32_t kSectorSize = 512;

// Returns an empty string when the variable is unset, so callers test for emptiness rather than
// null.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

SectorSource MemorySource(std::vector<uint8_t> bytes) {
  // Rounds up to whole sectors and zero-fills the tail: 1000 bytes become (1000+511)/512*512 =
  // 1024, two sectors.
  bytes.resize((bytes.size() + kSectorSize - 1) / kSectorSize * kSectorSize);
  const auto sectors = static_cast<int64_t>(bytes.size() / kSectorSize);
  SectorSource source;
  source.OpenDevice(std::make_unique<MemoryBlockDevice>(std::move(bytes)), sectors);
  return source;
}

// Identifies every sector of `bytes` in turn, round and round.
void IdentifyEverySector(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  // The source gets its own copy, while each sector handed to IdentifyFile points into `bytes`;
  // both callers already size `bytes` in whole sectors.
  SectorSource source = MemorySource(bytes);
  const auto sectors = static_cast<uint64_t>(source.TotalSectors());
  TheCarveContext().AllocateWorkBuffer();
  uint64_t sector = 0;
  uint64_t carved = 0;
  IdentifiedFile file;
  for (auto _ : state) {
    // After the last sector the walk wraps to sector 0 and clears the transport-stream extents
    // gathered so far, so one pass's state does not carry into the next.
    if (sector == sectors) {
      sector = 0;
      TheCarveContext().tsExtents.clear();
    }
    const Result r = IdentifyFile(kSectorSize, &source, bytes.data() + sector * kSectorSize, kSectorSize,
                                  sector, {sector, sectors, -1, carved}, file);
    // `carved` counts kSuccess results across wraps, so it can exceed the number of sectors.
    carved += r == kSuccess ? 1 : 0;
    benchmark::DoNotOptimize(file.size);
    ++sector;
  }
  // One iteration identifies one sector, so items equal iterations and bytes are iterations times
  // 512.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSectorSize);
  state.counters["carved"] = static_cast<double>(carved);
}

void BM_IdentifyRandomSectors(benchmark::State& state) {
  // 64 MiB filled 8 bytes at a time from a fixed-seed generator, so every run sees the same data.
  std::vector<uint8_t> bytes(size_t{64} << 20);
  std::mt19937_64 rng(2048);
  for (size_t i = 0; i < bytes.size(); i += 8) {
    const uint64_t v = rng();
    std::copy_n(reinterpret_cast<const uint8_t*>(&v), 8, bytes.begin() + static_cast<std::ptrdiff_t>(i));
  }
  IdentifyEverySector(state, bytes);
}

// The sample files, each from a sector boundary, repeated to about 16 MiB.
void BM_IdentifySampleSectors(benchmark::State& state) {
  const std::string dir = Env("KESTROVA_FIXTURES") + "/samples";
  std::vector<uint8_t> one;
  std::error_code ec;
  // A missing folder sets ec and yields no entries, which the empty check below reports.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::ifstream in(entry.path(), std::ios::binary);
    one.insert(one.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Each file is padded to a sector boundary before the next is appended, so every sample starts
    // on its own sector.
    one.resize((one.size() + kSectorSize - 1) / kSectorSize * kSectorSize);
  }
  if (one.empty()) {
    state.SkipWithError("no samples: set KESTROVA_FIXTURES to a fixture cache with samples/");
    return;
  }
  std::vector<uint8_t> bytes;
  while (bytes.size() < (size_t{16} << 20)) bytes.insert(bytes.end(), one.begin(), one.end());
  IdentifyEverySector(state, bytes);
}

// `sectors` stays zero when the image could not be opened; `files` is the count CarveAtSector
// updates.
struct SweepResult {
  uint64_t sectors = 0;
  uint64_t files = 0;
};

// The deep scan's way of feeding the carving engine: the medium in 64 KiB
// chunks, each sector that a carved file does not cover offered in turn.
SweepResult SweepImage(const std::string& image, const std::string& logs) {
  CFileTypeRecovery engine;
  engine.SetScanLogFolder(logs);
  SweepResult result;
  if (engine.OpenImageSource(image, 0) != kSuccess) return result;
  SectorSource source;
  if (source.OpenImage(image) != kSuccess) return result;
  TheCarveContext().tsExtents.clear();
  const auto total = static_cast<uint64_t>(source.TotalSectors());
  constexpr uint64_t kChunkSectors = 65536 / kSectorSize;
  std::vector<uint8_t> chunk(65536);
  uint64_t next = 0;
  for (uint64_t first = 0; first < total; first += kChunkSectors) {
    const uint64_t count = std::min(kChunkSectors, total - first);
    // `next` is the first sector past the last carved file; a chunk lying wholly before it is
    // skipped without being read.
    if (next >= first + count) continue;
    int32_t got = 0;
    if (source.ReadSectors(chunk.data(), static_cast<int64_t>(first), static_cast<int32_t>(count),
                           kSectorSize, &got) != kSuccess)
      break;
    // Starting at max(next, first) resumes inside this chunk where a carve begun in an earlier
    // chunk ended.
    for (uint64_t s = std::max(next, first); s < first + count; s = next) {
      uint64_t skip = 1;
      const Result r = engine.CarveAtSector(kSectorSize, chunk.data() + (s - first) * kSectorSize,
                                            kSectorSize, s, s, total, -1, &source, skip, result.files);
      // On kSuccess the engine's skip moves past the sectors it claims, otherwise one sector:
      // success at sector 10 with skip 40 makes the next offer at sector 50.
      next = s + (r == kSuccess ? skip : 1);
    }
  }
  result.sectors = total;
  return result;
}

void BM_CarveImage(benchmark::State& state) {
  const std::string image = Env("KESTROVA_BENCH_CARVE_IMAGE");
  if (image.empty()) {
    state.SkipWithError("set KESTROVA_BENCH_CARVE_IMAGE to an image to sweep");
    return;
  }
  const std::string logs = std::filesystem::temp_directory_path() / "kestrova-carve-bench-logs/";
  SweepResult result;
  for (auto _ : state) {
    state.PauseTiming();
    // The log folder is emptied outside the timed region so each sweep starts with no earlier
    // logs.
    std::filesystem::remove_all(logs);
    state.ResumeTiming();
    result = SweepImage(image, logs);
    if (result.sectors == 0) {
      state.SkipWithError("the image could not be read");
      break;
    }
  }
  // Bytes count the whole image per iteration, including sectors skipped inside carved files.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * result.sectors * kSectorSize));
  state.counters["files"] = static_cast<double>(result.files);
  state.counters["sectors"] = static_cast<double>(result.sectors);
  std::filesystem::remove_all(logs);
}

BENCHMARK(BM_IdentifyRandomSectors);
BENCHMARK(BM_IdentifySampleSectors);
// One sweep of an image is timed once, in wall-clock milliseconds.
BENCHMARK(BM_CarveImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
