// The NTFS quick engine on a small volume built in memory: which records it
// lists and where, and what it copies out.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/RecoverDestination.h"
#include "engines/ntfs/CFastNtfsRecovery.h"
#include "scanlog/ScanLog.h"
#include "unit/NtfsTestBuilders.h"
#include "unit/TestSupport.h"

namespace kestrova {
namespace {

using test::Bytes;
using test::EncodeRuns;
using test::NtfsRecordBuilder;
using test::NtfsVolumeBuilder;
using test::U16;

// Record header flag values: bit 0 marks a record in use and bit 1 a folder, so 0 is a deleted
// file and 3 a live folder.
constexpr uint16_t kDeletedFile = 0x0000;
constexpr uint16_t kLiveFile = 0x0001;
constexpr uint16_t kDeletedFolder = 0x0002;
constexpr uint16_t kLiveFolder = 0x0003;
// Sector where the volume starts; entry sectors and the scan log name both carry it.
constexpr uint64_t kPartitionStart = 2048;

Bytes Pattern(size_t size, uint8_t seed) {
  Bytes b(size);
  // Each byte is seed + 31·i + i/512 truncated to 8 bits, so shifted or swapped blocks differ; for
  // seed 1, bytes 0 and 1 are 1 and 32.
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed + i * 31 + (i >> 9));
  return b;
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

NtfsRecordBuilder Entry(uint32_t number, uint16_t flags, uint32_t parent, const std::string& name) {
  return NtfsRecordBuilder(number).Flags(flags).FileName(parent, U16(name));
}

// Root 5; live folder Docs (20) holding deleted folder Old (21) with four
// deleted files; a deleted file under a folder record now reused by a live
// file (26) and one under a record that is no FILE record any more (40).
class NtfsQuickEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NtfsVolumeBuilder v(4096, 64, kPartitionStart);
    // $MFT runs are given as (clusters, start relative to the previous run): 32 records at cluster
    // 16, then 32 more at 16 + 100 = 116, one 1024-byte record per cluster as the entry sector
    // checks below show.
    v.MftRuns({{32, 16}, {32, 100}});
    v.Record(8, Entry(8, kDeletedFile, 5, "system.txt").ResidentData(Text("sys")));
    v.Record(20, Entry(20, kLiveFolder, 5, "Docs"));
    v.Record(21, Entry(21, kDeletedFolder, 20, "Old"));
    v.Record(22, Entry(22, kDeletedFile, 21, "a.txt").ResidentData(Text("hello world")));
    bData_ = Pattern(3500, 1);  // clusters 300, 310, 311, 305
    // Padded to four whole clusters, then split 1024/2048/1024 over clusters 300, 310-311 and 305,
    // as the runs below encode with +300, +10 and -5.
    Bytes padded = bData_;
    padded.resize(4096);
    v.Clusters(300, Bytes(padded.begin(), padded.begin() + 1024));
    v.Clusters(310, Bytes(padded.begin() + 1024, padded.begin() + 3072));
    v.Clusters(305, Bytes(padded.begin() + 3072, padded.end()));
    v.Record(23, Entry(23, kDeletedFile, 21, "b.bin")
                     .NonResidentData(EncodeRuns({{1, 300}, {2, 10}, {1, -5}}), bData_.size()));
    v.Record(24, Entry(24, kLiveFile, 20, "live.txt").ResidentData(Text("live")));
    v.Record(25, Entry(25, kDeletedFolder, 5, "Empty"));
    v.Record(26, Entry(26, kLiveFile, 5, "reused.dat").ResidentData(Text("r")));
    v.Record(27, Entry(27, kDeletedFile, 26, "orphan.txt").ResidentData(Text("orphan")));
    // Record 40 is never written, so parent 40 is no FILE record.
    v.Record(28, Entry(28, kDeletedFile, 40, "gone.txt").ResidentData(Text("gone")));
    v.Record(29, NtfsRecordBuilder(29)
                     .Flags(kDeletedFile)
                     .FileName(5, U16("LONGNA~1.TXT"), 2)
                     .FileName(5, U16("long name.txt"), 1)
                     .ResidentData(Text("long")));
    v.Record(30, Entry(30, kDeletedFile, 5, "empty.txt").ResidentData({}));
    v.Record(31, Entry(31, kDeletedFile, 5, "x.unknownext").ResidentData(Text("zz")));
    v.Clusters(320, Bytes(1024, 0xAB)).Clusters(323, Bytes(1024, 0xCD));
    // One cluster at 320, two sparse clusters, then one cluster at 320 + 3 = 323; the 4000 bytes
    // end 928 bytes into that last cluster.
    v.Record(33, Entry(33, kDeletedFile, 21, "sparse.bin")
                     .NonResidentData(EncodeRuns({{1, 320}, {2, std::nullopt}, {1, 3}}), 4000));
    v.Record(34, Entry(34, kDeletedFile, 21, "c.txt").ResidentData(Text("see")));
    v.Clusters(330, Text("this is no picture"));
    // Its first sector holds text, so the check for a .jpg signature fails.
    v.Record(35, Entry(35, kDeletedFile, 5, "photo.jpg").NonResidentData(EncodeRuns({{1, 330}}), 18));
    v.Record(36, Entry(36, kDeletedFile, 5, "zero.bin").NonResidentData(EncodeRuns({{1, 340}}), 0));
    // A file that outgrew its record: its name and the rest of its data live
    // in extension records (deleted with it) that its attribute list names.
    listedData_ = Pattern(2900, 7);
    // The 2900 bytes are padded to three clusters: VCNs 0-1 sit at clusters 360-361 through record
    // 37, and VCN 2 sits at cluster 370 through record 39, as the attribute list entries say.
    Bytes listedPadded = listedData_;
    listedPadded.resize(3072);
    v.Clusters(360, Bytes(listedPadded.begin(), listedPadded.begin() + 2048));
    v.Clusters(370, Bytes(listedPadded.begin() + 2048, listedPadded.end()));
    v.Record(37, NtfsRecordBuilder(37)
                     .Flags(kDeletedFile)
                     .AttributeList({{0x30, 0, 38}, {0x80, 0, 37}, {0x80, 2, 39}})
                     .NonResidentData(EncodeRuns({{2, 360}}), listedData_.size()));
    v.Record(38, NtfsRecordBuilder(38).Flags(kDeletedFile).BaseRecord(37).FileName(21, U16("listed.bin")));
    v.Record(39, NtfsRecordBuilder(39)
                     .Flags(kDeletedFile)
                     .BaseRecord(37)
                     .NonResidentData(EncodeRuns({{1, 370}}), 0, 2));
    // Shares cluster 300 with b.bin, so its 1000 bytes are the first 1000 of bData_.
    v.Record(43, Entry(43, kDeletedFile, 5, "doc.pdf").NonResidentData(EncodeRuns({{1, 300}}), 1000));
    v.Record(44, Entry(44, kDeletedFile, 5, "broken.pdf").NonResidentData(EncodeRuns({{2, 5000}}), 1500));
    // Its content is checked against the listed name's type, not the DOS name's.
    v.Record(45, NtfsRecordBuilder(45)
                     .Flags(kDeletedFile)
                     .FileName(5, U16("ARCHIV~1.GZI"), 2)
                     .FileName(5, U16("archive.gzip"), 1)
                     .ResidentData(Text("no gzip here")));
    // A parent record now holding another file's extension (no $FILE_NAME).
    v.Record(41, NtfsRecordBuilder(41).Flags(kLiveFile).NonResidentData(EncodeRuns({{1, 350}}), 1024, 4));
    v.Record(42, Entry(42, kDeletedFile, 41, "under extension.txt").ResidentData(Text("e")));
    // Marks clusters 0-199, 300-311 and 1000-1047 in use; the free-extent test derives its sector
    // numbers from these.
    v.Allocate(0, 200).Allocate(300, 12).Allocate(1000, 48);
    volumeSectors_ = v.volumeSectors();
    // 'K' is the drive letter that each found record carries.
    ASSERT_EQ(engine_.OpenSource(v.Source(), kPartitionStart, volumeSectors_, 'K'), kSuccess);
    engine_.SetScanLogFolder(scanDir_.path());
  }

