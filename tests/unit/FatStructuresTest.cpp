// The FAT pieces shared by the FAT engines: directory entries, times, long
// names, geometry and the next-cluster rule, on small hand-made bytes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>

#include "core/ByteReader.h"
#include "engines/fat/FatCache.h"
#include "engines/fat/FatGeometry.h"
#include "engines/fat/LongNameAssembler.h"
#include "engines/fat/QuickScanProgress.h"
#include "engines/fatformat/FatDirEntry.h"
#include "engines/fatformat/FatTime.h"
#include "sources/SectorSource.h"
#include "unit/FatTestImage.h"

namespace kestrova::fat {
namespace {

using test::FatTestImage;

// FILETIME of a Unix time.
constexpr uint64_t FileTimeOfUnix(int64_t seconds) {
  // Scales seconds to 100-nanosecond ticks and adds the ticks between the FILETIME epoch of 1601
  // and the Unix epoch of 1970. For example, 1700000000 seconds becomes 17000000000000000 +
  // 116444736000000000.
  return static_cast<uint64_t>(seconds) * 10000000ULL + 116444736000000000ULL;
}

TEST(FatTime, DecodesTheThreeTimesOfAnEntry) {
  std::array<uint8_t, 32> e{};
  // Offsets 14 and 16 hold the creation time and date, 18 holds the access date, and 22 and 24
  // hold the write time and date. The access field has no time part.
  PutU16le(&e[14], FatTestImage::kTime);
  PutU16le(&e[16], FatTestImage::kDate);
  PutU16le(&e[18], FatTestImage::kDate);
  PutU16le(&e[22], FatTestImage::kTime);
  PutU16le(&e[24], FatTestImage::kDate);
  e[13] = 157;  // 1.57 s: one more second, then 50 ms (whole tens of ms)
  const EntryTimes t = DecodeEntryTimes(ByteReader(e.data(), e.size()), 0);
  // kDate and kTime decode to Unix second 1700000000. The time field counts seconds in 2-second
  // steps, so its stored 10 means 20 s.
  EXPECT_EQ(t.write, FileTimeOfUnix(1700000000));
  EXPECT_EQ(t.creation, FileTimeOfUnix(1700000001) + 50 * 10000);
  // The access field carries only a date, so it decodes to midnight: 22 h 13 min 20 s before the
  // write time.
  EXPECT_EQ(t.access, FileTimeOfUnix(1700000000 - (22 * 3600 + 13 * 60 + 20)));
}

TEST(FatTime, FieldsOutOfRangeGiveZero) {
  struct Case {
    uint16_t date;
    uint16_t time;
  };
  // Each case breaks exactly one field. CalendarToFileTime must return 0 for it rather than some
  // shifted moment.
  for (const Case c : {Case{0, 0},                                // month 0, day 0
                       Case{(10 << 9) | (2 << 5) | 30, 0},        // 30 February
                       Case{(10 << 9) | (13 << 5) | 1, 0},        // month 13
                       Case{(10 << 9) | (1 << 5) | 1, 24 << 11},  // hour 24
                       Case{(10 << 9) | (1 << 5) | 1, 30}}) {     // second 60
    EXPECT_EQ(CalendarToFileTime(DecodeFatDateTime(c.date, c.time)), 0u) << c.date << " " << c.time;
  }
  // Year field 20 is 2000, a leap year because it is divisible by 400. So 29 February passes and
  // maps to midnight, Unix second 951782400.
  EXPECT_EQ(CalendarToFileTime(DecodeFatDateTime((20 << 9) | (2 << 5) | 29, 0)), FileTimeOfUnix(951782400))
      << "29 February 2000";
}

// A live file entry that passes, and one change at a time that must fail
// (or pass) the plausibility test.
TEST(FatDirEntry, PlausibilityTable) {
  struct Case {
    const char* name;
    std::function<void(uint8_t*)> mutate;
    bool plausible;
  };
  // The base entry is README.TXT with the archive attribute 0x20, first cluster 5 and 100 bytes.
  // Offset 11 is the attribute, 24 the write date, 26 the low cluster word and 28 the size. In the
  // long-name cases 0x52 is the last-part flag 0x40 plus part 18, and 0x53 is part 19. Live
  // entries dated 1985 or 2051 fail, while the same entries marked deleted pass.
  const Case cases[] = {
      {"live file", [](uint8_t*) {}, true},
      {"lower-case name", [](uint8_t* e) { e[1] = 'e'; }, false},
      {"dot inside the name", [](uint8_t* e) { e[3] = '.'; }, false},
      {"control byte in the name", [](uint8_t* e) { e[9] = 0x01; }, false},
      {"high byte in the name", [](uint8_t* e) { e[2] = 0x81; }, true},
      {"lower case after a deletion mark is still refused", [](uint8_t* e) { e[0] = 0xE5, e[1] = 'a'; },
       false},
      {"empty file that owns a cluster", [](uint8_t* e) { PutU32le(e + 28, 0); }, false},
      {"empty file without a cluster", [](uint8_t* e) { PutU32le(e + 28, 0), PutU16le(e + 26, 0); }, true},
      {"no archive bit", [](uint8_t* e) { e[11] = 0x01; }, false},
      {"label bit on a file", [](uint8_t* e) { e[11] = 0x28; }, false},
      {"attribute above 0x3F", [](uint8_t* e) { e[11] = 0x60; }, false},
      {"read-only folder", [](uint8_t* e) { e[11] = 0x11, PutU32le(e + 28, 0); }, false},
      {"live folder with a size", [](uint8_t* e) { e[11] = 0x10; }, false},
      {"deleted folder with a size", [](uint8_t* e) { e[0] = 0xE5, e[11] = 0x10; }, true},
      {"volume label with a cluster", [](uint8_t* e) { e[11] = 0x08, PutU32le(e + 28, 0); }, false},
      {"volume label", [](uint8_t* e) { e[11] = 0x08, PutU32le(e + 28, 0), PutU16le(e + 26, 0); }, true},
      {"live file written in 1985", [](uint8_t* e) { PutU16le(e + 24, (5 << 9) | (1 << 5) | 1); }, false},
      {"deleted file written in 1985",
       [](uint8_t* e) { e[0] = 0xE5, PutU16le(e + 24, (5 << 9) | (1 << 5) | 1); }, true},
      {"live file written in 2051", [](uint8_t* e) { PutU16le(e + 24, (71 << 9) | (1 << 5) | 1); }, false},
      {"long-name part 18", [](uint8_t* e) { e[0] = 0x52, e[11] = 0x0F, PutU16le(e + 26, 0); }, true},
      {"long-name part 19", [](uint8_t* e) { e[0] = 0x53, e[11] = 0x0F, PutU16le(e + 26, 0); }, false},
      {"deleted long-name part", [](uint8_t* e) { e[0] = 0xE5, e[11] = 0x0F, PutU16le(e + 26, 0); }, true},
      {"long-name part with a cluster", [](uint8_t* e) { e[0] = 0x41, e[11] = 0x0F; }, false},
  };
  // Each case builds a fresh image, so a mutation never carries into the next case.
  for (const Case& c : cases) {
    FatTestImage image;
    image.PutEntry(2, 0, "README  TXT", 0x20, 5, 100);
    c.mutate(image.Slot(2, 0));
    // The reader covers 64 bytes: the mutated slot 0 and the zeroed slot after it.
    EXPECT_EQ(IsPlausibleDirEntry(ByteReader(image.Slot(2, 0), 64), 0), c.plausible) << c.name;
  }
}

TEST(FatDirEntry, DotPairStartsAFolderAndIsPlausible) {
  FatTestImage image;
  // MakeFolder writes "." and ".." with identical times. ".." gets start cluster 0 because its
  // parent is the root cluster 2.
  image.MakeFolder(5, 2);
  // With one sector per cluster, a reader one sector long covers the whole folder cluster.
  const ByteReader folder(image.Cluster(5), FatTestImage::kSector);
  EXPECT_TRUE(IsDotPair(folder, 0));
  EXPECT_TRUE(IsPlausibleDirEntry(folder, 0));
  // Changing only the write date of ".." is enough to break the pair, so the pair test depends on
  // the two entries agreeing on that date.
  PutU16le(image.Slot(5, 1) + 24, FatTestImage::kDate + 1);  // ".." written on another day
  EXPECT_FALSE(IsDotPair(folder, 0));
}

TEST(FatDirEntry, ShortNamesAreLowerCasedWithADeletionMark) {
  struct Case {
    const char* raw;
    const char* shown;
  };
  // An 0xE5 first byte shows as '!'. The spaces padding the 8-byte base and the 3-byte extension
  // are dropped. A dot appears only when an extension remains. A high name byte becomes a two-byte
  // UTF-8 sequence.
  for (const Case c : {Case{"README  TXT", "readme.txt"},
                       Case{"\xE5"
                            "EADME  TXT",
                            "!eadme.txt"},
                       Case{"NOEXT      ", "noext"}, Case{"MY      DIR", "my.dir"},
                       Case{"\x81"
                            "BER    TXT",
                            "\xC3\xBC"
                            "ber.txt"}}) {
    // A zeroed 32-byte entry with only the 11 name bytes filled in.
    std::array<uint8_t, 32> e{};
    std::memcpy(e.data(), c.raw, 11);
    EXPECT_EQ(ShortName(ByteReader(e.data(), e.size()), 0), c.shown) << c.raw;
  }
}

TEST(LongNameAssembler, PartsStoredLastFirstComeOutInReadingOrder) {
  FatTestImage image;
  const std::u16string name = u"Grüße aus Köln, sehr lang.txt";  // 29 units: 3 parts
  // Parts hold 13 UTF-16 units each and are written last part first. The 29 units fill two parts
  // plus 3 units of a third, padded with one 0 and then 0xFFFF. The returned slot 3 is where the
  // short entry would follow.
  const uint32_t next = image.PutLongName(2, 0, name);
  ASSERT_EQ(next, 3u);
  LongNameAssembler assembler;
  const ByteReader folder(image.Cluster(2), FatTestImage::kSector);
  // Parts are fed in storage order (slots 0, 1, 2), so the assembler must reverse them into
  // reading order.
  for (uint32_t i = 0; i < next; ++i) ASSERT_TRUE(assembler.AddPart(folder, 32 * i));
  EXPECT_EQ(assembler.Name(), "Grüße aus Köln, sehr lang.txt");

  LongNameAssembler full;
  // The same slot is added over and over only to fill the assembler. It accepts exactly
  // kMaxLongNameParts parts and refuses the next one.
  for (uint32_t i = 0; i < kMaxLongNameParts; ++i) ASSERT_TRUE(full.AddPart(folder, 0));
  EXPECT_FALSE(full.AddPart(folder, 0)) << "a 20th part has no room";
}

TEST(FatGeometry, DerivesTheLayoutAndRefusesTablesBeyondTheVolume) {
  FatTestImage image;
  FatGeometry g;
  ASSERT_TRUE(ParseFatGeometry({image.Boot(), 512}, g));
  EXPECT_TRUE(g.IsFat32());
  // 34 = 32 reserved sectors + two FATs of 1 sector each. Cluster 2 is the first data cluster, so
  // it maps to dataStart.
  EXPECT_EQ(g.dataStart, FatTestImage::kReserved + 2 * FatTestImage::kFatSectors);
  EXPECT_EQ(g.clusterCount, FatTestImage::kClusters);
  EXPECT_EQ(g.ClusterToSector(2), static_cast<int64_t>(g.dataStart));

  struct Case {
    const char* name;
    std::function<void(uint8_t*)> mutate;
  };
  // The boot-sector offsets changed are 11 bytes per sector, 13 sectors per cluster, 14 reserved
  // sectors, 16 FAT count, 36 sectors per FAT and 44 root cluster. Cluster 5000 lies past the last
  // cluster, 127.
  for (const Case& c : {Case{"sector size 0", [](uint8_t* b) { PutU16le(b + 11, 0); }},
                        Case{"sector size 700", [](uint8_t* b) { PutU16le(b + 11, 700); }},
                        Case{"no sectors per cluster", [](uint8_t* b) { b[13] = 0; }},
                        Case{"no FAT", [](uint8_t* b) { b[16] = 0; }},
                        Case{"FATs past the end", [](uint8_t* b) { PutU32le(b + 36, 0x7FFFFFFF); }},
                        Case{"reserved area past the end", [](uint8_t* b) { PutU16le(b + 14, 0xFFFF); }},
                        Case{"root outside the data", [](uint8_t* b) { PutU32le(b + 44, 5000); }}}) {
    // Each case gets a fresh image. g still holds values from the earlier parse, so only the
    // return value is checked.
    FatTestImage bad;
    c.mutate(bad.Boot());
    EXPECT_FALSE(ParseFatGeometry({bad.Boot(), 512}, g)) << c.name;
  }
}

// The next-cluster rule: a chain is followed; a free entry continues into
// the next cluster only while that one is free too.
TEST(FatCache, NextClusterRule) {
  FatTestImage image;
  image.SetFat(10, 11);
  image.SetFat(11, FatTestImage::kEnd);
  image.SetFat(21, 0x0FFFFFF7);  // bad cluster: in use
  image.SetFat(30, 0xF0000031);  // reserved top bits are ignored
  image.SetFat(40, 0x0FFFFF00);  // beyond the last cluster
  SectorSource source;
  // All SetFat calls come before the device is opened and the FAT is loaded, so the cache sees
  // every change.
  source.OpenDevice(std::make_unique<MemoryBlockDevice>(image.bytes()), FatTestImage::kTotalSectors);
  FatGeometry g;
  ASSERT_TRUE(ParseFatGeometry({image.Boot(), 512}, g));
  FatCache fat;
  // Load needs the parsed geometry to find the FAT, so ParseFatGeometry must run first.
  fat.Load(&source, g);
  struct Case {
    uint32_t from;
    uint32_t next;
  };
  // Traced: 10 chains to 11. 11 ends its chain, giving 0. 15 and 16 are both free, giving 16. 20
  // is free but 21 is marked bad, giving 0. 30 keeps only its low 28 bits, giving 0x31. 40 points
  // past cluster 127, giving 0. 127 is the last cluster, giving 0.
  for (const Case c :
       {Case{10, 11}, Case{11, 0}, Case{15, 16}, Case{20, 0}, Case{30, 0x31}, Case{40, 0}, Case{127, 0}}) {
    // 99 is a sentinel: the 0 results prove that NextCluster writes its output even when there is
    // no next cluster.
    uint32_t next = 99;
    EXPECT_EQ(fat.NextCluster(c.from, next), kSuccess) << c.from;
    EXPECT_EQ(next, c.next) << c.from;
  }
  uint32_t value = 0;
  // The one-sector FAT holds 512 / 4 = 128 entries, numbered 0 to 127, so entry 200 is refused.
  EXPECT_EQ(fat.Entry(200, value), kErrorInvalidParameter) << "past the end of the FAT";
}

TEST(QuickScanProgress, ReportsEveryFiveSecondsByWeight) {
  struct Call {
    int32_t progress;
    int32_t weight;
    int32_t remaining;
  };
  std::vector<Call> calls;
  // A capture-free lambda converts to the plain function pointer that the progress object takes.
  // The vector travels through the user pointer.
  auto record = [](void* user, int32_t p, int32_t w, int32_t r, uint64_t, uint64_t, uint64_t) {
    static_cast<std::vector<Call>*>(user)->push_back({p, w, r});
    return 0;
  };
  // With weight 100, the 5.1 s and 10.3 s ticks report but the 4 s tick does not. Weight 9 also
  // reports twice but from 21. Weight 50 reports nothing from the ticks. In every case Start
  // reports 1 with remaining -1, WalkDone reports 80, and Finished reports 100 with remaining 0.
  for (const int32_t weight : {100, 9, 50}) {
    calls.clear();
    QuickScanProgress progress(record, &calls, weight);
    ASSERT_EQ(progress.Start(), kSuccess);
    // Tick takes the time as an argument, so the test moves the clock without sleeping.
    const auto t0 = QuickScanProgress::Clock::now();
    progress.Tick(t0 + std::chrono::milliseconds(4000));
    progress.Tick(t0 + std::chrono::milliseconds(5100));
    progress.Tick(t0 + std::chrono::milliseconds(10300));
    progress.WalkDone();
    progress.Finished();
    std::vector<int32_t> seen;
    for (const Call& c : calls) seen.push_back(c.progress);
    if (weight == 100) {
      EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 80, 100}));
      EXPECT_EQ(calls[1].remaining, 99);
      EXPECT_EQ(calls[2].remaining, 98);
    } else if (weight == 9) {
      EXPECT_EQ(seen, (std::vector<int32_t>{1, 21, 22, 80, 100}));
    } else {
      EXPECT_EQ(seen, (std::vector<int32_t>{1, 80, 100}));
    }
    EXPECT_EQ(calls.front().remaining, -1);
    EXPECT_EQ(calls.back().remaining, 0);
  }
}

}  // namespace
}  // namespace kestrova::fat
