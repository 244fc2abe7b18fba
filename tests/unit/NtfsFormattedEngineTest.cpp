// The deep scan's NTFS engine on records and volumes built in memory: the
// cluster estimate, the $MFT a record belongs to, the run reader, listing a
// swept volume whose boot sector is gone, and what it keeps for a resumed
// sweep.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "core/RecoverDestination.h"
#include "engines/ntfs/NtfsRecord.h"
#include "unit/NtfsSweepDriver.h"
#include "unit/NtfsTestBuilders.h"
#include "unit/TestSupport.h"

namespace kestrova {
namespace {

using test::Bytes;
using test::EncodeRuns;
using test::NtfsRecordBuilder;
using test::NtfsVolumeBuilder;
using test::U16;

// NTFS record flags: bit 0 means the record is in use, bit 1 means it is a directory.
constexpr uint16_t kDeletedFile = 0x0000;
constexpr uint16_t kLiveFile = 0x0001;
constexpr uint16_t kDeletedFolder = 0x0002;
constexpr uint16_t kLiveFolder = 0x0003;

// The `i >> 9` term shifts the pattern every 512 bytes. Without it the `i * 31` sequence repeats
// every 256 bytes, and two sectors could hold identical data.
Bytes Pattern(size_t size, uint8_t seed) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed + i * 31 + (i >> 9));
  return b;
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
// Zero-fills data up to whole clusters, for example 2000 bytes to 2048, which is two 1024-byte
// clusters.
Bytes Padded(Bytes b, size_t size) {
  b.resize(size);
  return b;
}

// The `parent` number goes into $FILE_NAME; 5 is the NTFS root folder, which is why those entries
// are listed at "/".
NtfsRecordBuilder Entry(uint32_t number, uint16_t flags, uint32_t parent, const std::string& name) {
  return NtfsRecordBuilder(number).Flags(flags).FileName(parent, U16(name));
}

std::shared_ptr<const std::vector<NtfsRun>> Runs(std::vector<NtfsRun> runs) {
  return std::make_shared<const std::vector<NtfsRun>>(std::move(runs));
}

TEST(NtfsFormattedPiecesTest, DefaultClusterEstimateFollowsTheVolumeSize) {
  struct Case {
    int32_t bytesPerSector;
    uint64_t mib;
    int32_t expected;
  } cases[] = {{512, 5, 8},   {512, 7, 8},    {512, 8, 1},    {512, 300, 1}, {512, 512, 1},
               {512, 700, 2}, {512, 1536, 4}, {512, 3072, 8}, {4096, 40, 8}, {4096, 300, 1}};
  for (const Case& c : cases) {
    const uint64_t sectors = c.mib * 1024 * 1024 / static_cast<uint64_t>(c.bytesPerSector);
    EXPECT_EQ(DefaultSectorsPerCluster(c.bytesPerSector, sectors), c.expected)
        << c.mib << " MiB on " << c.bytesPerSector << "-byte sectors";
  }
}

// $MFT found at sector 1032 of a disk whose volume starts at 1000, with
// 2-sector clusters: records 0-31 at clusters 16-47, 32-63 at 116-147.
TEST(NtfsFormattedPiecesTest, LocatesTheMftThatPlacesARecordExactlyWhereItWasFound) {
  // Run deltas are relative: the first run starts at cluster 16, and the second starts at 16 + 100
  // = 116.
  const auto fragmented = Runs({{32, 16}, {32, 100}});
  // The key is the sector where the $MFT's own record was found: 1000 + 16 * 2 = 1032.
  const MftCandidateMap one = {{1032, fragmented}};
  // Record 40 is the ninth record of the second run, at cluster 116 + 8 = 124, which is sector
  // 1000 + 248 = 1248. One 1024-byte record fills one 2-sector cluster.
  const uint64_t recordFortySector = 1000 + (116 + 8) * 2;

  MftPlacement p = LocateOwningMft(one, recordFortySector, 40, 2, 2, 0);
  EXPECT_EQ(p.partitionStart, 1000u);
  EXPECT_EQ(p.runs, fragmented);
  // Record 20 maps through the first run to 1000 + (16 + 20) * 2 = 1072.
  EXPECT_EQ(MapRecordThrough(p, 20, 2), std::optional<uint64_t>(1000 + (16 + 20) * 2)) << "first run";
  // The runs hold only 32 + 32 = 64 records, numbered 0 to 63, so record 64 has no sector.
  EXPECT_EQ(MapRecordThrough(p, 64, 2), std::nullopt) << "beyond the runs";

  // With 8-sector clusters the start would be 1032 - 128 = 904, and record 40 would land at 904 +
  // 124 * 8, not at 1248. No candidate fits, so the last argument, 0, comes back as the start.
  p = LocateOwningMft(one, recordFortySector, 40, 8, 2, 0);
  EXPECT_EQ(p.partitionStart, 0u) << "a wrong cluster estimate explains nothing";

  // Nothing explains the record: a contiguous $MFT that puts it where it lies.
  p = LocateOwningMft(one, 1301, 40, 2, 2, 7);
  EXPECT_EQ(p.partitionStart, 7u);
  EXPECT_EQ(MapRecordThrough(p, 40, 2), std::optional<uint64_t>(1301));
  // Record 20 lies (40 - 20) * 2 = 40 sectors earlier, at 1261, without rounding to a cluster
  // boundary.
  EXPECT_EQ(MapRecordThrough(p, 20, 2), std::optional<uint64_t>(1301 - 40)) << "odd sectors stay exact";

  // A second candidate whose second run also places the record there: the
  // one found at the lower sector wins; alone, it owns the record itself.
  const auto other = Runs({{4, 7}, {60, -480}});
  const uint64_t recordTenSector = 1032 + 20;
  EXPECT_EQ(LocateOwningMft({{1032, fragmented}, {2000, other}}, recordTenSector, 10, 2, 2, 0).partitionStart,
            1000u);
  p = LocateOwningMft({{2000, other}}, recordTenSector, 10, 2, 2, 0);
  EXPECT_EQ(p.partitionStart, 2000u - 14);
  EXPECT_EQ(p.runs, other);

  // A $MFT whose first run starts at cluster 0 belongs to the engine's volume.
  EXPECT_EQ(LocateOwningMft({{500, Runs({{64, 0}})}}, 500 + 20, 10, 2, 2, 3).partitionStart, 3u);
}

// An engine opened on a small medium (whose first sectors hold `records`,
// one per 1024 bytes) with `volumeSectors` for its size.
class NtfsFormattedRecordTest : public ::testing::Test {
 protected:
  // Record i is copied to byte i * 1024, which is sector 2i, within a 64 KiB medium. The log
  // folder must be set before the scan log is started.
  void Open(const std::vector<Bytes>& records, uint64_t volumeSectors) {
    Bytes medium(64 * 1024, 0);
    for (size_t i = 0; i < records.size(); ++i)
      std::copy(records[i].begin(), records[i].end(), medium.begin() + i * 1024);
    ASSERT_EQ(engine_.OpenSource(test::MemorySource(medium), 0, volumeSectors, 'F'), kSuccess);
    engine_.SetScanLogFolder(logs_.path() + "/");
    ASSERT_EQ(engine_.StartNtfsScanLog(""), kSuccess);
  }
  test::TempDir logs_;
  CProfessionalNtfsRecovery engine_;
};

TEST_F(NtfsFormattedRecordTest, EstimatesTheClusterFromAllocatedSizeOverClusters) {
  // 614400 sectors, which DefaultSectorsPerCluster maps to 1, so any other value after a case
  // comes from the record.
  constexpr uint64_t k300MiB = 300 * 2048;  // starts with an estimate of 1
  struct Case {
    const char* name;
    Bytes record;
    Result result;
    int32_t estimate;
  } cases[] = {
      {"65536 bytes in 16 clusters",
       Entry(70, 0, 5, "a").NonResidentData(EncodeRuns({{16, 300}}), 60000, 0, 0x80, 65536).Build(), kSuccess,
       8},
      {"two runs",
       Entry(70, 0, 5, "a").NonResidentData(EncodeRuns({{1, 300}, {1, 9}}), 4096, 0, 0x80, 4096).Build(),
       kSuccess, 4},
      {"a division giving 0",
       Entry(70, 0, 5, "a").NonResidentData(EncodeRuns({{2, 300}}), 900, 0, 0x80, 1000).Build(), kSuccess, 1},
      {"3 sectors, no cluster size",
       Entry(70, 0, 5, "a").NonResidentData(EncodeRuns({{3, 300}}), 4608, 0, 0x80, 4608).Build(), kSuccess,
       1},
      {"2^31 sectors",
       Entry(70, 0, 5, "a").NonResidentData(EncodeRuns({{1, 300}}), 1, 0, 0x80, uint64_t{1} << 40).Build(),
       kSuccess, 1},
      {"resident data", Entry(70, 0, 5, "a").ResidentData(Text("abc")).Build(), kSuccess, 1},
      {"attribute list first",
       Entry(70, 0, 5, "a")
           .AttributeList({{0x80, 0, 70}})
           .NonResidentData(EncodeRuns({{16, 300}}), 65536)
           .Build(),
       kSuccess, 1},
      {"no FILE record", Bytes(1024, 0), kErrorInvalidParameter, 1},
  };
  // Each case uses a fresh engine so that one record's estimate cannot carry over into the next
  // case.
  for (Case& c : cases) {
    CProfessionalNtfsRecovery engine;
    ASSERT_EQ(engine.OpenSource(test::MemorySource(Bytes(8192, 0)), 0, k300MiB, 'F'), kSuccess);
    ASSERT_EQ(engine.sectorsPerClusterEstimate(), 1);
    EXPECT_EQ(engine.EstimateClusterSize(c.record), c.result) << c.name;
    EXPECT_EQ(engine.sectorsPerClusterEstimate(), c.estimate) << c.name;
  }
  Bytes beyond = Entry(70, 0, 5, "a").NonResidentData(EncodeRuns({{16, 300}}), 65536).Build();
  // Offset 0x14 of a FILE record is the offset of the first attribute; 1024 points exactly at the
  // record's end.
  PutU16le(beyond.data() + 0x14, 1024);
  CProfessionalNtfsRecovery engine;
  ASSERT_EQ(engine.OpenSource(test::MemorySource(Bytes(8192, 0)), 0, k300MiB, 'F'), kSuccess);
  EXPECT_EQ(engine.EstimateClusterSize(beyond), kErrorInvalidParameter) << "first attribute past the record";
}

TEST_F(NtfsFormattedRecordTest, ReadsTheRunsOfTheFirstDataAttribute) {
  // The records sit at sectors 0, 2, 4, 6 and 8: non-resident data in two runs, resident data, an
  // attribute list, no $DATA, and an all-zero record.
  Open({Entry(70, 0, 5, "a").NonResidentData(EncodeRuns({{16, 300}, {4, -10}}), 20000).Build(),
        Entry(71, 0, 5, "b").ResidentData(Text("abc")).Build(),
        Entry(72, 0, 5, "c")
            .AttributeList({{0x80, 0, 72}})
            .NonResidentData(EncodeRuns({{1, 300}}), 10)
            .Build(),
        Entry(73, 0, 5, "d").Build(), Bytes(1024, 0)},
       2048);
  std::vector<NtfsRun> runs;
  ASSERT_EQ(engine_.ReadRunsAtSector(0, runs), kSuccess);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].length, 16u);
  EXPECT_EQ(runs[0].delta, 300);
  // The second run's delta keeps its sign; it is not masked to unsigned.
  EXPECT_EQ(runs[1].delta, -10);
  struct Case {
    uint64_t sector;
    Result result;
  } cases[] = {{2, kSuccess},
               {4, kErrorInvalidParameter},
               {6, kAttributeNotFound},
               {8, kNotFileRecord},
               {1u << 20, kErrorInvalidParameter}};
  for (const Case& c : cases) {
    runs.clear();
    EXPECT_EQ(engine_.ReadRunsAtSector(c.sector, runs), c.result) << "sector " << c.sector;
    EXPECT_TRUE(runs.empty()) << "sector " << c.sector;
  }
}