  // Every record of the scan log, by name.
  std::map<std::string, FoundItemRecord> Listed() {
    std::map<std::string, FoundItemRecord> out;
    EXPECT_EQ(engine_.Log()->Flush(), kSuccess);
    const Bytes log = test::ReadWholeFile(engine_.Log()->MainPath());
    // The log is a flat array of fixed-size records. A trailing partial record is ignored, and a
    // duplicate name fails the test and keeps the later record.
    for (size_t off = 0; off + kFoundItemRecordSize <= log.size(); off += kFoundItemRecordSize) {
      const FoundItemRecord r = RecordFromBytes(log.data() + off);
      EXPECT_EQ(out.count(std::string(r.Name())), 0u) << r.Name() << " is listed twice";
      out[std::string(r.Name())] = r;
    }
    return out;
  }
  // Names of a folder's children in the order ListChildren returns them; depth is the folder's
  // level, 0 for the root.
  std::vector<std::string> Names(const FoundItemRecord* folder, int32_t depth) {
    std::vector<FoundItemRecord> children;
    EXPECT_EQ(engine_.ListChildren(folder, depth, children), kSuccess);
    std::vector<std::string> names;
    for (const FoundItemRecord& r : children) names.emplace_back(r.Name());
    return names;
  }
  FoundItemRecord Child(const FoundItemRecord* folder, int32_t depth, const std::string& name) {
    std::vector<FoundItemRecord> children;
    engine_.ListChildren(folder, depth, children);
    for (const FoundItemRecord& r : children)
      if (r.Name() == name) return r;
    // A missing child fails the test but returns an empty record so later checks still run.
    ADD_FAILURE() << name << " is not listed";
    return EmptyRecord();
  }

