// The deep scan over fixture images: progress ranges, a cancel followed by a
// resume, merged searches, and a sweep of random data.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/ScanResumeIndex.h"
#include "core/Text.h"
#include "engines/EngineFactory.h"
#include "engines/deep/CProfessionalRecovery.h"
#include "engines/deep/ChunkReader.h"
#include "unit/TestSupport.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

struct ProgressLog {
  std::vector<int32_t> shown;  // progress x weight / 100 as a front shows it
  std::vector<int32_t> weights;
  std::vector<uint64_t> done;
  int32_t lastWeight = 0;
  int calls = 0;
  int stopAfter = -1;  // answer STOP_BY_USER at this call of the sweep
  int sweepCalls = 0;
};

int32_t RecordProgress(void* user, int32_t progress, int32_t weight, int32_t, uint64_t done, uint64_t,
                       uint64_t) {
  auto* log = static_cast<ProgressLog*>(user);
  log->shown.push_back(progress * weight / 100);
  log->lastWeight = weight;
  log->weights.push_back(weight);
  log->done.push_back(done);
  ++log->calls;
  if (weight == 90 && ++log->sweepCalls == log->stopAfter) return STOP_BY_USER;
  return 0;
}

// What a finished scan left in its folder: per log kind, the records of its
// main file (sorted, so that the order of work does not matter) and its
// relation text.
struct ScanContents {
  std::map<std::string, std::vector<std::string>> records;
  std::map<std::string, std::string> relations;
};

std::string KindOf(const std::string& name) {
  for (const char* prefix : {"Fast_", "Pro_Fat_", "Pro_Ntfs_", "File_Type_"})
    if (name.rfind(prefix, 0) == 0) return prefix;
  return {};
}

ScanContents ReadScanFolder(const std::string& folder) {
  ScanContents out;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const std::string kind = KindOf(name);
    if (kind.empty()) continue;
    const std::vector<uint8_t> bytes = test::ReadWholeFile(entry.path().string());
    if (name.size() > 9 && name.compare(name.size() - 9, 9, "_Relation") == 0) {
      out.relations[kind].assign(bytes.begin(), bytes.end());
    } else if (name.find("_DirInfo") == std::string::npos) {
      auto& list = out.records[kind];
      for (size_t at = 0; at + kFoundItemRecordSize <= bytes.size(); at += kFoundItemRecordSize)
        list.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at + kFoundItemRecordSize));
      std::sort(list.begin(), list.end());
    }
  }
  return out;
}

// One deep scan of an image with its own working folder.
struct DeepRun {
  explicit DeepRun(const std::string& home) : index(home) {}
  Result Scan(const std::string& image, ProgressLog* progress, bool* resumed = nullptr) {
    engine = CreateDeepEngine();
    engine->SetResumeIndex(&index);
    engine->OpenImageSource(image, 'I');
    if (resumed != nullptr) *resumed = engine->ResumeFlag();
    engine->SetCallbacks(progress != nullptr ? &RecordProgress : nullptr, nullptr, progress, 100);
    return engine->Scan();
  }
  ScanResumeIndex index;
  std::unique_ptr<CProfessionalRecovery> engine;
};

TEST(DeepScan, ProgressRunsThroughTheQuickPhaseThenTheSweepThenEnds) {
  KESTROVA_REQUIRE_FIXTURE(image, "fat16-deleted.img");
  test::TempDir home;
  DeepRun run(home.path());
  ProgressLog progress;
  ASSERT_EQ(run.Scan(image, &progress), kSuccess);
  ASSERT_GT(progress.calls, 3);
  EXPECT_EQ(progress.shown.back(), 100);
  EXPECT_EQ(progress.lastWeight, 100);
  bool sweepSeen = false;
  for (size_t i = 0; i + 1 < progress.shown.size(); ++i) {
    const int32_t shown = progress.shown[i];
    // The quick engine reports with weight 9, the sweep with 90.
    const bool sweep = progress.weights[i] == 90;
    EXPECT_TRUE(sweep || progress.weights[i] == 9) << progress.weights[i];
    EXPECT_FALSE(sweepSeen && !sweep) << "quick report after the sweep began, at " << i;
    sweepSeen = sweepSeen || sweep;
    EXPECT_GE(shown, sweep ? 9 : 0) << i;
    EXPECT_LE(shown, sweep ? 99 : 9) << i;
    if (i > 0) {
      EXPECT_GE(shown, progress.shown[i - 1]) << "progress went back at report " << i;
    }
  }
  EXPECT_TRUE(sweepSeen);
}