// A 4096-sector volume at sector 1000 of a disk whose boot sector is gone:
// 2-sector clusters, the $MFT in two runs (records 0-31 at clusters 16-47,
// 32-63 at 116-147). The engine opens the whole disk.
class NtfsFormattedVolumeTest : public ::testing::Test {
 protected:
  static constexpr uint64_t kVolumeStart = 1000;

  void SetUp() override {
    NtfsVolumeBuilder v(4096, 64, kVolumeStart);
    v.MftRuns({{32, 16}, {32, 100}});
    // Record 8 is a system record, so its file never counts as found even though it is flagged
    // deleted.
    v.Record(8, Entry(8, kDeletedFile, 5, "system.txt").ResidentData(Text("sys")));
    first_ = Pattern(2000, 3);
    v.Clusters(300, Padded(first_, 2048));
    // Record 12 names two clusters at 300 for 2000 bytes of data, with 2048 bytes allocated.
    v.Record(
        12,
        Entry(12, kDeletedFile, 5, "first.bin").NonResidentData(EncodeRuns({{2, 300}}), 2000, 0, 0x80, 2048));
    // The live folder Docs (20) sits under the deleted folder Projects (50), so the listing goes
    // through Projects to reach report.bin.
    v.Record(20, Entry(20, kLiveFolder, 50, "Docs"));
    v.Record(50, Entry(50, kDeletedFolder, 5, "Projects"));
    report_ = Pattern(3000, 9);
    v.Clusters(310, Padded(report_, 3072));
    v.Record(40, Entry(40, kDeletedFile, 20, "report.bin")
                     .NonResidentData(EncodeRuns({{3, 310}}), 3000, 0, 0x80, 3072));
    v.Record(41, Entry(41, kLiveFile, 20, "live.txt").ResidentData(Text("live")));
    // The parent-climbing name is kept as it is in the listing and is checked again when the file
    // is copied.
    v.Record(44, Entry(44, kDeletedFile, 20, "../../escape.txt").ResidentData(Text("x")));
    // Record 26 is a live file, not a folder, so orphan.txt's parent does not resolve and it is
    // listed under LostFolder26.
    v.Record(26, Entry(26, kLiveFile, 5, "reused.dat").ResidentData(Text("r")));
    v.Record(42, Entry(42, kDeletedFile, 26, "orphan.txt").ResidentData(Text("orphan")));
    // The sector of folder 27 now holds another folder's record.
    v.Record(27, Entry(28, kLiveFolder, 5, "Other"));
    // moved.txt names parent 27, whose slot holds record 28, so it is listed under LostFolder27.
    v.Record(43, Entry(43, kDeletedFile, 27, "moved.txt").ResidentData(Text("moved")));
    v.Record(45, Entry(45, kDeletedFile, 5, "listed.bin")
                     .AttributeList({{0x80, 0, 45}})
                     .NonResidentData(EncodeRuns({{1, 320}}), 1000));
    // Folders 46 and 47 name each other as parent. Neither of them, nor in loop.txt, shows up in
    // the expected tree.
    v.Record(46, Entry(46, kDeletedFolder, 47, "loop a"));
    v.Record(47, Entry(47, kDeletedFolder, 46, "loop b"));
    v.Record(48, Entry(48, kDeletedFile, 46, "in loop.txt").ResidentData(Text("loop")));
    disk_ = v.Image();
    // The volume's boot sector is zeroed, so the sweep has to learn the cluster size and $MFT
    // position from the records themselves.
    std::fill(disk_.begin() + kVolumeStart * 512, disk_.begin() + (kVolumeStart + 1) * 512, 0);
    Open(engine_, logs_);
  }