  Bytes bData_;
  Bytes listedData_;
  uint64_t volumeSectors_ = 0;
  test::TempDir scanDir_;
  test::TempDir outDir_;
  CFastNtfsRecovery engine_;
};

TEST_F(NtfsQuickEngineTest, ListsDeletedFilesUnderTheFoldersOnTheirChains) {
  ASSERT_EQ(engine_.Scan(), kSuccess);
  // The root holds its deleted files first and then its folders: Docs, plus a LostFolder named
  // after each parent record that is no longer a folder.
  EXPECT_EQ(Names(nullptr, 0), (std::vector<std::string>{"archive.gzip", "broken.pdf", "doc.pdf", "empty.txt",
                                                         "long name.txt", "x.unknownext", "zero.bin", "Docs",
                                                         "LostFolder26", "LostFolder40", "LostFolder41"}))
      << "a damaged photo is left out; live files and a deleted folder without deleted files are not listed";
  const FoundItemRecord docs = Child(nullptr, 0, "Docs");
  EXPECT_EQ(Names(&docs, 1), std::vector<std::string>{"Old"});
  const FoundItemRecord old = Child(&docs, 1, "Old");
  EXPECT_EQ(Names(&old, 2),
            (std::vector<std::string>{"a.txt", "b.bin", "c.txt", "listed.bin", "sparse.bin"}));
  const FoundItemRecord reused = Child(nullptr, 0, "LostFolder26");
  EXPECT_EQ(Names(&reused, 1), std::vector<std::string>{"orphan.txt"});
  // A lost folder carries clusterBytes -1 and entry sector 0 rather than values taken from a
  // record.
  EXPECT_EQ(+reused.clusterBytes, -1);
  EXPECT_EQ(+reused.entrySector, 0u);
  const FoundItemRecord gone = Child(nullptr, 0, "LostFolder40");
  EXPECT_EQ(Names(&gone, 1), std::vector<std::string>{"gone.txt"});
  const FoundItemRecord extension = Child(nullptr, 0, "LostFolder41");
  EXPECT_EQ(Names(&extension, 1), std::vector<std::string>{"under extension.txt"});

  // Folders on the chains come in this order: Old (21), Docs (20), then the three lost parents.
  EXPECT_EQ(engine_.AncestorFolderList(), (std::vector<uint32_t>{21, 20, 26, 40, 41}));
  uint32_t files = 0;
  EXPECT_EQ(engine_.CountFiles(nullptr, 0, files), kSuccess);
  // 16 files: seven listed at the root plus photo.jpg, five under Old and one in each lost folder.
  // Adding Docs, Old and the three lost folders makes 21 log records.
  EXPECT_EQ(files, 16u);
  EXPECT_EQ(engine_.GetFoundCount(), 21u) << "16 files and 5 folders, each once";
  EXPECT_EQ(Listed().size(), 21u);
  std::string path;
  const FoundItemRecord a = Child(&old, 2, "a.txt");
  EXPECT_EQ(engine_.GetFolderPath(&a, path), kSuccess);
  EXPECT_EQ(path, "Docs/Old/");
}