// A cancelled scan saves its place; scanning the same image again resumes
// there and ends with exactly what one uninterrupted scan finds.
class DeepScanResume : public ::testing::TestWithParam<std::pair<const char*, int>> {};

TEST_P(DeepScanResume, CancelThenResumeEqualsOneWholeScan) {
  const auto [name, stopAfter] = GetParam();
  KESTROVA_REQUIRE_FIXTURE(image, name);
  test::TempDir wholeHome;
  DeepRun whole(wholeHome.path());
  ProgressLog wholeProgress;
  ASSERT_EQ(whole.Scan(image, &wholeProgress), kSuccess);
  const std::string wholeFolder = whole.engine->ScanFolder();
  const uint64_t wholeFound = whole.engine->GetFoundCount();
  whole.engine.reset();

  test::TempDir home;
  DeepRun part(home.path());
  ProgressLog stopping;
  stopping.stopAfter = stopAfter;
  ASSERT_EQ(part.Scan(image, &stopping), STOP_BY_USER);
  part.engine.reset();

  ProgressLog rest;
  bool resumed = false;
  ASSERT_EQ(part.Scan(image, &rest, &resumed), kSuccess);
  EXPECT_TRUE(resumed);
  // The first report of the resumed sweep carries the progress made before.
  const auto firstSweep = std::find(rest.weights.begin(), rest.weights.end(), 90);
  ASSERT_NE(firstSweep, rest.weights.end());
  const auto at = static_cast<size_t>(firstSweep - rest.weights.begin());
  const auto wholeFirst =
      static_cast<size_t>(std::find(wholeProgress.weights.begin(), wholeProgress.weights.end(), 90) -
                          wholeProgress.weights.begin());
  ASSERT_LT(wholeFirst, wholeProgress.done.size());
  EXPECT_GT(rest.done[at], wholeProgress.done[wholeFirst]);
  const std::string folder = part.engine->ScanFolder();
  part.engine.reset();
  // Resuming the finished scan sweeps nothing and writes nothing twice.
  ProgressLog again;
  ASSERT_EQ(part.Scan(image, &again, &resumed), kSuccess);
  EXPECT_TRUE(resumed);
  EXPECT_EQ(std::count(again.weights.begin(), again.weights.end(), 90), 0);
  part.engine.reset();

  const ScanContents expected = ReadScanFolder(wholeFolder);
  const ScanContents actual = ReadScanFolder(folder);
  EXPECT_GT(wholeFound, 0u);
  for (const auto& [kind, records] : expected.records) {
    ASSERT_TRUE(actual.records.count(kind)) << kind;
    EXPECT_EQ(actual.records.at(kind).size(), records.size()) << kind;
    EXPECT_TRUE(actual.records.at(kind) == records) << kind << ": records differ";
  }
  EXPECT_EQ(actual.relations, expected.relations);
}

INSTANTIATE_TEST_SUITE_P(Images, DeepScanResume,
                         ::testing::Values(std::pair{"carve-512.img", 2},
                                           std::pair{"ntfs-formatted.img", 100},
                                           std::pair{"fat32-reformat-same.img", 300}));

// A saved place that lies outside the partition (a damaged index) is not
// resumed from: the scan starts over and ends as a fresh one does.
TEST(DeepScan, ASavedPlaceOutsideThePartitionStartsOver) {
  KESTROVA_REQUIRE_FIXTURE(image, "carve-512.img");
  test::TempDir home;
  DeepRun run(home.path());
  const auto sectors = static_cast<int64_t>(fs::file_size(image) / 512);
  const std::array<std::array<int64_t, 5>, 3> damaged = {
      {{-4, 100, 0, 0, 0}, {0, sectors + 1, 0, 0, 0}, {0, sectors, 0, -1, 0}}};
  for (const auto& values : damaged) {
    SCOPED_TRACE(values[0] * 1000 + values[3]);
    run.index.SaveScan('I', 128, 0, sectors, values, home.path() + "/1/", image);
    ProgressLog progress;
    bool resumed = false;
    ASSERT_EQ(run.Scan(image, &progress, &resumed), kSuccess);
    EXPECT_TRUE(resumed);
    EXPECT_EQ(progress.shown.back(), 100);
    EXPECT_EQ(run.engine->GetFoundCount(), 52u);
    const std::string folder = run.engine->ScanFolder();
    run.engine.reset();
    run.index.DeleteScan(folder);
  }
}