  // Each engine writes its scan log into a folder of its own, unless it
  // attaches to a saved log there.
  void Open(CProfessionalNtfsRecovery& engine, const test::TempDir& folder, const std::string& logName = "") {
    ASSERT_EQ(engine.OpenSource(test::MemorySource(disk_), 0, disk_.size() / 512, 'P'), kSuccess);
    engine.SetScanLogFolder(folder.path() + "/");
    ASSERT_EQ(engine.StartNtfsScanLog(logName), kSuccess);
  }
  // Sweeps [first, first + count) in chunks of three sectors, so that
  // records straddle chunk ends and are read again.
  void Sweep(CProfessionalNtfsRecovery& engine, uint64_t first, uint64_t count) {
    SectorSource source = test::MemorySource(disk_);
    // 1536 bytes is three 512-byte sectors.
    test::SweepSectors(engine, source, first, count, 1536);
  }
  uint64_t DiskSectors() const { return disk_.size() / 512; }

  Bytes disk_;
  Bytes first_;
  Bytes report_;
  test::TempDir logs_;
  test::TempDir out_;
  CProfessionalNtfsRecovery engine_;
};

TEST_F(NtfsFormattedVolumeTest, ListsFilesWhileSweepingAndTheirFoldersAfterwards) {
  Sweep(engine_, 0, DiskSectors());
  // The nine files are first, listed, reused, report, live, escape, orphan, moved and in loop.
  EXPECT_EQ(engine_.GetFoundCount(), 9u) << "files only, live and deleted alike; no system file, no folder";
  EXPECT_EQ(engine_.sectorsPerClusterEstimate(), 2);
  ASSERT_EQ(engine_.MftCandidates().size(), 1u);
  // 1000 + 16 * 2 = 1032, where the $MFT's own record lies.
  EXPECT_EQ(engine_.MftCandidates().begin()->first, kVolumeStart + 32);
  ASSERT_EQ(engine_.ListFolderCandidates(), kSuccess);

  const std::map<std::string, FoundItemRecord> tree = test::ListTree(engine_);
  std::set<std::string> paths;
  for (const auto& [path, r] : tree) paths.insert(path);
  EXPECT_EQ(paths,
            (std::set<std::string>{"/first.bin", "/listed.bin", "/reused.dat", "/Projects/",
                                   "/Projects/Docs/", "/Projects/Docs/report.bin", "/Projects/Docs/live.txt",
                                   "/Projects/Docs/../../escape.txt", "/LostFolder26/",
                                   "/LostFolder26/orphan.txt", "/LostFolder27/", "/LostFolder27/moved.txt"}));
  std::set<uint32_t> candidates;
  for (const FolderCandidate& c : engine_.FolderCandidateList()) candidates.insert(c.number);
  EXPECT_EQ(candidates, (std::set<uint32_t>{20, 50, 26, 27, 46, 47}))
      << "a folder chain that loops still ends";

  const FoundItemRecord& report = tree.at("/Projects/Docs/report.bin");
  EXPECT_EQ(+report.engineKind, 2);
  EXPECT_EQ(+report.firstUnit, 40);
  // 2 sectors times 512 bytes gives 1024.
  EXPECT_EQ(+report.clusterBytes, 1024);
  EXPECT_EQ(+report.fileSize, 3000u);
  EXPECT_EQ(+report.partitionStartSector, kVolumeStart) << "from the $MFT found on the disk";
  // Record 40 lies at 1000 + 124 * 2 = 1248.
  EXPECT_EQ(+report.entrySector, kVolumeStart + (116 + 8) * 2);
  EXPECT_EQ(+report.driveLetter, 'P');
  const FoundItemRecord& lost = tree.at("/LostFolder26/");
  EXPECT_EQ(+lost.clusterBytes, 1024);
  // A lost folder has no record of its own on the disk, so its entry sector is 0.
  EXPECT_EQ(+lost.entrySector, 0u);
  std::string chain;
  EXPECT_EQ(engine_.GetFolderPath(&report, chain), kSuccess);
  // The folder chain has no leading slash, ends with a slash and leaves out the file's own name.
  EXPECT_EQ(chain, "Projects/Docs/");
}