TEST_F(NtfsQuickEngineTest, FillsRecordsFromTheChosenNameAndTheRecord) {
  ASSERT_EQ(engine_.Scan(), kSuccess);
  const std::map<std::string, FoundItemRecord> listed = Listed();
  // Records 0-11 are system records, so system.txt (record 8) must be absent even though it is
  // deleted.
  for (const auto& [name, r] : listed)
    EXPECT_GT(+r.firstUnit, 11) << name << ": system records are never listed";
  // Record fields are packed: they are compared as copies (unary +).
  const FoundItemRecord& b = listed.at("b.bin");
  EXPECT_EQ(+b.firstUnit, 23);
  EXPECT_EQ(+b.fileSize, 3500u);
  EXPECT_EQ(+b.clusterBytes, 1024);
  EXPECT_EQ(+b.partitionStartSector, kPartitionStart);
  // Record 23 lies in the first run at cluster 16 + 23 = 39, which is sector 2048 + 78.
  EXPECT_EQ(+b.entrySector, kPartitionStart + (16 + 23) * 2);
  EXPECT_EQ(+b.driveLetter, 'K');
  EXPECT_EQ(+b.engineKind, 0);
  EXPECT_EQ(+listed.at("sparse.bin").entrySector, kPartitionStart + (116 + 1) * 2) << "second $MFT run";
  EXPECT_EQ(+listed.at("a.txt").fileSize, 11u);
  EXPECT_EQ(+listed.at("a.txt").creationTime, 0x01D0000000000000u);
  // Only the long name (built with 1) is listed, not the DOS name (built with 2).
  EXPECT_EQ(listed.count("LONGNA~1.TXT"), 0u);
  EXPECT_EQ(listed.count("long name.txt"), 1u);
  EXPECT_EQ(+listed.at("empty.txt").isIntact, 0) << "no resident bytes";
  EXPECT_EQ(+listed.at("x.unknownext").isIntact, 1) << "no signature known";
  EXPECT_EQ(+listed.at("photo.jpg").isIntact, 0) << "first sector is no picture";
  EXPECT_EQ(+listed.at("archive.gzip").isIntact, 0) << "checked as gzip, not as the DOS name's unknown type";
  EXPECT_EQ(std::filesystem::path(engine_.Log()->MainPath()).filename().string().rfind("Fast_2048_", 0), 0u);
  // The number fields are joined with no zero padding: 3, 5 and 9 each appear as a single digit.
  EXPECT_EQ(ScanLog::MakeName("Fast_", 2048, 2024, 3, 5, 9, 7), "Fast_2048_2024359 7");
}

TEST_F(NtfsQuickEngineTest, RecoversFilesAndFoldersByteForByte) {
  ASSERT_EQ(engine_.Scan(), kSuccess);
  const FoundItemRecord docs = Child(nullptr, 0, "Docs");
  const std::string root = outDir_.path();
  // Recovering a folder rebuilds its subtree below the destination as Docs/Old/...; the third
  // argument is the separator count of the output root.
  ASSERT_EQ(engine_.Recover(&docs, root + "/Docs", CountPathSeparators(root)), kSuccess);
  EXPECT_EQ(test::ReadWholeFile(root + "/Docs/Old/a.txt"), Text("hello world"));
  EXPECT_EQ(test::ReadWholeFile(root + "/Docs/Old/b.bin"), bData_) << "fragmented, runs out of order";
  // Expected sparse content: 1024 bytes of 0xAB, 2048 zeros for the two sparse clusters, then 0xCD
  // up to byte 4000.
  Bytes sparse(4000, 0);
  std::fill(sparse.begin(), sparse.begin() + 1024, 0xAB);
  std::fill(sparse.begin() + 3072, sparse.end(), 0xCD);
  EXPECT_EQ(test::ReadWholeFile(root + "/Docs/Old/sparse.bin"), sparse) << "a sparse run reads as zeros";
  EXPECT_EQ(test::ReadWholeFile(root + "/Docs/Old/c.txt"), Text("see"));
  EXPECT_EQ(test::ReadWholeFile(root + "/Docs/Old/listed.bin"), listedData_) << "through the attribute list";
}