TEST(DeepScan, MergedSearchDropsCarvedCopiesOfFilesTheFileSystemNames) {
  KESTROVA_REQUIRE_FIXTURE(image, "deep-fat16.img");
  test::TempDir home;
  DeepRun run(home.path());
  ASSERT_EQ(run.Scan(image, nullptr), kSuccess);
  std::vector<FoundItemRecord> merged;
  EXPECT_EQ(run.engine->Search("*.jpg|*.png|*.pdf|*.gif", merged), 0);

  // The carving log on its own holds copies of named files at their sectors.
  std::vector<FoundItemRecord> carved;
  for (const auto& entry : fs::directory_iterator(run.engine->ScanFolder())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("File_Type_", 0) != 0 || name.find("_Relation") != std::string::npos ||
        name.find("_DirInfo") != std::string::npos)
      continue;
    const std::vector<uint8_t> bytes = test::ReadWholeFile(entry.path().string());
    for (size_t at = 0; at + kFoundItemRecordSize <= bytes.size(); at += kFoundItemRecordSize)
      carved.push_back(RecordFromBytes(bytes.data() + at));
  }
  std::map<uint64_t, std::string> named;  // first sector -> extension, of file-system records
  size_t carvedKept = 0;
  for (const FoundItemRecord& r : merged) {
    if (r.engineKind == static_cast<int32_t>(EngineKind::FileType)) {
      ++carvedKept;
      continue;
    }
    const int32_t clusterBytes = r.clusterBytes;  // a copy: the record is packed
    ASSERT_GT(clusterBytes, 0);
    const uint64_t sector = r.dataStartSector + static_cast<uint64_t>(clusterBytes) / 512 *
                                                    (static_cast<uint32_t>(r.firstUnit) - 2ull);
    named[sector] = ToLowerAscii(ExtensionOf(r.Name()));
  }
  ASSERT_FALSE(named.empty());
  size_t duplicates = 0;
  for (const FoundItemRecord& c : carved) {
    const uint64_t sector = c.entrySector;  // a copy: the record is packed
    const auto it = named.find(sector);
    if (it != named.end() && it->second == ToLowerAscii(ExtensionOf(c.Name()))) ++duplicates;
  }
  EXPECT_EQ(duplicates, 3u) << "the three deleted samples are carved where the file system names them";
  for (const FoundItemRecord& r : merged) {
    if (r.engineKind != static_cast<int32_t>(EngineKind::FileType)) continue;
    const uint64_t sector = r.entrySector;
    const auto it = named.find(sector);
    EXPECT_FALSE(it != named.end() && it->second == ToLowerAscii(ExtensionOf(r.Name())))
        << "carved duplicate kept: " << r.Name();
  }
  EXPECT_LE(carvedKept + duplicates, carved.size());
}

