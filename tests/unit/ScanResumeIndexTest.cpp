/*
 * Tests `ScanResumeIndex`, which keeps in the working folder a "config" file holding an 8-byte
 * little-endian scan counter followed by fixed-size resume records. The tests check how records
 * are laid out on disk, how damaged or half-written files load, and when a lookup by volume or
 * image resumes a scan. When a lookup finds the medium changed, the record is dropped and its scan
 * folder deleted. `DeleteScan` is confined to the working folder, and a rewrite that is killed
 * midway still leaves a loadable file. Free space comes from the global `gFreeBytes` through an
 * injected query, so a test that depends on it sets the global before saving.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "app/ScanResumeIndex.h"
#include "core/ByteReader.h"
#include "platform/ImageDisks.h"
#include "unit/TestSupport.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using test::ReadWholeFile;
using test::TempDir;
using test::WriteWholeFile;

// Shared by every index a test opens, and it keeps its value from one test to the next; a change
// between a save and a lookup stands for a volume written in the meantime.
uint64_t gFreeBytes = 5000;
uint64_t FakeFreeBytes(int32_t, int64_t) { return gFreeBytes; }

constexpr std::array<int64_t, 5> kResume{11, 22, 33, 44, 55};

// A working folder with its index; free bytes come from gFreeBytes.
struct Workspace {
  TempDir temp;
  // Paths are built by concatenation onto this trailing slash, so expected folder names compare as
  // exact strings such as `w + "1/"`.
  std::string w = temp.path() + "/";

  ScanResumeIndex Open() const {
    ScanResumeIndex index(w);
    // Without this override, saves and lookups would ask the real file system for free space, and
    // the tests could not change it at will.
    index.SetFreeBytesQueryForTesting(&FakeFreeBytes);
    return index;
  }
  std::string Folder(const std::string& name) const {
    fs::create_directories(w + name);
    // Each scan folder gets a log file, so a folder is not empty and its deletion is a real
    // removal of contents.
    std::ofstream(w + name + "/Fast_1") << "log";
    return w + name + "/";
  }
  std::vector<uint8_t> Config() const { return ReadWholeFile(w + "config"); }
};

TEST(ScanResumeIndexTest, RecordLayoutOnDiskAndBack) {
  // The value is wider than 32 bits, so the check at offset 64 shows that the full 64-bit field is
  // stored.
  gFreeBytes = 0x1122334455;
  Workspace ws;
  const std::string folder = ws.Folder("7");
  {
    ScanResumeIndex index = ws.Open();
    // Seven calls raise the counter from 0 to 7, which the first 8 bytes of the file must then
    // hold.
    for (int i = 0; i < 7; ++i) index.BeginNewScan();
    index.SaveScan(3, 2, 2048, 409600, kResume, folder, "");
  }
  const std::vector<uint8_t> bytes = ws.Config();
  ASSERT_EQ(bytes.size(), 8 + kResumeRecordSize);
  const ByteReader file(bytes.data(), bytes.size());
  EXPECT_EQ(file.i64le(0), 7);
  const ByteReader r(bytes.data() + 8, kResumeRecordSize);
  // The second argument of `SaveScan` lands at offset 0 of the record; the first argument is not
  // checked here.
  EXPECT_EQ(r.i32le(0), 2);
  EXPECT_EQ(r.i64le(8), 2048);
  EXPECT_EQ(r.i64le(16), 409600);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(r.i64le(24 + 8 * i), kResume[i]);
  EXPECT_EQ(r.u64le(64), 0x1122334455u);
  EXPECT_EQ(r.u64le(72), 0u);
  EXPECT_EQ(r.u16le(80), 0u);  // no image
  // The folder path is stored as UTF-16 from offset 600, one unit per ASCII byte, and ends with a
  // zero unit.
  for (size_t i = 0; i < folder.size(); ++i) EXPECT_EQ(r.u16le(600 + 2 * i), uint8_t(folder[i])) << i;
  EXPECT_EQ(r.u16le(600 + 2 * folder.size()), 0u);

  // Reopening parses the bytes just checked, so the layout is shown to round-trip and not only to
  // be written.
  ScanResumeIndex again = ws.Open();
  ASSERT_EQ(again.Records().size(), 1u);
  EXPECT_EQ(again.Counter(), 7);
  EXPECT_EQ(again.Records()[0].scanFolder, folder);
  EXPECT_EQ(again.Records()[0].resume, kResume);
}

TEST(ScanResumeIndexTest, ImagePathsKeepNonAsciiTextAsUtf16) {
  Workspace ws;
  const std::string image = ws.temp / "disk é 😀.img";
  std::ofstream(image) << "x";
  const std::string folder = ws.Folder("1");
  ws.Open().SaveScan(0, -1, 0, 100, kResume, folder, image);

  const std::vector<uint8_t> bytes = ws.Config();
  ASSERT_EQ(bytes.size(), 8 + kResumeRecordSize);
  const ByteReader r(bytes.data() + 8, kResumeRecordSize);
  // This works because the temp path before "é" is ASCII, so its byte count equals its count of
  // UTF-16 units; "é" then sits at base and the emoji at base+2 and base+3.
  const size_t base = image.size() - std::string("é 😀.img").size();
  EXPECT_EQ(r.u16le(80 + 2 * (base + 0)), 0x00E9);  // é
  EXPECT_EQ(r.u16le(80 + 2 * (base + 2)), 0xD83D);  // 😀 as a surrogate pair
  EXPECT_EQ(r.u16le(80 + 2 * (base + 3)), 0xDE00);
  // Naming an image sets the field at 72 to a nonzero value, whereas volume-only records leave it
  // at 0.
  EXPECT_NE(r.u64le(72), 0u);

  ScanResumeIndex index = ws.Open();
  ScanResumeRecord found;
  ASSERT_TRUE(index.FindForImage(image, found));
  EXPECT_EQ(found.imagePath, image);
}

TEST(ScanResumeIndexTest, LoadsWhatAnInterruptedOrDamagedFileHolds) {
  std::vector<uint8_t> full;
  {
    Workspace ws;
    ScanResumeIndex index = ws.Open();
    index.BeginNewScan();
    index.SaveScan(0, 1, 63, 1000, kResume, ws.w + "1/", "");
    // A different start (63, then 2048) makes this a second medium, so the file ends up holding
    // two records.
    index.SaveScan(0, 1, 2048, 1000, kResume, ws.w + "1/", "");
    full = ws.Config();
    ASSERT_EQ(full.size(), 8 + 2 * kResumeRecordSize);
  }
  auto prefix = [&](size_t n) { return std::vector<uint8_t>(full.begin(), full.begin() + n); };
  std::vector<uint8_t> unterminated = full;
  // Overwrites the whole folder field of the first record (bytes 600 to 1120, that is 260 units)
  // with nonzero bytes, so no terminator is left; loading must still keep the record.
  std::fill(unterminated.begin() + 8 + 600, unterminated.begin() + 8 + 1120, 0x41);

  struct Case {
    const char* name;
    std::vector<uint8_t> config;  // empty: no "config"
    std::vector<uint8_t> temporary;
    int64_t counter;
    size_t records;
  };
  // For example, "trailing partial record" keeps one whole record plus 500 stray bytes; only the
  // whole record loads. "Only the temporary" loads both records from "config.tmp".
  const std::vector<Case> cases = {
      {"counter only", {9, 0, 0, 0, 0, 0, 0, 0}, {}, 9, 0},
      {"shorter than the counter", {9, 0, 0}, {}, 0, 0},
      {"trailing partial record", prefix(8 + kResumeRecordSize + 500), {}, 1, 1},
      {"only the temporary of a rewrite", {}, full, 1, 2},
      {"the index wins over a leftover temporary", prefix(8 + kResumeRecordSize), full, 1, 1},
      {"folder path without terminator", unterminated, {}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace ws;
    if (!c.config.empty()) WriteWholeFile(ws.w + "config", c.config);
    if (!c.temporary.empty()) WriteWholeFile(ws.w + "config.tmp", c.temporary);
    ScanResumeIndex index = ws.Open();
    EXPECT_EQ(index.Counter(), c.counter);
    EXPECT_EQ(index.Records().size(), c.records);
    // Whenever any file was present, loading leaves a "config" behind, including when only the
    // temporary survived.
    EXPECT_TRUE(fs::exists(ws.w + "config") || (c.config.empty() && c.temporary.empty()));
    index.BeginNewScan();
    // The next scan number is always one more than the loaded counter, so a counter of 0 from a
    // short file gives folder "1/".
    EXPECT_EQ(index.CurrentFolder(), ws.w + std::to_string(c.counter + 1) + "/");
  }
}

TEST(ScanResumeIndexTest, VolumeResumesOnlyWhileItsFreeSpaceIsUnchanged) {
  Workspace ws;
  gFreeBytes = 1'000'000;
  ScanResumeIndex index = ws.Open();
  index.BeginNewScan();
  const std::string folder = ws.Folder("1");
  index.SaveScan(0, 1, 2048, 8192, kResume, folder, "");

  ScanResumeRecord found;
  // The size differs (4096 against the stored 8192), so the record describes another partition and
  // does not match.
  EXPECT_FALSE(index.FindForVolume(1, 2048, 4096, 0, found));  // another partition
  EXPECT_FALSE(index.FindForImage("", found));                 // not an image
  ASSERT_TRUE(index.FindForVolume(1, 2048, 8192, 0, found));
  EXPECT_EQ(found.resume, kResume);
  EXPECT_TRUE(index.Resuming());
  // While resuming, `CurrentFolder` points at the saved scan's folder rather than at the folder
  // for the counter.
  EXPECT_EQ(index.CurrentFolder(), folder);

  // A one-byte change in free space is enough to count as a changed volume.
  gFreeBytes += 1;
  EXPECT_FALSE(index.FindForVolume(1, 2048, 8192, 0, found));
  EXPECT_FALSE(index.Resuming());
  // After the mismatch, the stale record and its folder are gone, and the current folder falls
  // back to the one for counter 1.
  EXPECT_EQ(index.CurrentFolder(), ws.w + "1/");
  EXPECT_TRUE(index.Records().empty());
  EXPECT_FALSE(fs::exists(folder));
}

TEST(ScanResumeIndexTest, APartOfAnImageTakenAsADiskNeverResumes) {
  // The disk number of an image holds only in the process that gave it; a
  // later one may give it to another image with a volume at the same place.
  Workspace ws;
  WriteWholeFile(ws.w + "disk.img", std::vector<uint8_t>(4096));
  // Disk numbers from `kFirstImageDisk` upward belong to attached images, and a record on such a
  // disk is dropped on lookup instead of resumed.
  const int disk = platform::AttachImageDisk(ws.w + "disk.img", 512);
  ASSERT_GE(disk, platform::kFirstImageDisk);
  ScanResumeIndex index = ws.Open();
  index.BeginNewScan();
  const std::string folder = ws.Folder("1");
  index.SaveScan(0, disk, 2048, 8192, kResume, folder, "");
  ScanResumeRecord found;
  EXPECT_FALSE(index.FindForVolume(disk, 2048, 8192, 0, found));
  EXPECT_TRUE(index.Records().empty());
  EXPECT_FALSE(fs::exists(folder));
}

TEST(ScanResumeIndexTest, SavingAgainUpdatesTheRecordOfThatMedium) {
  Workspace ws;
  gFreeBytes = 77;
  const std::string image = ws.temp / "card.img";
  std::ofstream(image) << "x";
  ScanResumeIndex index = ws.Open();
  index.SaveScan(0, 1, 2048, 8192, kResume, ws.Folder("1"), "");
  // Same disk, start and size as the previous save, so the record is updated in place rather than
  // appended.
  index.SaveScan(0, 1, 2048, 8192, {1, 2, 3, 4, 5}, ws.Folder("1"), "");
  // An image saved with the same numbers is a medium of its own.
  index.SaveScan(0, 1, 2048, 8192, kResume, ws.Folder("2"), image);
  index.SaveScan(0, 1, 2048, 8192, {6, 7, 8, 9, 10}, ws.Folder("2"), image);

  ScanResumeIndex again = ws.Open();
  ASSERT_EQ(again.Records().size(), 2u);
  // Records keep their first-save order, and each holds its latest resume values.
  EXPECT_EQ(again.Records()[0].resume, (std::array<int64_t, 5>{1, 2, 3, 4, 5}));
  EXPECT_EQ(again.Records()[1].resume, (std::array<int64_t, 5>{6, 7, 8, 9, 10}));
  ScanResumeRecord found;
  ASSERT_TRUE(again.FindForVolume(1, 2048, 8192, 0, found));
  EXPECT_EQ(found.scanFolder, ws.w + "1/");
}

TEST(ScanResumeIndexTest, ImageResumesOnlyWhileItsWriteTimeIsUnchanged) {
  Workspace ws;
  const std::string image = ws.temp / "disk.img";
  std::ofstream(image) << "x";
  const std::string folder = ws.Folder("1");
  ScanResumeIndex index = ws.Open();
  index.SaveScan(0, 0, 0, 1, kResume, folder, image);

  ScanResumeRecord found;
  // An exact-string comparison means a case difference misses without deleting anything; the
  // folder is only removed when the named image itself has changed.
  EXPECT_FALSE(index.FindForImage(ws.temp / "DISK.img", found));  // paths compare exactly
  EXPECT_TRUE(fs::exists(folder));
  ASSERT_TRUE(index.FindForImage(image, found));

  // A one-microsecond bump in write time is detected, so write times are compared at at least that
  // precision.
  fs::last_write_time(image, fs::last_write_time(image) + std::chrono::microseconds(1));
  EXPECT_FALSE(index.FindForImage(image, found));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(index.Records().empty());
}

TEST(ScanResumeIndexTest, ScanThatSeesItsVolumeChangeKeepsItsOwnLogs) {
  Workspace ws;
  gFreeBytes = 100;
  ScanResumeIndex index = ws.Open();
  const std::string folder = ws.Folder("1");
  index.SaveScan(0, 1, 2048, 8192, kResume, folder, "");
  // A save that finds free space changed refreshes the stored value instead of treating the scan
  // as stale, so its own logs stay.
  gFreeBytes = 90;  // the mounted volume was written during the scan
  index.SaveScan(0, 1, 2048, 8192, {1, 2, 3, 4, 5}, folder, "");

  EXPECT_TRUE(fs::exists(folder + "Fast_1"));
  ASSERT_EQ(index.Records().size(), 1u);
  EXPECT_EQ(index.Records()[0].freeBytes, 90u);
  EXPECT_EQ(index.Records()[0].resume, (std::array<int64_t, 5>{1, 2, 3, 4, 5}));
}

TEST(ScanResumeIndexTest, PathsThatCannotBeStoredWholeAreNotSaved) {
  Workspace ws;
  const std::string longImage = ws.temp / (std::string(250, 'i') + ".img");
  std::ofstream(longImage) << "x";
  // 259 characters, the most that fit when the terminator needs the 260th of the field's 260
  // units.
  const std::string fits = ws.w + std::string(259 - ws.w.size() - 1, 'f') + "/";
  ASSERT_EQ(fits.size(), 259u);

  ScanResumeIndex index = ws.Open();
  // The added "x/" makes 261 units, over the limit, so this record is not saved.
  index.SaveScan(0, 1, 0, 10, kResume, fits + "x/", "");         // 261 units
  index.SaveScan(0, 1, 0, 10, kResume, ws.w + "1/", longImage);  // image path too long
  // Bytes 0xFF 0xFE are invalid UTF-8 and cannot be converted to UTF-16, so the save is skipped.
  index.SaveScan(0, 1, 0, 10, kResume, ws.w + "\xff\xfe/", "");  // not UTF-8
  EXPECT_TRUE(index.Records().empty());
  index.SaveScan(0, 1, 0, 10, kResume, fits, "");
  ScanResumeIndex again = ws.Open();
  ASSERT_EQ(again.Records().size(), 1u);
  EXPECT_EQ(again.Records()[0].scanFolder, fits);
}

TEST(ScanResumeIndexTest, DeleteScanRemovesOnlyFoldersInsideTheWorkingFolder) {
  TempDir outside;
  std::ofstream(outside / "precious") << "keep";
  struct Case {
    const char* name;
    std::string folder;  // relative to W unless absolute
    Result result;
  };
  // Every case drops the record whatever the result; only a folder inside the working folder is
  // removed, and "link/" succeeds while the files the link points to survive.
  const std::vector<Case> cases = {
      {"root", "/", kErrorAccessDenied},
      {"outside folder", outside.path() + "/", kErrorAccessDenied},
      {"climbing out of W", "../" + fs::path(outside.path()).filename().string() + "/", kErrorAccessDenied},
      {"link to a folder outside", "link/", kSuccess},
      {"the working folder itself", ".", kErrorAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace ws;
    fs::create_symlink(outside.path(), ws.w + "link");
    const std::string folder = c.folder.front() == '/' ? c.folder : ws.w + c.folder;
    // A planted index names the folder; a lookup that finds the medium changed deletes it.
    {
      ScanResumeIndex writer = ws.Open();
      gFreeBytes = 1;
      // Saving to any folder path plants a record that names it, even a path outside the working
      // folder.
      writer.SaveScan(0, 1, 0, 10, kResume, folder, "");
    }
    ScanResumeIndex index = ws.Open();
    ASSERT_EQ(index.Records().size(), 1u);
    EXPECT_EQ(index.DeleteScan(folder), c.result);
    EXPECT_TRUE(index.Records().empty());
    EXPECT_TRUE(fs::exists(outside / "precious"));
    EXPECT_TRUE(fs::exists(ws.w));
  }

  // A record whose folder lies outside never resumes, and its folder is left alone.
  Workspace ws;
  gFreeBytes = 1;
  // The record points outside the working folder, and the lookup below must discard it without
  // touching that folder.
  ws.Open().SaveScan(0, 1, 0, 10, kResume, outside.path() + "/", "");
  ScanResumeIndex index = ws.Open();
  ScanResumeRecord found;
  EXPECT_FALSE(index.FindForVolume(1, 0, 10, 0, found));
  EXPECT_TRUE(index.Records().empty());
  EXPECT_TRUE(fs::exists(outside / "precious"));
}

TEST(ScanResumeIndexTest, DeleteScanMatchesTheRecordWithoutRegardToCase) {
  Workspace ws;
  gFreeBytes = 1;
  ScanResumeIndex index = ws.Open();
  index.SaveScan(0, 1, 0, 10, kResume, ws.Folder("Scan"), "");
  // The record matches "Scan/" although the case differs, but the folder on disk is looked up by
  // exact name and survives.
  EXPECT_EQ(index.DeleteScan(ws.w + "SCAN/"), kSuccess);
  EXPECT_TRUE(index.Records().empty());
  EXPECT_TRUE(fs::exists(ws.w + "Scan"));  // the file system itself tells the names apart
  // With no record left, `DeleteScan` still succeeds and removes the folder that is named exactly.
  EXPECT_EQ(index.DeleteScan(ws.w + "Scan/"), kSuccess);
  EXPECT_FALSE(fs::exists(ws.w + "Scan"));
}

TEST(ScanResumeIndexTest, NewScanTakesTheNextNumberAndClearsItsStaleFolder) {
  Workspace ws;
  gFreeBytes = 1;
  ScanResumeIndex index = ws.Open();
  index.SaveScan(0, 1, 0, 10, kResume, ws.Folder("1"), "");  // stale scan already using number 1
  // The counter goes from 0 to 1, collides with the stale record's folder "1", and clears both the
  // record and the folder.
  index.BeginNewScan();
  EXPECT_EQ(index.Counter(), 1);
  EXPECT_TRUE(index.Records().empty());
  EXPECT_FALSE(fs::exists(ws.w + "1"));
  // Releasing the number undoes the increment, so the current folder goes back to "0/".
  index.ReleaseScanNumber();
  EXPECT_EQ(index.CurrentFolder(), ws.w + "0/");
}

TEST(ScanResumeIndexTest, FindFileWithPrefixSkipsHiddenNames) {
  TempDir dir;
  // The hidden name starts with a dot and would otherwise match "Fast_"; "Pro_Fat_" does not match
  // the "Pro_Ntfs_" prefix.
  for (const char* name : {".Fast_hidden", "Pro_Fat_9_2024", "Fast_9_2024"}) std::ofstream(dir / name) << "";
  struct Case {
    const char* prefix;
    std::string folder;
    Result result;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"Fast_", dir.path(), kSuccess, "Fast_9_2024"},
      {"Pro_Ntfs_", dir.path(), kSuccess, ""},
      {"Fast_", dir / "missing", kErrorFileNotFound, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix + (" in " + c.folder));
    // Preset so the test can show that every outcome overwrites it, with an empty name on no match
    // or a missing folder.
    std::string name = "old";
    EXPECT_EQ(ScanResumeIndex::FindFileWithPrefix(c.prefix, name, c.folder), c.result);
    EXPECT_EQ(name, c.name);
  }
}

// A process killed at any instant of a rewrite leaves an index that loads
// with either the content before or after that rewrite.
TEST(ScanResumeIndexTest, RewriteSurvivesAKillAtAnyInstant) {
  Workspace ws;
  gFreeBytes = 4096;
  {
    ScanResumeIndex index = ws.Open();
    index.BeginNewScan();
    index.SaveScan(0, 1, 2048, 1000, {1, 1, 1, 1, 1}, ws.w + "1/", "");
  }
  // A fixed seed makes the kill delays the same on every run.
  std::mt19937 random(20240607);
  const int rounds = 40;
  for (int round = 0; round < rounds; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child never returns: it rewrites the index until it is killed, so each kill lands at
    // some point in a save.
    if (child == 0) {
      // Every saved state holds one record whose values all equal the counter.
      ScanResumeIndex index = ws.Open();
      for (;;) {
        index.BeginNewScan();
        const int64_t c = index.Counter();
        index.SaveScan(0, 1, 2048, 1000, {c, c, c, c, c}, ws.w + "1/", "");
      }
    }
    // The last round waits 300 ms, which gives the children time to complete rewrites before the
    // counter check below.
    const int micros = round == rounds - 1 ? 300'000 : static_cast<int>(random() % 20'000);
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);

    SCOPED_TRACE("round " + std::to_string(round));
    // Whatever instant the kill hit, "config" holds exactly one whole record and never a torn or
    // doubled one.
    EXPECT_EQ(ws.Config().size(), 8 + kResumeRecordSize);
    ScanResumeIndex index = ws.Open();
    ASSERT_EQ(index.Records().size(), 1u);
    const int64_t c = index.Counter();
    // Values equal to the loaded counter show that counter and record came from the same completed
    // save.
    EXPECT_EQ(index.Records()[0].resume, (std::array<int64_t, 5>{c, c, c, c, c}));
  }
  EXPECT_GT(ws.Open().Counter(), 1);  // the children did get rewrites through
}

}  // namespace
}  // namespace kestrova