struct ScanReports {
  std::vector<int32_t> percents;
  int32_t answer = 0;
  // Keeps each reported percent and returns answer; returning STOP_BY_USER makes the scan stop.
  static int32_t Record(void* user, int32_t percent, int32_t, int32_t, uint64_t, uint64_t, uint64_t) {
    auto* self = static_cast<ScanReports*>(user);
    self->percents.push_back(percent);
    return self->answer;
  }
};

TEST_F(NtfsQuickEngineTest, ReportsEachBatchAndStopsWhenTheCallbackSaysSo) {
  ScanReports reports;
  engine_.SetCallbacks(&ScanReports::Record, nullptr, &reports, 100);
  ASSERT_EQ(engine_.Scan(), kSuccess);
  // The two $MFT runs give 50 and 100, and the end of the scan reports 100 once more.
  EXPECT_EQ(reports.percents, (std::vector<int32_t>{50, 100, 100}))
      << "one report per $MFT run, then the end";

  test::TempDir secondScan;  // a log of its own: a scan log of the same name would be continued
  engine_.SetScanLogFolder(secondScan.path());
  // The same callback now answers STOP_BY_USER, so the scan ends after the first report.
  reports = ScanReports{{}, STOP_BY_USER};
  EXPECT_EQ(engine_.Scan(), STOP_BY_USER);
  EXPECT_EQ(reports.percents, std::vector<int32_t>{50});
  std::vector<FoundItemRecord> root;
  ASSERT_EQ(engine_.ListChildren(nullptr, 0, root), kSuccess);
  EXPECT_FALSE(root.empty()) << "what the first batch found stays";
  for (const FoundItemRecord& r : root) EXPECT_EQ(+r.isFolder, 0) << "the folder pass did not run";
}

struct CopyReports {
  std::vector<std::pair<int32_t, int32_t>> calls;  // percent, result
  // Keeps the percent and result of each copy report and returns 0.
  static int32_t Record(void* user, int32_t percent, int32_t, int32_t result, const char*) {
    static_cast<CopyReports*>(user)->calls.emplace_back(percent, result);
    return 0;
  }
};

TEST_F(NtfsQuickEngineTest, CopiesNeverOverwriteAndAlwaysEndAtOneHundredPercent) {
  ASSERT_EQ(engine_.Scan(), kSuccess);
  const std::map<std::string, FoundItemRecord> listed = Listed();
  const std::string taken = outDir_ / "orphan.txt";
  test::WriteWholeFile(taken, Text("an existing, longer file"));
  CopyReports reports;
  engine_.SetCallbacks(nullptr, &CopyReports::Record, &reports, 100);
  // The destination already exists, so the copy goes to orphan(1).txt and the longer file stays
  // untouched.
  ASSERT_EQ(engine_.Recover(&listed.at("orphan.txt"), taken, 0), kSuccess);
  EXPECT_EQ(test::ReadWholeFile(taken), Text("an existing, longer file"));
  EXPECT_EQ(test::ReadWholeFile(outDir_ / "orphan(1).txt"), Text("orphan"));

  ASSERT_EQ(engine_.Recover(&listed.at("zero.bin"), outDir_ / "zero.bin", 0), kSuccess);
  EXPECT_TRUE(std::filesystem::exists(outDir_ / "zero.bin"));
  // A non-resident file of size 0 still yields an empty file.
  EXPECT_EQ(std::filesystem::file_size(outDir_ / "zero.bin"), 0u);
  EXPECT_EQ(reports.calls, (std::vector<std::pair<int32_t, int32_t>>{{100, 0}, {100, 0}}))
      << "the resident copy and the empty non-resident one each end with one report of 100 %";
}

