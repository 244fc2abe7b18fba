// The FAT quick scan of one image, as a Google Benchmark: the scan alone, and
// the scan followed by the walk over the result tree that a front makes.
//   KESTROVA_BENCH_FAT_IMAGE=volume.img kestrova_fat_quick_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engines/fat/CFastFatRecovery.h"

namespace {

std::string ImagePath() {
  const char* v = std::getenv("KESTROVA_BENCH_FAT_IMAGE");
  return v != nullptr ? v : "";
}

// Every listing of the tree, depth first; returns the number of records.
size_t WalkTree(kestrova::IFileRecoveryParse& engine) {
  struct Node {
    kestrova::FoundItemRecord record;
    int32_t depth;
  };
  std::vector<kestrova::FoundItemRecord> children;
  std::vector<Node> pending;
  size_t records = 0;
  engine.ListChildren(nullptr, 0, children);
  for (int32_t depth = 1;;) {
    records += children.size();
    for (const auto& c : children)
      if (c.isFolder != 0) pending.push_back({c, depth});
    if (pending.empty()) break;
    const Node next = pending.back();
    pending.pop_back();
    children.clear();
    engine.ListChildren(&next.record, next.depth, children);
    depth = next.depth + 1;
  }
  return records;
}

void RunScans(benchmark::State& state, bool walk) {
  const std::string image = ImagePath();
  if (image.empty()) {
    state.SkipWithError("set KESTROVA_BENCH_FAT_IMAGE to a FAT image");
    return;
  }
  const std::string logs = std::filesystem::temp_directory_path() / "kestrova-fat-bench-logs/";
  size_t records = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(logs);
    state.ResumeTiming();
    kestrova::CFastFatRecovery engine;
    engine.SetScanLogFolder(logs);
    if (engine.OpenImageSource(image, 0) != kestrova::kSuccess || engine.Scan() != kestrova::kSuccess) {
      state.SkipWithError("the image could not be scanned");
      break;
    }
    records = walk ? WalkTree(engine) : engine.GetFoundCount();
    benchmark::DoNotOptimize(records);
  }
  state.counters["records"] = static_cast<double>(records);
  std::filesystem::remove_all(logs);
}

void BM_FatQuickScan(benchmark::State& state) { RunScans(state, false); }
void BM_FatQuickScanAndList(benchmark::State& state) { RunScans(state, true); }

BENCHMARK(BM_FatQuickScan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FatQuickScanAndList)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