TEST_F(NtfsFormattedVolumeTest, CopiesFilesAndFoldersInsideTheOutputFolder) {
  Sweep(engine_, 0, DiskSectors());
  ASSERT_EQ(engine_.ListFolderCandidates(), kSuccess);
  const std::map<std::string, FoundItemRecord> tree = test::ListTree(engine_);
  const std::string root = out_.path();
  ASSERT_EQ(engine_.Recover(&tree.at("/first.bin"), root + "/first.bin", 0), kSuccess);
  EXPECT_EQ(test::ReadWholeFile(root + "/first.bin"), first_);

  ASSERT_EQ(engine_.Recover(&tree.at("/Projects/"), root + "/Projects", CountPathSeparators(root)), kSuccess);
  EXPECT_EQ(test::ReadWholeFile(root + "/Projects/Docs/report.bin"), report_);
  EXPECT_EQ(test::ReadWholeFile(root + "/Projects/Docs/live.txt"), Text("live"));
  std::set<std::string> written;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.is_regular_file()) written.insert(std::filesystem::relative(e.path(), root).string());
  // Four files are written: first.bin, report.bin, live.txt and the file behind the hostile name.
  // The three named ones account for 3, so the fourth must be the hostile one, and it lies under
  // root because the iterator only walks root.
  EXPECT_EQ(written.size(), 4u) << "the hostile name stays inside the folder it was copied into";
  EXPECT_EQ(written.count("first.bin") + written.count("Projects/Docs/report.bin") +
                written.count("Projects/Docs/live.txt"),
            3u);

  std::vector<std::pair<int32_t, int32_t>> reports;
  // The second callback records each (percent, result) pair through the user pointer &reports.
  engine_.SetCallbacks(
      nullptr,
      [](void* user, int32_t percent, int32_t, int32_t result, const char*) {
        static_cast<std::vector<std::pair<int32_t, int32_t>>*>(user)->emplace_back(percent, result);
        return 0;
      },
      &reports, 100);
  EXPECT_EQ(engine_.Recover(&tree.at("/listed.bin"), root + "/listed.bin", 0), kErrorInvalidParameter)
      << "data behind an attribute list cannot be copied, and that is not a success";
  // A failed copy produces exactly one report, at 100 percent, carrying the error.
  EXPECT_EQ(reports, (std::vector<std::pair<int32_t, int32_t>>{{100, kErrorInvalidParameter}}));

  Bytes buffer(1000);
  // `bytes` goes in as the buffer's capacity and comes back as the number of bytes filled: the
  // first 1000 of the 2000.
  uint32_t bytes = static_cast<uint32_t>(buffer.size());
  std::string temp;
  ASSERT_EQ(engine_.ExtractForPreview(&tree.at("/first.bin"), temp, buffer.data(), bytes, nullptr, nullptr),
            kSuccess);
  EXPECT_EQ(bytes, 1000u);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), first_.begin()));
}