TEST_F(NtfsQuickEngineTest, ExtractsIntoTheCallersBufferUpToItsCapacity) {
  ASSERT_EQ(engine_.Scan(), kSuccess);
  const std::map<std::string, FoundItemRecord> listed = Listed();
  std::string temp;
  Bytes buffer(2000);
  // bytes goes in as the capacity and comes back as the count written: 2000 of b.bin's 3500 bytes,
  // crossing from cluster 300 into 310.
  uint32_t bytes = static_cast<uint32_t>(buffer.size());
  ASSERT_EQ(engine_.ExtractForPreview(&listed.at("b.bin"), temp, buffer.data(), bytes, nullptr, nullptr),
            kSuccess);
  // With a buffer given, no temporary file is made.
  EXPECT_TRUE(temp.empty());
  ASSERT_EQ(bytes, 2000u);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), bData_.begin()));
  bytes = static_cast<uint32_t>(buffer.size());
  ASSERT_EQ(engine_.ExtractForPreview(&listed.at("a.txt"), temp, buffer.data(), bytes, nullptr, nullptr),
            kSuccess);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + bytes), "hello world");
  bytes = 10;
  EXPECT_EQ(engine_.ExtractForPreview(nullptr, temp, buffer.data(), bytes, nullptr, nullptr),
            kErrorInvalidParameter);
}

TEST_F(NtfsQuickEngineTest, ExtractsDocumentsIntoATemporaryFileThatAFailedReadRemoves) {
  ASSERT_EQ(engine_.Scan(), kSuccess);
  const std::map<std::string, FoundItemRecord> listed = Listed();
  test::TempDir home;
  ::setenv("KESTROVA_HOME", home.path().c_str(), 1);
  std::string temp;
  uint32_t bytes = 0;
  // A null buffer makes the engine write the file under $KESTROVA_HOME/KestrovaRecovery/ScanLog
  // and return its path in temp.
  const Result good =
      engine_.ExtractForPreview(&listed.at("doc.pdf"), temp, nullptr, bytes, nullptr, nullptr);
  const std::string goodPath = temp;
  const Result bad =
      engine_.ExtractForPreview(&listed.at("broken.pdf"), temp, nullptr, bytes, nullptr, nullptr);
  ::unsetenv("KESTROVA_HOME");

  // The checks come after unsetenv, so a failing ASSERT cannot return with the variable still set.
  ASSERT_EQ(good, kSuccess);
  EXPECT_EQ(goodPath, home.path() + "/KestrovaRecovery/ScanLog/doc.pdf");
  EXPECT_EQ(test::ReadWholeFile(goodPath), Bytes(bData_.begin(), bData_.begin() + 1000));
  EXPECT_EQ(bad, kErrorReadFault) << "its clusters lie beyond the volume";
  // The failed read leaves temp empty, removes its file and reports 0 bytes.
  EXPECT_TRUE(temp.empty());
  EXPECT_FALSE(std::filesystem::exists(home.path() + "/KestrovaRecovery/ScanLog/broken.pdf"));
  EXPECT_EQ(bytes, 0u);
}

TEST_F(NtfsQuickEngineTest, WalksTheFreeExtentsOfTheBitmap) {
  ASSERT_EQ(engine_.BuildAllocationMap(), kSuccess);
  uint64_t start = 0, length = 0;
  // Returns 1 when a free extent is found; start and length are in sectors, two per cluster.
  ASSERT_EQ(engine_.NextFreeExtent(start, length), 1);
  EXPECT_EQ(start, 400u);  // cluster 200, 2 sectors each
  EXPECT_EQ(length, 200u);
  start += length;
  engine_.NextFreeExtent(start, length);
  // Clusters 312-999 are free: the extent starts at sector 624 and its 688 clusters make 1376
  // sectors.
  EXPECT_EQ(start, 624u);
  EXPECT_EQ(length, 1376u);
  start += length;
  engine_.NextFreeExtent(start, length);
  // Free again from cluster 1048, which is sector 2096.
  EXPECT_EQ(start, 2096u);
  EXPECT_EQ(length, volumeSectors_ - 2096u) << "the last free extent ends with the volume";
  start += length;
  engine_.NextFreeExtent(start, length);
  EXPECT_EQ(length, 0u) << "after the last free cluster";
  // A start past the volume is clamped to its end and yields no extent.
  start = volumeSectors_ + 100;
  engine_.NextFreeExtent(start, length);
  EXPECT_EQ(start, volumeSectors_);
  EXPECT_EQ(length, 0u);
}

}  // namespace
}  // namespace kestrova
