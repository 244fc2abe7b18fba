// Copying a medium into an image: byte-exact copies, the stop at a read
// error, reading past bad sectors with a map of what was lost, progress and
// cancellation, and the checks on the destination.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/BlockDevices.h"
#include "platform/ImageFiles.h"
#include "sources/BlockDevice.h"
#include "sources/ImageCopyJob.h"
#include "sources/ImageDestination.h"
#include "unit/TestSupport.h"

namespace kestrova {
namespace {

// Every size below counts in these sectors; a 64 KiB piece of the copy is 128 of them.
constexpr uint32_t kSector = 512;

// Fills the sectors from a fixed linear congruential sequence, so every run sees the same bytes;
// OR-ing in 1 makes each byte odd and so never zero.
std::vector<uint8_t> Pattern(size_t sectors) {
  std::vector<uint8_t> bytes(sectors * kSector);
  uint32_t x = 12345;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>((x >> 16) | 1);  // never 0, so zeroed sectors stand out
  }
  return bytes;
}

// Keeps the job after the copy so tests can read the counters and bad ranges it filled in, beside
// the result and the image bytes.
struct CopyResult {
  Result result;
  std::vector<uint8_t> image;
  ImageCopyJob job;
};

// Copies sectors [first, first + count) of `device` into a fresh image file.
CopyResult Copy(MemoryBlockDevice& device, int64_t first, int64_t count, bool skipBad,
                ImageProgressCallback progress = nullptr, void* user = nullptr) {
  // The scratch folder is removed when this returns, so the image is read into memory before then.
  test::TempDir dir;
  platform::FileHandle image;
  // No overwrite is asked for; the folder is new, so the file cannot exist yet.
  EXPECT_EQ(platform::CreateImageFile(dir / "out.img", false, image), kSuccess);
  CopyResult out;
  out.job.firstSector = first;
  out.job.sectorCount = count;
  out.job.skipBadSectors = skipBad;
  out.job.progress = progress;
  // user is handed through to the progress callback, which is how Record finds its ProgressLog.
  out.result = CopySectorsToImage(out.job, device, image, user);
  // Closed before reading back, so the bytes read are the ones the handle wrote.
  image.Close();
  out.image = test::ReadWholeFile(dir / "out.img");
  return out;
}

TEST(ImageCopyJobTest, SkipBadWritesZerosForUnreadableSectorsAndMapsThem) {
  // 300 sectors make pieces of 128, 128 and 44 sectors; the cases put failures inside a piece, on
  // piece edges and at both ends of the medium.
  const size_t kSectors = 300;  // two full 64 KiB pieces and a short one
  const auto source = Pattern(kSectors);
  struct Case {
    const char* name;
    std::vector<uint64_t> bad;
    int64_t first;
    std::vector<BadRange> ranges;
  };
  const std::vector<Case> cases = {
      {"inside a piece", {130, 131, 132, 133}, 0, {{130, 4}}},
      {"first sector of a piece", {128}, 0, {{128, 1}}},
      {"first sector of the medium", {0}, 0, {{0, 1}}},
      {"last sector of the medium", {299}, 0, {{299, 1}}},
      {"across two pieces, in one range", {127, 128}, 0, {{127, 2}}},
      {"two ranges, copy starting at sector 10", {20, 22, 23}, 10, {{20, 1}, {22, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryBlockDevice device(source);
    for (const uint64_t s : c.bad) device.FailSector(s);
    // Each copy runs to the end of the medium: 300 - 10 = 290 sectors in the last case.
    const int64_t count = static_cast<int64_t>(kSectors) - c.first;
    const CopyResult r = Copy(device, c.first, count, true);
    ASSERT_EQ(r.result, kSuccess);
    // Ranges are in source sectors: with first = 10, source sector 20 is image sector 10, yet the
    // map says 20. Sectors 127 and 128 lie in different pieces but still join into one range.
    EXPECT_EQ(r.job.badRanges, c.ranges);
    // Bad sectors count as copied, because a zeroed sector takes their place in the image.
    EXPECT_EQ(r.job.sectorsCopied, count);
    ASSERT_EQ(r.image.size(), static_cast<size_t>(count) * kSector);
    for (int64_t s = 0; s < count; ++s) {
      // Image sector s holds source sector s + first.
      const uint64_t onSource = static_cast<uint64_t>(s + c.first);
      const bool bad = std::find(c.bad.begin(), c.bad.end(), onSource) != c.bad.end();
      const auto* got = r.image.data() + s * kSector;
      // Pattern bytes are never zero, so an all-zero sector can only be one that stands in for a
      // bad one.
      const std::vector<uint8_t> want = bad ? std::vector<uint8_t>(kSector, 0)
                                            : std::vector<uint8_t>(source.begin() + onSource * kSector,
                                                                   source.begin() + (onSource + 1) * kSector);
      ASSERT_EQ(std::vector<uint8_t>(got, got + kSector), want) << "image sector " << s;
    }
  }
}

// The data lines, those not starting with '#', must be the ranges as source first sector and
// count; the header must name the source and the 2048-sector offset between source and image.
TEST(ImageCopyJobTest, BadMapListsEveryRangeInSourceSectors) {
  ImageCopyJob job;
  job.firstSector = 2048;
  job.sectorCount = 10000;
  job.badRanges = {{3000, 8}, {5000, 1}};
  const std::string text = BadMapText(job, "/dev/sdb");
  std::vector<std::string> data;
  size_t begin = 0;
  // Splits the text at newlines and keeps the lines that are neither blank nor '#' comments.
  while (begin < text.size()) {
    const size_t end = text.find('\n', begin);
    const std::string line = text.substr(begin, end - begin);
    if (!line.empty() && line[0] != '#') data.push_back(line);
    begin = end + 1;
  }
  EXPECT_EQ(data, (std::vector<std::string>{"3000 8", "5000 1"}));
  EXPECT_NE(text.find("/dev/sdb"), std::string::npos);
  EXPECT_NE(text.find("image sector = source sector - 2048"), std::string::npos);
}

TEST(ImageCopyJobTest, WithoutSkipBadAReadErrorStopsAndKeepsThePiecesBeforeIt) {
  MemoryBlockDevice device(Pattern(300));
  // Sector 130 lies in the second piece (sectors 128 to 255), so only the first 128 sectors reach
  // the image.
  device.FailSector(130);
  const CopyResult r = Copy(device, 0, 300, false);
  EXPECT_EQ(r.result, kErrorReadFault);
  EXPECT_TRUE(r.job.badRanges.empty());
  // The first 64 KiB piece, nothing of the failing one.
  ASSERT_EQ(r.image.size(), 128u * kSector);
  EXPECT_TRUE(std::equal(r.image.begin(), r.image.end(), device.bytes().begin()));
}

TEST(ImageCopyJobTest, AMediumThatEndsEarlyIsAnErrorEvenWithSkipBad) {
  MemoryBlockDevice device(Pattern(300));
  // Reads past sector 200 return no bytes; skipBad does not treat that as a bad sector, so the
  // copy fails and nothing is mapped.
  device.SetZeroReadAfterBytes(200 * kSector);  // a card pulled out halfway
  const CopyResult r = Copy(device, 0, 300, true);
  EXPECT_EQ(r.result, kErrorReadFault);
  EXPECT_TRUE(r.job.badRanges.empty());
}

// Collects what each progress call saw; stopAfter is the 1-based call that answers stop, and -1
// never matches.
struct ProgressLog {
  std::vector<int32_t> percents;
  std::vector<int32_t> remaining;
  uint64_t lastCopied = 0;
  uint64_t total = 0;
  int stopAfter = -1;
};

int32_t Record(void* user, int32_t percent, uint64_t copied, uint64_t total, int32_t remaining) {
  auto* log = static_cast<ProgressLog*>(user);
  log->percents.push_back(percent);
  log->remaining.push_back(remaining);
  log->lastCopied = copied;
  log->total = total;
  // Answers STOP_BY_USER only on the call whose count equals stopAfter; 0 lets the copy go on.
  return static_cast<int>(log->percents.size()) == log->stopAfter ? STOP_BY_USER : 0;
}

// Shared with FakeClock; a test resets it to 0 before a copy so the first reading is 1000.
uint64_t g_fakeNow = 0;
uint64_t FakeClock() { return g_fakeNow += 1000; }  // one second per look

TEST(ImageCopyJobTest, ReportsEveryPieceAndEstimatesOnlyAfterFiveSeconds) {
  // 2048 sectors at 128 per piece give 16 pieces, so 16 reads and 16 reports.
  MemoryBlockDevice device(Pattern(2048));  // 1 MiB: 16 pieces
  ProgressLog log;
  g_fakeNow = 0;
  test::TempDir dir;
  platform::FileHandle image;
  ASSERT_EQ(platform::CreateImageFile(dir / "out.img", false, image), kSuccess);
  ImageCopyJob job;
  job.sectorCount = 2048;
  job.progress = &Record;
  job.tickCount = &FakeClock;
  ASSERT_EQ(CopySectorsToImage(job, device, image, &log), kSuccess);
  EXPECT_EQ(device.readCalls(), 16u);
  ASSERT_EQ(log.percents.size(), 16u);
  // The first report comes after 1 of 16 pieces: 100 / 16 = 6.25, shown as 6.
  EXPECT_EQ(log.percents.front(), 6);
  EXPECT_EQ(log.percents.back(), 100);
  EXPECT_EQ(log.lastCopied, 2048u);
  EXPECT_EQ(log.total, 2048u);
  // Clock reads 1 s at the start and one more second per piece: the first
  // estimate comes at the 5th piece (5 s after the start, 320 KiB done,
  // 64 KiB/s, 704 KiB to go).
  EXPECT_EQ(log.remaining[3], -1);
  // Index 4 is the fifth report: 704 KiB at 64 KiB/s gives 11 seconds.
  EXPECT_EQ(log.remaining[4], 11);
  EXPECT_EQ(log.remaining[8], 11);  // kept until the next estimate 5 s later
}

TEST(ImageCopyJobTest, ACallbackThatAnswersStopEndsTheCopyAfterWritingWhatWasRead) {
  MemoryBlockDevice device(Pattern(2048));
  ProgressLog log;
  // The third report answers stop; the three pieces read by then are already written, 3 x 65536
  // bytes.
  log.stopAfter = 3;
  const CopyResult r = Copy(device, 0, 2048, false, &Record, &log);
  EXPECT_EQ(r.result, STOP_BY_USER);
  ASSERT_EQ(r.image.size(), 3u * 65536);
  EXPECT_TRUE(std::equal(r.image.begin(), r.image.end(), device.bytes().begin()));
}

TEST(ImageCopyJobTest, CopiesAFileRangeIntoANewImageAndNeverReplacesAFileUnasked) {
  test::TempDir dir;
  const auto source = Pattern(100);
  test::WriteWholeFile(dir / "source.img", source);
  const std::vector<uint8_t> existing(200 * kSector, 0xEE);
  test::WriteWholeFile(dir / "out.img", existing);

  ImageCopyJob job;
  // out.img exists and overwriteExisting is off, so the copy is refused and its 200 sectors of
  // 0xEE stay as they were.
  EXPECT_EQ(CopyPathToImage(job, dir / "source.img", 10, 20, dir / "out.img", nullptr), kErrorFileExists);
  EXPECT_EQ(test::ReadWholeFile(dir / "out.img"), existing);

  // Replacing on request leaves exactly the copied sectors, not the old tail.
  job.overwriteExisting = true;
  // Source sectors 10 to 29 only; the old file was 200 sectors long, so any tail left behind would
  // show as extra 0xEE bytes.
  ASSERT_EQ(CopyPathToImage(job, dir / "source.img", 10, 20, dir / "out.img", nullptr), kSuccess);
  EXPECT_EQ(test::ReadWholeFile(dir / "out.img"),
            std::vector<uint8_t>(source.begin() + 10 * kSector, source.begin() + 30 * kSector));

  // Count 0 copies everything; runs beyond the end are refused before a file is made.
  ImageCopyJob whole;
  ASSERT_EQ(CopyPathToImage(whole, dir / "source.img", 0, 0, dir / "whole.img", nullptr), kSuccess);
  EXPECT_EQ(test::ReadWholeFile(dir / "whole.img"), source);
  ImageCopyJob beyond;
  // 90 + 11 = 101 sectors runs past the 100-sector source.
  EXPECT_EQ(CopyPathToImage(beyond, dir / "source.img", 90, 11, dir / "beyond.img", nullptr),
            kErrorInvalidParameter);
  EXPECT_FALSE(std::filesystem::exists(dir / "beyond.img"));
}

TEST(ImageCopyJobTest, SkipBadWritesAMapBesideTheImage) {
  test::TempDir dir;
  test::WriteWholeFile(dir / "source.img", Pattern(64));
  ImageCopyJob job;
  job.skipBadSectors = true;
  // With skipBadSectors a map is written beside the image even when nothing was bad; BadMapPathFor
  // gives its path.
  ASSERT_EQ(CopyPathToImage(job, dir / "source.img", 0, 0, dir / "out.img", nullptr), kSuccess);
  const auto map = test::ReadWholeFile(BadMapPathFor(dir / "out.img"));
  const std::string text(map.begin(), map.end());
  EXPECT_NE(text.find("0 unreadable in 0 ranges"), std::string::npos);
  // A map that is there already stops the copy before anything is written.
  ImageCopyJob again;
  again.skipBadSectors = true;
  // This first copy to second.img leaves its map behind; removing only the image makes the next
  // copy meet that map.
  EXPECT_EQ(CopyPathToImage(again, dir / "source.img", 0, 0, dir / "second.img", nullptr), kSuccess);
  std::filesystem::remove(dir / "second.img");
  EXPECT_EQ(CopyPathToImage(again, dir / "source.img", 0, 0, dir / "second.img", nullptr), kErrorFileExists);
  EXPECT_FALSE(std::filesystem::exists(dir / "second.img"));
}

TEST(ImageCopyJobTest, ReplacingAnImageNeverTruncatesAnythingButARegularFile) {
  test::TempDir dir;
  std::filesystem::create_symlink(dir / "target", dir / "link.img");
  test::WriteWholeFile(dir / "target", {1, 2, 3});
  platform::FileHandle h;
  // Even when asked to replace, CreateImageFile refuses a device node, a symlink and a folder, and
  // leaves the link's target untouched.
  EXPECT_EQ(platform::CreateImageFile("/dev/null", true, h), kErrorAccessDenied);
  EXPECT_EQ(platform::CreateImageFile(dir / "link.img", true, h), kErrorAccessDenied);
  EXPECT_EQ(test::ReadWholeFile(dir / "target"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(platform::CreateImageFile(dir.path(), true, h), kErrorAccessDenied);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
}

TEST(ImageDestinationTest, ChecksInOrderAtTheirBoundaries) {
  constexpr int64_t GiB = int64_t{1} << 30;
  struct Case {
    const char* name;
    bool partition;
    int64_t size;
    const char* fileSystem;
    uint64_t device;
    int64_t freeBytes;  // -1: the volume does not say
    const char* key;
  };
  // Cases follow the order of the checks: the same-volume check on a partition wins over the FAT
  // limits, FAT32 takes up to 4 GiB - 1, FAT up to exactly 2 GiB, exFAT has no such limit, and
  // free space must exceed the image size; an empty key means no objection.
  const Case cases[] = {
      {"8 GiB partition to NTFS with 10 GiB free", true, 8 * GiB, "NTFS", 2, 10 * GiB, ""},
      {"onto the partition being copied", true, 1024, "NTFS", 1, 10 * GiB, "MSG0218"},
      {"same volume is checked before the FAT limit", true, 8 * GiB, "FAT32", 1, 10 * GiB, "MSG0218"},
      {"a whole disk has no same-volume check", false, 1024, "NTFS", 1, 10 * GiB, ""},
      {"8 GiB to FAT32", true, 8 * GiB, "FAT32", 2, 10 * GiB, "MSG0220"},
      {"exactly 4 GiB to FAT32: one byte over its largest file", true, 4 * GiB, "FAT32", 2, 10 * GiB,
       "MSG0220"},
      {"4 GiB - 1 to FAT32", true, 4 * GiB - 1, "FAT32", 2, 10 * GiB, ""},
      {"3 GiB to FAT16", true, 3 * GiB, "FAT", 2, 10 * GiB, "MSG0219"},
      {"2 GiB + 1 to FAT", false, 2 * GiB + 1, "FAT", 2, 10 * GiB, "MSG0219"},
      {"exactly 2 GiB to FAT", false, 2 * GiB, "FAT", 2, 10 * GiB, ""},
      {"3 GiB to exFAT, which stores large files", true, 3 * GiB, "exFAT", 2, 10 * GiB, ""},
      {"free space exactly the image size", true, 5 * GiB, "ext4", 2, 5 * GiB, "MSG0221"},
      {"one byte more free than the image", true, 5 * GiB, "ext4", 2, 5 * GiB + 1, ""},
      {"free space unknown", true, 5 * GiB, "ext4", 2, -1, ""},
  };
  for (const auto& c : cases) {
    // The middle value 1 is what the same-volume cases match with a destination device of 1.
    ImageSourceInfo source{c.partition, 1, c.size};
    platform::PathVolume destination;
    destination.device = c.device;
    destination.fileSystem = c.fileSystem;
    destination.freeKnown = c.freeBytes >= 0;
    // -1 becomes freeKnown false with freeBytes 0, and that case expects no objection.
    destination.freeBytes = static_cast<uint64_t>(std::max<int64_t>(c.freeBytes, 0));
    EXPECT_EQ(CheckImageDestination(source, destination), c.key) << c.name;
  }
}

TEST(ImageDestinationTest, AnImageOfAVolumeHoldsAllItsSectorsNotOnlyItsFileSystem) {
  test::TempDir sys;
  std::filesystem::create_directories(sys / "block/sda/queue");
  // A fake sysfs tree in which disk sda has 4096-byte logical sectors.
  test::WriteWholeFile(sys / "block/sda/queue/logical_block_size", {'4', '0', '9', '6', '\n'});
  platform::SetSysRootForTesting(sys.path());
  VolumeEntry volume;
  volume.diskNumber = 0;
  volume.sectorCount = 1000;
  volume.totalBytes = 3000000;  // what statvfs said, less than the partition
  // 1000 sectors x 4096 = 4096000, from the sector count and block size rather than from
  // totalBytes.
  EXPECT_EQ(ImageBytesOf(volume), 4096000);
  volume.diskNumber = 1;  // no such disk: 512-byte sectors
  // Disk 1 has no entry under the fake root, so 512 bytes per sector: 512000.
  EXPECT_EQ(ImageBytesOf(volume), 512000);
  // Restores the real root so later tests read the live system.
  platform::SetSysRootForTesting("/sys");
}

TEST(ImageDestinationTest, AsksTheVolumeOfTheDestinationFolder) {
  test::TempDir dir;
  EXPECT_EQ(CheckImageDestinationPath("", 4096, dir / "new.img"), "");
  // 2^62 bytes cannot fit on the folder's volume, so the no-room key comes back, while 4096 bytes
  // gives an empty answer.
  EXPECT_EQ(CheckImageDestinationPath("", int64_t{1} << 62, dir / "new.img"), kMsgImageNoRoom);
}

}  // namespace
}  // namespace kestrova