TEST_F(NtfsFormattedVolumeTest, AResumedSweepGoesOnWithWhatWasLearntBeforeTheInterruption) {
  test::TempDir wholeLogs, resumeLogs;
  CProfessionalNtfsRecovery whole;
  Open(whole, wholeLogs);
  Sweep(whole, 0, DiskSectors());
  ASSERT_EQ(whole.ListFolderCandidates(), kSuccess);
  const std::map<std::string, FoundItemRecord> expected = test::ListTree(whole);

  // Interrupted between the two $MFT runs: the $MFT record and the cluster
  // size were learnt before, the files of the second run come after.
  const uint64_t stop = kVolumeStart + 100 * 2;
  std::vector<uint8_t> blob;
  std::string logName;
  {
    CProfessionalNtfsRecovery first;
    Open(first, resumeLogs);
    Sweep(first, 0, stop);
    first.SaveState(blob);
    // The resumed engine attaches to this saved log by name instead of starting a new one.
    logName = std::filesystem::path(first.Log()->MainPath()).filename().string();
  }
  CProfessionalNtfsRecovery resumed;
  Open(resumed, resumeLogs, logName);
  ASSERT_EQ(resumed.RestoreState(blob), kSuccess);
  EXPECT_EQ(resumed.sectorsPerClusterEstimate(), 2);
  Sweep(resumed, stop, DiskSectors() - stop);
  ASSERT_EQ(resumed.ListFolderCandidates(), kSuccess);
  const std::map<std::string, FoundItemRecord> tree = test::ListTree(resumed);
  std::set<std::string> got, want;
  for (const auto& [path, r] : tree) got.insert(path);
  for (const auto& [path, r] : expected) want.insert(path);
  EXPECT_EQ(got, want);
  std::vector<uint8_t> again;
  resumed.SaveState(again);
  // After the resumed sweep the state holds more than at the interruption, so its blob is longer.
  EXPECT_GT(again.size(), blob.size());
}

