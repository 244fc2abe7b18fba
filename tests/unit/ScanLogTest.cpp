/*
 * Drives ScanLog through its files in a temporary folder. AllocateRecord appends records with a
 * 1-based index, Register files a record under a folder key, and Flush writes the buffered records
 * plus the "_Relation" and "_DirInfo" files beside the main file. OpenIn on the same name reads
 * these back, so several tests write, close, damage a file on disk and attach again. The rest
 * cover listing, counting, folder chains, searching with a progress callback, and failures on a
 * full device or an unopened log.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ByteReader.h"
#include "core/Text.h"
#include "scanlog/ScanLog.h"
#include "unit/TestSupport.h"

namespace kestrova {
namespace {

using test::ReadWholeFile;
using test::TempDir;
using test::WriteWholeFile;

// The defaults describe an intact file at unit 0. A folder sets firstUnit to the unit that starts
// the keys its children are filed under.
struct Item {
  const char* name;
  bool folder = false;
  int32_t firstUnit = 0;
  int32_t intact = 1;
};

// Appends a record filled the way engines fill one; returns its index.
uint32_t Add(ScanLog& log, const Item& item) {
  // RecordIndexOfLast already counts the record just allocated, so the stored index is that
  // record's own 1-based position.
  FoundItemRecord* r = log.AllocateRecord();
  r->isFolder = item.folder ? 1 : 0;
  r->isIntact = item.intact;
  r->firstUnit = item.firstUnit;
  r->recordIndex = static_cast<int32_t>(log.RecordIndexOfLast());
  CopyToField(r->name, sizeof(r->name), item.name);
  return log.RecordIndexOfLast();
}

std::vector<std::string> Names(const std::vector<FoundItemRecord>& records) {
  std::vector<std::string> names;
  for (const auto& r : records) names.emplace_back(r.Name());
  return names;
}

std::string FileText(const std::string& path) {
  const auto bytes = ReadWholeFile(path);
  return {bytes.begin(), bytes.end()};
}

TEST(ScanLog, NameHasNoSeparatorsAndABlankBeforeAMinuteBelowTen) {
  // The name is the prefix, the number, then year, month, day and hour without padding. The minute
  // is padded with a blank to two characters.
  EXPECT_EQ(ScanLog::MakeName("File_Type_", 0, 2026, 12, 7, 9, 5), "File_Type_0_20261279 5");
  EXPECT_EQ(ScanLog::MakeName("Pro_Fat_", 2048, 2025, 1, 31, 23, 59), "Pro_Fat_2048_20251312359");
}

TEST(ScanLog, RelationAndFolderFilesAreWrittenExactlyAndReadBack) {
  TempDir dir;
  const FolderKey k5 = MakeFolderKey(5, 2);
  const FolderKey k18 = MakeFolderKey(18, 2);
  {
    ScanLog log;
    // The folder scan/1/ does not exist yet; OpenIn creates it.
    ASSERT_EQ(log.OpenIn(dir.path() + "/scan/1/", "Fast_0_20261279 5"), kSuccess);
    for (int i = 0; i < 9; ++i) Add(log, {"x"});
    // Registrations under k5 keep their order (1, 2, then 7), and a null name adds no folder
    // entry.
    log.Register(k5, 1, 0, nullptr);
    log.Register(k5, 2, 0, nullptr);
    log.Register(k18, 9, 0, nullptr);
    log.Register(k5, 7, 5, "Fotos");
    ASSERT_EQ(log.Flush(), kSuccess);
    // Keys are written in decimal and in ascending order. 8589934597 is 2 × 4294967296 + 5, the
    // key from MakeFolderKey(5, 2), and 8589934610 is the key of 18.
    EXPECT_EQ(FileText(log.MainPath() + "_Relation"), " | 8589934597 - [1,2,7] | 8589934610 - [9]");

    // Only the registration that named a folder produced an entry. It holds 5, then the record
    // index 7, then the name and its terminator, with zeros up to 268 bytes.
    const auto dirInfo = ReadWholeFile(log.MainPath() + "_DirInfo");
    ASSERT_EQ(dirInfo.size(), kDirInfoEntrySize);
    const ByteReader entry(dirInfo.data(), dirInfo.size());
    EXPECT_EQ(entry.u32le(0), 5u);
    EXPECT_EQ(entry.u32le(4), 7u);
    EXPECT_TRUE(entry.Matches(8, std::string_view("Fotos\0", 6)));
    EXPECT_EQ(std::count(dirInfo.begin() + 14, dirInfo.end(), 0), 268 - 14);
  }
  // Attached again, the log holds the same relation and a new registration
  // extends the saved list.
  ScanLog log;
  // The same folder given without the trailing slash is accepted as well.
  ASSERT_EQ(log.OpenIn(dir.path() + "/scan/1", "Fast_0_20261279 5"), kSuccess);
  EXPECT_EQ(log.Relation().at(k5), (std::vector<uint32_t>{1, 2, 7}));
  ASSERT_EQ(log.FolderInfo().size(), 1u);
  EXPECT_STREQ(log.FolderInfo()[0].name, "Fotos");
  // The new record is number 10, after the nine written before, and it joins k18's saved list.
  log.Register(k18, Add(log, {"y"}), 0, nullptr);
  ASSERT_EQ(log.Flush(), kSuccess);
  EXPECT_EQ(FileText(log.MainPath() + "_Relation"), " | 8589934597 - [1,2,7] | 8589934610 - [9,10]");
}

TEST(ScanLog, RecordsReachTheMainFileTwoHundredAtATimeAndAtFlush) {
  TempDir dir;
  ScanLog log;
  ASSERT_EQ(log.OpenIn(dir.path() + "/", "File_Type_0_x"), kSuccess);
  const auto size = [&] { return std::filesystem::file_size(log.MainPath()); };
  // 200 records stay buffered with nothing written; the 201st sends the first 200 to the file.
  for (int i = 0; i < 200; ++i) Add(log, {"f.bin"});
  EXPECT_EQ(size(), 0u);
  Add(log, {"last.bin"});
  EXPECT_EQ(size(), 200u * kFoundItemRecordSize);
  ASSERT_EQ(log.Flush(), kSuccess);
  const auto bytes = ReadWholeFile(log.MainPath());
  ASSERT_EQ(bytes.size(), 201u * kFoundItemRecordSize);
  // Record 201 sits at 200 times the record size, written by Flush.
  const FoundItemRecord last = RecordFromBytes(bytes.data() + 200 * kFoundItemRecordSize);
  EXPECT_EQ(int32_t{last.recordIndex}, 201);
  EXPECT_EQ(last.Name(), "last.bin");
}

// A log attached after an interruption ends with a torn record. New records
// continue at the next whole-record position, so every index still names its
// own record, while RecordCount counts only what this session found.
TEST(ScanLog, AttachedLogKeepsEveryIndexOnItsOwnRecord) {
  TempDir dir;
  const std::string name = "Pro_Ntfs_63_x";
  {
    ScanLog log;
    ASSERT_EQ(log.OpenIn(dir.path(), name), kSuccess);
    for (const char* n : {"old1", "old2", "old3"}) log.Register(0, Add(log, {n}), 0, nullptr);
  }
  // Appends 100 bytes, less than one record, as an interrupted write would leave.
  auto main = ReadWholeFile(dir / name);
  main.resize(main.size() + 100, 0xEE);
  WriteWholeFile(dir / name, main);

  ScanLog log;
  ASSERT_EQ(log.OpenIn(dir.path(), name), kSuccess);
  // RecordCount starts at 0 for this session, although three records are on disk.
  EXPECT_EQ(log.RecordCount(), 0u);
  for (const char* n : {"new4", "new5"}) log.Register(0, Add(log, {n}), 0, nullptr);
  EXPECT_EQ(log.RecordCount(), 2u);
  EXPECT_EQ(log.RecordIndexOfLast(), 5u);
  ASSERT_EQ(log.Flush(), kSuccess);

  const auto bytes = ReadWholeFile(log.MainPath());
  // The torn tail is gone: five whole records, old 1 to 3 and new 4 and 5.
  ASSERT_EQ(bytes.size(), 5u * kFoundItemRecordSize);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(int32_t{RecordFromBytes(bytes.data() + (i - 1) * kFoundItemRecordSize).recordIndex}, i);
  }
  std::vector<FoundItemRecord> listed;
  ASSERT_EQ(log.ListUnderKey(0, listed), kSuccess);
  // The listing is sorted by name, not by index, so new4 and new5 come first.
  EXPECT_EQ(Names(listed), (std::vector<std::string>{"new4", "new5", "old1", "old2", "old3"}));
}

// root (2,0): b.TXT, A.txt, broken.jpg (damaged), ok.JPG, folder Sub (7)
//   Sub (7,1): c.doc, folder Deeper (9)
//     Deeper (9,2): d.bin
class ScanLogTree : public ::testing::Test {
 protected:
  // Folder records carry their own unit as firstUnit (7 and 9), which is the first argument of the
  // key their children are filed under. With names off, no folder entries are written, so the
  // chain must be found in the main file.
  void Build(bool withFolderNames) {
    ASSERT_EQ(log_.OpenIn(dir_.path(), "Fast_0_tree"), kSuccess);
    const FolderKey root = MakeFolderKey(2, 0), sub = MakeFolderKey(7, 1), deeper = MakeFolderKey(9, 2);
    for (const Item& item : {Item{"b.TXT"}, Item{"A.txt"}, Item{"broken.jpg", false, 0, 0}, Item{"ok.JPG"}}) {
      log_.Register(root, Add(log_, item), 0, nullptr);
    }
    const uint32_t subIndex = Add(log_, {"Sub", true, 7});
    log_.Register(root, subIndex, 7, withFolderNames ? "Sub" : nullptr);
    log_.Register(sub, Add(log_, {"c.doc"}), 0, nullptr);
    const uint32_t deeperIndex = Add(log_, {"Deeper", true, 9});
    log_.Register(sub, deeperIndex, 9, withFolderNames ? "Deeper" : nullptr);
    leaf_ = Add(log_, {"d.bin"});
    log_.Register(deeper, leaf_, 0, nullptr);
    ASSERT_EQ(log_.Flush(), kSuccess);
  }
  // Only the record index is set; FolderChain is given nothing else of the start record.
  FoundItemRecord Leaf() {
    FoundItemRecord r = EmptyRecord();
    r.recordIndex = static_cast<int32_t>(leaf_);
    return r;
  }

  TempDir dir_;
  ScanLog log_;
  uint32_t leaf_ = 0;
};

TEST_F(ScanLogTree, ListingSortsFilesFirstAndHidesDamagedPhotos) {
  Build(true);
  std::vector<FoundItemRecord> listed;
  // Files come first, sorted without regard to case, then folders. broken.jpg, marked not intact,
  // is left out.
  ASSERT_EQ(log_.ListUnderKey(0, listed), kSuccess);  // 0: the root, the smallest key
  EXPECT_EQ(Names(listed), (std::vector<std::string>{"A.txt", "b.TXT", "ok.JPG", "Sub"}));

  uint32_t count = 0;
  ASSERT_EQ(log_.CountUnderKey(0, count), kSuccess);
  // The count is 6: the four root files, the damaged one included, plus c.doc and d.bin below.
  // Folders themselves are not counted.
  EXPECT_EQ(count, 6u);  // the damaged photo counts
  ASSERT_EQ(log_.CountUnderKey(MakeFolderKey(7, 1), count), kSuccess);
  // Under Sub the count is 2: c.doc, and d.bin inside Deeper.
  EXPECT_EQ(count, 2u);
}

TEST_F(ScanLogTree, MissingKeyListsNothingAndLeavesTheRelationAlone) {
  Build(true);
  const std::string before = FileText(log_.MainPath() + "_Relation");
  std::vector<FoundItemRecord> listed;
  uint32_t count = 7;
  // (7, 5) was never registered, so the call succeeds with nothing.
  EXPECT_EQ(log_.ListUnderKey(MakeFolderKey(7, 5), listed), kSuccess);
  EXPECT_EQ(log_.CountUnderKey(MakeFolderKey(7, 5), count), kSuccess);
  EXPECT_TRUE(listed.empty());
  EXPECT_EQ(count, 0u);
  ASSERT_EQ(log_.Flush(), kSuccess);
  // The lookup of a missing key must not add an empty entry for it to the relation.
  EXPECT_EQ(FileText(log_.MainPath() + "_Relation"), before);
}

TEST_F(ScanLogTree, FolderChainNamesAncestorsNearestFirst) {
  for (const bool withFolderNames : {true, false}) {
    SCOPED_TRACE(withFolderNames ? "from folder names" : "from the main file");
    Build(withFolderNames);
    std::vector<FoundItemRecord> chain;
    ASSERT_EQ(log_.FolderChain(Leaf(), chain), kSuccess);
    EXPECT_EQ(Names(chain), (std::vector<std::string>{"Deeper", "Sub"}));
    // Closing the log and removing the folder let the next Build start from an empty log in the
    // same place.
    log_.Close();
    std::filesystem::remove_all(dir_.path() + "/");
  }
}

TEST(ScanLog, FindFolderRecordSkipsFilesAndReportsAMissingFolder) {
  TempDir dir;
  ScanLog log;
  ASSERT_EQ(log.OpenIn(dir.path(), "Fast_0_f"), kSuccess);
  // 300 file records share unit 40, so the lookup must skip them all to reach the folder.
  for (int i = 0; i < 300; ++i) Add(log, {"file", false, 40});
  Add(log, {"Folder40", true, 40});
  FoundItemRecord found = EmptyRecord();
  ASSERT_EQ(log.FindFolderRecord(40, found), kSuccess);  // in the second block, pending until now
  EXPECT_EQ(found.Name(), "Folder40");
  // No folder has unit 41; a missing folder is reported as an invalid parameter.
  EXPECT_EQ(log.FindFolderRecord(41, found), kErrorInvalidParameter);
}

// A progress callback that lets the search go on by returning 0.
int32_t RecordPercent(void* user, int32_t percent, int32_t) {
  static_cast<std::vector<int32_t>*>(user)->push_back(percent);
  return 0;
}

// Returns nonzero, which stops the search after its first report.
int32_t StopAfterFirstBlock(void* user, int32_t percent, int32_t) {
  static_cast<std::vector<int32_t>*>(user)->push_back(percent);
  return 1;
}

TEST(ScanLog, SearchMatchesExtensionsAndOthers) {
  TempDir dir;
  ScanLog log;
  ASSERT_EQ(log.OpenIn(dir.path(), "File_Type_0_s"), kSuccess);
  // b.jpg is damaged and f.jpg is a folder, so neither matches *.jpg, while a.JPG matches without
  // regard to case.
  for (const Item& item : {Item{"a.JPG"}, Item{"b.jpg", false, 0, 0}, Item{"c.xyz"}, Item{"noext"},
                           Item{"d.doc"}, Item{"e."}, Item{"f.jpg", true}}) {
    Add(log, item);
  }
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  };
  // Results are sorted by name, and a log this small reports progress once, at 100.
  const Case cases[] = {
      {"*.jpg|*.png", {"a.JPG"}},
      {"*.doc", {"d.doc"}},
      // "others": files of no known type, without an extension or with an empty one.
      {"*.jpg|*.other", {"a.JPG", "c.xyz", "e.", "noext"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::vector<FoundItemRecord> found;
    std::vector<int32_t> percents;
    log.SetSearchCallback(RecordPercent, &percents);
    // SearchLog returns 1 when the search ran, whatever it found.
    EXPECT_EQ(log.SearchLog(c.pattern, found), 1);
    EXPECT_EQ(Names(found), c.names);
    EXPECT_EQ(percents, std::vector<int32_t>{100});
  }
}

TEST(ScanLog, SearchStopsWhenTheCallbackAsks) {
  TempDir dir;
  ScanLog log;
  ASSERT_EQ(log.OpenIn(dir.path(), "File_Type_0_s"), kSuccess);
  // 250 records make two blocks, of 200 and 50.
  for (int i = 0; i < 250; ++i) Add(log, {i < 200 ? "early.jpg" : "late.png"});
  std::vector<FoundItemRecord> found;
  std::vector<int32_t> percents;
  log.SetSearchCallback(StopAfterFirstBlock, &percents);
  EXPECT_EQ(log.SearchLog("*.jpg|*.png", found), 1);
  EXPECT_EQ(found.size(), 200u);
  // 86500 / 250 = 346 bytes per record, and 69200 / 86500 = 0.8, so the report after the first
  // block is 80. Stopping there keeps the 200 early matches.
  EXPECT_EQ(percents, std::vector<int32_t>{80});  // 69200 of 86500 bytes
}

TEST(ScanLog, OthersModeIsOffForAVeryLargeLog) {
  TempDir dir;
  {
    ScanLog log;
    ASSERT_EQ(log.OpenIn(dir.path(), "File_Type_0_big"), kSuccess);
    Add(log, {"unknown.zzz"});
  }
  // Grows the main file to 128 MiB without writing data; at this size *.other finds nothing, and
  // *.zip has no match anyway.
  std::filesystem::resize_file(dir / "File_Type_0_big", 134217728);  // sparse
  ScanLog log;
  ASSERT_EQ(log.OpenIn(dir.path(), "File_Type_0_big"), kSuccess);
  std::vector<FoundItemRecord> found;
  EXPECT_EQ(log.SearchLog("*.zip|*.other", found), 1);
  EXPECT_TRUE(found.empty());
}

// Damaged "_Relation" texts: whatever does not follow the written form is
// dropped, as are indices that address no record; the rest is kept.
TEST(ScanLog, DamagedRelationTextKeepsOnlyWellFormedEntries) {
  struct Case {
    const char* text;
    std::map<FolderKey, std::vector<uint32_t>> relation;
  };
  // Three records exist, so only indices 1 to 3 are kept. A malformed entry is dropped whole, an
  // empty list is valid, and a key given twice keeps the later well-formed list.
  const Case cases[] = {
      {"garbage without any bar", {}},
      {" | 5 - [1,2", {}},                                      // cut short
      {" | 5 - [1,99,0,3]", {{5, {1, 3}}}},                     // 99 and 0 address no record
      {" | 18446744073709551616 - [1] | 6 - [2]", {{6, {2}}}},  // key above 64 bits
      {" | 5 - [4294967296] | 6 - [2]", {{6, {2}}}},            // index above 32 bits
      {" | 5 - [1,,2] | 5 | 6 - [2] | | 7 - [3]", {{6, {2}}, {7, {3}}}},
      {" | 5 - [] | 5 - [1,]", {{5, {}}}},
      {" | 5 - [1] | 5 - [2]", {{5, {2}}}},  // a repeated key: the later list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    {
      ScanLog log;
      ASSERT_EQ(log.OpenIn(dir.path(), "Fast_0_r"), kSuccess);
      for (int i = 0; i < 3; ++i) Add(log, {"r"});
    }
    const std::string text = c.text;
    WriteWholeFile(dir / "Fast_0_r_Relation", {text.begin(), text.end()});
    ScanLog log;
    ASSERT_EQ(log.OpenIn(dir.path(), "Fast_0_r"), kSuccess);
    EXPECT_EQ(log.Relation(), c.relation);
  }
}

// The next flush writes exactly what was understood: stale text after it
// would come back on the next attach.
TEST(ScanLog, FlushReplacesDamagedRelationTextWhole) {
  TempDir dir;
  {
    ScanLog log;
    ASSERT_EQ(log.OpenIn(dir.path(), "Fast_0_r"), kSuccess);
    Add(log, {"a"});
  }
  // Only record 1 exists at attach, so entry 9 keeps 1 but loses 5, and the cut-short entry 4 is
  // dropped.
  const std::string damaged = " | 9 - [1,5]xx | 4 - [1";
  WriteWholeFile(dir / "Fast_0_r_Relation", {damaged.begin(), damaged.end()});
  ScanLog log;
  ASSERT_EQ(log.OpenIn(dir.path(), "Fast_0_r"), kSuccess);
  // b becomes record 2 under key 3, which Flush writes before 9 because keys go out in ascending
  // order.
  log.Register(3, Add(log, {"b"}), 0, nullptr);
  ASSERT_EQ(log.Flush(), kSuccess);
  EXPECT_EQ(FileText(log.MainPath() + "_Relation"), " | 3 - [2] | 9 - [1]");
}

// A damaged relation that lists a folder twice on every level: walking each
// listing would double the work per level; each folder is walked once.
TEST(ScanLog, FolderListedRepeatedlyIsCountedOnce) {
  TempDir dir;
  ScanLog log;
  ASSERT_EQ(log.OpenIn(dir.path(), "Fast_0_c"), kSuccess);
  // Each level's child folder has unit 101 + level, the first number of the next level's key. So
  // the 40 keys form one chain with every child listed twice.
  constexpr uint32_t kLevels = 40;
  for (uint32_t level = 0; level < kLevels; ++level) {
    const FolderKey key = MakeFolderKey(100 + level, level);
    log.Register(key, Add(log, {"file"}), 0, nullptr);
    const uint32_t child = Add(log, {"dir", true, static_cast<int32_t>(101 + level)});
    log.Register(key, child, 0, nullptr);
    log.Register(key, child, 0, nullptr);
  }
  uint32_t count = 0;
  EXPECT_EQ(log.CountUnderKey(0, count), kSuccess);
  // The count is one file per level, 40, where following every listing would double the walk at
  // each of the 40 levels.
  EXPECT_EQ(count, kLevels);
}

// Two folders named as each other's parent: the chain ends with an error
// and keeps the ancestors found before the repeat.
TEST(ScanLog, FolderChainEndsAtACycle) {
  TempDir dir;
  ScanLog log;
  ASSERT_EQ(log.OpenIn(dir.path(), "Fast_0_c"), kSuccess);
  // Key (1, 0) is the smallest, which makes it the root, so neither (7, 1) nor (8, 1) is.
  log.Register(MakeFolderKey(1, 0), Add(log, {"root file"}), 0, nullptr);
  const uint32_t file = Add(log, {"f"});
  const uint32_t a = Add(log, {"A", true, 7});
  const uint32_t b = Add(log, {"B", true, 8});
  // f and B are filed under unit 7, which is folder A, and A is filed under unit 8, which is
  // folder B. So the parents run A, B, A.
  log.Register(MakeFolderKey(7, 1), file, 0, nullptr);
  log.Register(MakeFolderKey(8, 1), a, 7, "A");
  log.Register(MakeFolderKey(7, 1), b, 8, "B");
  FoundItemRecord start = EmptyRecord();
  start.recordIndex = static_cast<int32_t>(file);
  std::vector<FoundItemRecord> chain;
  // The repeat of A ends the walk with an error; A and B stay in the chain.
  EXPECT_EQ(log.FolderChain(start, chain), kErrorInvalidParameter);
  EXPECT_EQ(Names(chain), (std::vector<std::string>{"A", "B"}));
}

// Buffered records that could not be written are reported by the next
// flush rather than lost silently.
TEST(ScanLog, LostBufferWriteIsReportedByTheNextFlush) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node like /dev/full needs root";
  TempDir dir;
  // Scan logs are never opened through a link, so the full device is a node of its own.
  ASSERT_EQ(::mknod((dir / "Fast_0_full").c_str(), S_IFCHR | 0600, makedev(1, 7)), 0);
  ScanLog log;
  ASSERT_EQ(log.OpenIn(dir.path(), "Fast_0_full"), kSuccess);
  // The 201st record sends a block of 200 to the device, where the write fails and the error is
  // held for Flush.
  for (int i = 0; i < 201; ++i) Add(log, {"f"});
  EXPECT_EQ(log.Flush(), kErrorDiskFull);
  EXPECT_EQ(log.Flush(), kSuccess);  // reported once; nothing is pending
}

TEST(ScanLog, UnopenedLogFailsInsteadOfCrashing) {
  ScanLog log;
  // An unopened log still hands out record storage; filling it with 0xAB makes a record of
  // meaningless bytes.
  FoundItemRecord* r = log.AllocateRecord();
  ASSERT_NE(r, nullptr);
  std::memset(r, 0xAB, sizeof(*r));
  std::vector<FoundItemRecord> found;
  EXPECT_NE(log.Flush(), kSuccess);
  EXPECT_EQ(log.SearchLog("*.jpg", found), 0);
  // Register on an unopened log must simply return; only the calls that give a result are checked.
  log.Register(5, 1, 0, nullptr);
  EXPECT_NE(log.ListUnderKey(5, found), kSuccess);
}

}  // namespace
}  // namespace kestrova