#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t kRandomBytes = 16ull << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr uint64_t kRandomBytes = 16ull << 20;
#else
constexpr uint64_t kRandomBytes = 64ull << 20;
#endif
#else
constexpr uint64_t kRandomBytes = 64ull << 20;
#endif

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Random data has no file system: the factory still builds the deep scan,
// which sweeps it all and ends in bounded memory.
TEST(DeepScan, SweepsRandomDataToTheEndInBoundedMemory) {
  test::TempDir home;
  const std::string image = home / "random.img";
  {
    std::mt19937_64 random(20261212);
    std::vector<uint8_t> chunk(1 << 20);
    std::ofstream out(image, std::ios::binary);
    for (uint64_t done = 0; done < kRandomBytes; done += chunk.size()) {
      for (size_t i = 0; i < chunk.size(); i += 8) {
        const uint64_t v = random();
        std::memcpy(chunk.data() + i, &v, 8);
      }
      out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
    }
  }
  EXPECT_NE(dynamic_cast<CProfessionalRecovery*>(CreateEngineForImage(image, 0, true).get()), nullptr);

  const long before = PeakKiB();
  DeepRun run(home / "work");
  ProgressLog progress;
  ASSERT_EQ(run.Scan(image, &progress), kSuccess);
  EXPECT_EQ(run.engine->QuickEngine(), nullptr);
  EXPECT_EQ(run.engine->TotalSectors(), kRandomBytes / 512);
  EXPECT_EQ(progress.shown.back(), 100);
  EXPECT_LT(PeakKiB() - before, 256 * 1024) << "KiB of peak growth";
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

// The command line program with its output in `outputPath`.
pid_t StartCli(const std::vector<std::string>& arguments, const std::string& home,
               const std::string& outputPath) {
  return test::StartCli(arguments, home, outputPath, "40");
}

int WaitExit(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The record lines of `scan --json`, sorted.
std::vector<std::string> RecordLines(const std::string& path) {
  const std::vector<uint8_t> bytes = test::ReadWholeFile(path);
  std::vector<std::string> lines;
  std::string line;
  for (const uint8_t c : bytes) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    if (line.find("\"path\"") != std::string::npos)
      lines.push_back(line.back() == ',' ? line.substr(0, line.size() - 1) : line);
    line.clear();
  }
  if (line.find("\"path\"") != std::string::npos) lines.push_back(line.substr(0, line.find("}]") + 1));
  std::sort(lines.begin(), lines.end());
  return lines;
}

// A scan killed at random moments of its sweep, each time resumed, ends
// with exactly what one uninterrupted scan finds: the same records in every
// log, nothing lost and nothing twice.
TEST(DeepScanCli, ScansKilledAtRandomMomentsResumeToTheUninterruptedResult) {
  if (std::getenv("KESTROVA_CLI") == nullptr) GTEST_SKIP() << "KESTROVA_CLI is not set";
  KESTROVA_REQUIRE_FIXTURE(image, "deep-sweep.img");
  test::TempDir wholeHome;
  ASSERT_EQ(WaitExit(StartCli({"scan", "--json", image}, wholeHome.path(), wholeHome / "out")), 0);
  const std::vector<std::string> expected = RecordLines(wholeHome / "out");
  ASSERT_GT(expected.size(), 10u);

  test::TempDir home;
  std::mt19937 random(7);
  int killed = 0;
  for (int round = 0; round < 4; ++round) {
    const pid_t child = StartCli({"scan", "--resume", "--json", image}, home.path(), home / "out");
    ::usleep(150000 + static_cast<useconds_t>(random() % 900000));
    if (::kill(child, SIGKILL) == 0) ++killed;
    WaitExit(child);
  }
  EXPECT_GT(killed, 0);
  ASSERT_EQ(WaitExit(StartCli({"scan", "--resume", "--json", image}, home.path(), home / "out")), 0);
  EXPECT_EQ(RecordLines(home / "out"), expected);

  const ScanContents whole = ReadScanFolder(wholeHome / "KestrovaRecovery/ScanLog/1");
  const ScanContents resumed = ReadScanFolder(home / "KestrovaRecovery/ScanLog/1");
  EXPECT_EQ(resumed.records, whole.records);
  EXPECT_EQ(resumed.relations, whole.relations);

  ASSERT_EQ(WaitExit(StartCli({"scans"}, home.path(), home / "scans")), 0);
  const std::vector<uint8_t> listed = test::ReadWholeFile(home / "scans");
  const std::string scans(listed.begin(), listed.end());
  EXPECT_NE(scans.find(image), std::string::npos) << scans;
  EXPECT_NE(scans.find("complete"), std::string::npos) << scans;
  // Without a terminal and without a choice the saved scan is started over, and the user is told.
  ASSERT_EQ(WaitExit(StartCli({"scan", image}, home.path(), home / "again")), 0);
  const std::vector<uint8_t> again = test::ReadWholeFile(home / "again");
  EXPECT_NE(std::string(again.begin(), again.end()).find("starting over"), std::string::npos);
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

// The reader thread gives each chunk exactly as a direct read would, also
// when the chunk asked for is not the one read ahead (a carved file moved
// the sweep on).
TEST(DeepScanChunkReader, GivesWhatADirectReadGives) {
  KESTROVA_REQUIRE_FIXTURE(image, "carve-512.img");
  SectorSource direct;
  SectorSource threaded;
  ASSERT_EQ(direct.OpenImage(image), kSuccess);
  ASSERT_EQ(threaded.OpenImage(image), kSuccess);
  ChunkReader reader(threaded, 512, kSweepChunkBytes);
  std::vector<uint8_t> expected(kSweepChunkBytes);
  const int64_t total = direct.TotalSectors();
  // first sector, count, and the chunk read ahead (-1: none)
  const std::array<std::array<int64_t, 3>, 5> steps = {
      {{0, 128, 128}, {128, 128, 256}, {300, 128, 428}, {428, 128, -1}, {total - 10, 10, -1}}};
  for (const auto& [first, count, ahead] : steps) {
    int32_t got = 0;
    const uint8_t* chunk = reader.Take(first, static_cast<int32_t>(count), got);
    if (ahead >= 0) reader.Prefetch(ahead, 128);
    int32_t want = 0;
    direct.ReadSectors(expected.data(), first, static_cast<int32_t>(count), 512, &want);
    ASSERT_EQ(got, want) << first;
    EXPECT_EQ(std::memcmp(chunk, expected.data(), static_cast<size_t>(got) * 512), 0) << first;
  }
  int32_t got = -1;
  reader.Take(total, 1, got);
  EXPECT_EQ(got, 0) << "a chunk beyond the medium reads nothing";
}

}  // namespace
}  // namespace kestrova