TEST_F(NtfsFormattedVolumeTest, RefusesDamagedStateWithoutChangingAnything) {
  Sweep(engine_, 0, DiskSectors());
  std::vector<uint8_t> blob, before, after;
  engine_.SaveState(blob);
  ASSERT_GT(engine_.FolderCandidateList().size(), 0u);

  test::TempDir otherLogs;
  CProfessionalNtfsRecovery other;
  Open(other, otherLogs);
  other.SaveState(before);
  // Every strict prefix of the blob, including the empty one, is refused.
  for (size_t n = 0; n < blob.size(); ++n)
    EXPECT_EQ(other.RestoreState(std::span<const uint8_t>(blob.data(), n)), kErrorInvalidParameter) << n;
  std::vector<uint8_t> longer = blob;
  longer.push_back(0);
  EXPECT_EQ(other.RestoreState(longer), kErrorInvalidParameter) << "trailing bytes";
  other.SaveState(after);
  // Snapshots taken before and after the refused restores must match, so a refused restore leaves
  // the engine's state as it was.
  EXPECT_EQ(after, before);

  // Any single damaged byte is refused or read within its bounds.
  for (size_t i = 0; i < blob.size(); ++i) {
    std::vector<uint8_t> damaged = blob;
    // Each byte in turn is flipped with XOR 0xFF. The only outcomes allowed are success or a
    // refusal.
    damaged[i] ^= 0xFF;
    const Result r = other.RestoreState(damaged);
    EXPECT_TRUE(r == kSuccess || r == kErrorInvalidParameter) << i;
  }

  CProfessionalNtfsRecovery elsewhere;
  // This engine is opened at the volume's start instead of sector 0, so a blob saved for a sweep
  // from 0 must be refused.
  ASSERT_EQ(elsewhere.OpenSource(test::MemorySource(disk_), kVolumeStart, 4096, 'P'), kSuccess);
  EXPECT_EQ(elsewhere.RestoreState(blob), kErrorInvalidParameter) << "another partition start";
}

// Damaged variants of one file record, swept in both passes: each is listed
// or skipped, never read outside its buffer, and never loops.
TEST_F(NtfsFormattedVolumeTest, SweepsDamagedRecordsWithinTheirBounds) {
  // Attribute layout of the base record: $FILE_NAME at 0x38 (0x68 bytes),
  // $DATA at 0xA0 with its runs at 0xE0.
  const auto base = [] {
    return Entry(70, kDeletedFile, 20, "x.bin").NonResidentData(EncodeRuns({{3, 310}}), 3000).Build();
  };
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    Result result;
    bool listed;
  } cases[] = {
      {"intact", [](Bytes&) {}, kSuccess, true},
      {"bytes in use past the record", [](Bytes& r) { PutU32le(&r[0x18], 0x800); }, kErrorInvalidParameter,
       false},
      {"first attribute after bytes in use", [](Bytes& r) { PutU16le(&r[0x14], 0x3F0); },
       kErrorInvalidParameter, false},
      {"first attribute at 0xFFFF", [](Bytes& r) { PutU16le(&r[0x14], 0xFFFF); }, kErrorInvalidParameter,
       false},
      {"attribute length 0", [](Bytes& r) { PutU32le(&r[0x38 + 4], 0); }, kSuccess, false},
      {"attribute past the record", [](Bytes& r) { PutU32le(&r[0x38 + 4], 0x7FF0); }, kSuccess, false},
      {"attribute length 0xFFF8", [](Bytes& r) { PutU32le(&r[0x38 + 4], 0xFFF8); }, kSuccess, false},
      {"name longer than its attribute", [](Bytes& r) { r[0x38 + 0x18 + 0x40] = 0xFF; }, kSuccess, false},
      {"run list offset outside the attribute", [](Bytes& r) { PutU16le(&r[0xA0 + 0x20], 0xFFFF); }, kSuccess,
       true},
      {"eight-byte run fields",
       [](Bytes& r) {
         std::fill(&r[0xE0], &r[0xE0 + 17], 0x7F);
         r[0xE0] = 0x88;
       },
       kSuccess, true},
      {"data size of 2^63", [](Bytes& r) { PutU64le(&r[0xA0 + 0x30], uint64_t{1} << 63); }, kSuccess, true},
      {"parent is the record itself", [](Bytes& r) { PutU32le(&r[0x38 + 0x18], 70); }, kSuccess, true},
      {"an extension record", [](Bytes& r) { PutU64le(&r[0x20], 12); }, kSuccess, false},
      {"no FILE magic", [](Bytes& r) { r[0] = 'B'; }, kNotFileRecord, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir logs;
    CProfessionalNtfsRecovery engine;
    Open(engine, logs);
    for (const int32_t pass : {0, 1}) {
      Bytes record = base();
      c.damage(record);
      // Offset 0x16 holds the record flags. Pass 1 rewrites them to a live folder, and the engine
      // must then list exactly one folder whatever the damage.
      if (pass == 1) PutU16le(&record[0x16], kLiveFolder);
      const uint64_t before = engine.GetFoundCount();
      const Result r = engine.ListSweptRecord(record, kVolumeStart + 400, pass, pass == 0 ? 0 : 70);
      if (pass == 0) {
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(engine.GetFoundCount() - before, c.listed ? 1u : 0u);
      } else {
        EXPECT_EQ(engine.GetFoundCount() - before, 1u) << "the folder pass always leaves one folder";
      }
    }
    // A 512-byte span is shorter than a 1024-byte record, so it is refused.
    EXPECT_EQ(engine.ListSweptRecord(std::span<uint8_t>(base().data(), 512), 0, 0, 0),
              kErrorInvalidParameter);
    // Listing and copying run over whatever each damaged record produced; their results are
    // ignored, and the code only has to finish.
    engine.ListFolderCandidates();
    test::TempDir out;
    for (const auto& [path, r] : test::ListTree(engine))
      engine.Recover(&r, out.path() + "/" + std::to_string(r.recordIndex), CountPathSeparators(out.path()));
  }
}

}  // namespace
}  // namespace kestrova
