// Formatted FAT recovery on damaged and hostile input: directory sectors
// that lie, floods of sectors that no geometry places, and saved states that
// were cut short or tampered with. Nothing may crash, hang or grow without
// bound, and what is listed must still be readable without harm.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/ByteReader.h"
#include "engines/fat/CProfessionalFatRecovery.h"
#include "engines/fat/FormattedSweepState.h"
#include "unit/FatTestImage.h"
#include "unit/TestSupport.h"

namespace kestrova::test {
namespace {

// Sector size in bytes for every whole fed sector and for the blank image.
constexpr uint32_t kSector = 512;
// The blank image holds 4096 sectors. Feeds beyond that still reach the hooks, but they are never
// written into the image.
constexpr uint64_t kImageSectors = 4096;
// A geometry the hostile cases start from: 8 sectors per cluster, cluster 2
// at sector 976 (cluster n at 976 + 8 (n - 2)).
constexpr uint64_t SectorOf(uint32_t cluster) { return 976 + uint64_t{cluster - 2} * 8; }

using Sector = std::vector<uint8_t>;

// A directory start of folder `cluster` in `parent`, with its entries after
// "." and "..". The fixture class builds the entries; only its first sector is used.
struct StartBuilder {
  // A scratch image only: folder cluster 3 is built in it, and its first sector is copied out.
  FatTestImage img;
  // Builds a folder start whose "." names `cluster` and whose ".." names `parent`. It does this by
  // overwriting the cluster numbers in slots 0 and 1 of the folder that MakeFolder(3, 2) wrote.
  explicit StartBuilder(uint32_t cluster, uint32_t parent) {
    img.MakeFolder(3, 2);
    SetDot(0, cluster);
    SetDot(1, parent);
  }
  // Splits the 32-bit cluster into the entry's high word at byte 20 and low word at byte 26, both
  // little-endian. For example, 0x10000000 puts 0x1000 at byte 20 and 0 at byte 26.
  void SetDot(uint32_t slot, uint32_t cluster) {
    uint8_t* e = img.Slot(3, slot);
    PutU16le(e + 20, static_cast<uint16_t>(cluster >> 16));
    PutU16le(e + 26, static_cast<uint16_t>(cluster));
  }
  uint8_t* Slot(uint32_t slot) { return img.Slot(3, slot); }
  // Copies only the first 512 bytes of cluster 3, so slots 0 to 15 are all a start can carry.
  Sector Bytes() { return Sector(img.Cluster(3), img.Cluster(3) + kSector); }
};

// One input for the engine: a sector number, bytes of any length, and whether the bytes go to
// OnDirectoryStart or to OnDirectorySector.
struct Feed {
  uint64_t sector;
  Sector bytes;
  bool start;
};

struct HostileEngine {
  TempDir dir;
  CProfessionalFatRecovery engine;

  // Writes the fed sectors that fit into a blank image (so ".." reads see
  // them), opens the engine on it and seeds the geometry with two folders.
  explicit HostileEngine(const std::vector<Feed>& feeds) {
    // The seed folders are fed first, so every hostile feed arrives after the seeds have set up a
    // geometry.
    std::vector<Feed> all = Seed();
    all.insert(all.end(), feeds.begin(), feeds.end());
    Sector image(kImageSectors * kSector, 0);
    // Only whole 512-byte sectors inside the image are written. Short, long or out-of-range feeds
    // reach the engine only through the hooks, and f.sector * kSector cannot overflow once
    // f.sector < 4096 has been checked.
    for (const Feed& f : all)
      if (f.sector < kImageSectors && f.bytes.size() == kSector)
        std::memcpy(image.data() + f.sector * kSector, f.bytes.data(), kSector);
    WriteWholeFile(dir / "hostile.img", image);
    engine.SetScanLogFolder(dir.path() + "/");
    EXPECT_EQ(engine.OpenImageSource(dir / "hostile.img", 1), kSuccess);
    EXPECT_EQ(engine.BeginFormattedLog(), kSuccess);
    // Feeds go in list order, with the flag choosing the hook.
    for (const Feed& f : all) {
      if (f.start) {
        engine.OnDirectoryStart(f.bytes, f.sector);
      } else {
        engine.OnDirectorySector(f.bytes, f.sector);
      }
    }
  }

  // Folder 5 sits under the root and folder 9 under folder 5, at SectorOf(5) = 1000 and
  // SectorOf(9) = 1032. Starts 32 sectors apart for clusters 4 apart give 8 sectors per cluster.
  // Folder 5 also holds one file, SEED.TXT.
  static std::vector<Feed> Seed() {
    StartBuilder a(5, 0), b(9, 5);
    a.img.PutEntry(3, 2, "SEED    TXT", 0x20, 40, 100);
    return {{SectorOf(5), a.Bytes(), true}, {SectorOf(9), b.Bytes(), true}};
  }
};

// Lists the whole tree (bounded) and reads every listed file both ways.
void ListAndReadEverything(CProfessionalFatRecovery& engine, const TempDir& out) {
  struct Node {
    FoundItemRecord record;
    int32_t depth;
  };
  // Begins with a depth-0 node for the root; at depth 0 the list call passes nullptr, so that
  // node's empty record is never used.
  std::vector<Node> pending{{{}, 0}};
  int listings = 0;
  // The cap of 10000 listings stops a tree that keeps handing back folders, and the check after
  // the loop turns that into a failure.
  for (; !pending.empty() && listings < 10000; ++listings) {
    const Node n = pending.back();
    pending.pop_back();
    std::vector<FoundItemRecord> children;
    // Return codes are ignored, because on hostile input calls may fail; the test only needs every
    // call to return.
    engine.ListChildren(n.depth == 0 ? nullptr : &n.record, n.depth, children);
    for (const FoundItemRecord& c : children) {
      std::string path;
      // Calls GetFolderPath on every listed record, folders included, though the path it fills is
      // not checked.
      engine.GetFolderPath(&c, path);
      if (c.isFolder != 0) {
        pending.push_back({c, n.depth + 1});
        continue;
      }
      // The destination is named after the listing counter.
      engine.Recover(&c, out / ("f" + std::to_string(listings)), 0);
      uint8_t buffer[4096];
      uint32_t bytes = sizeof buffer;
      std::string temp;
      // bytes carries the buffer size in and the preview length out. The check below requires the
      // engine never to report more than it was given.
      engine.ExtractForPreview(&c, temp, buffer, bytes, nullptr, nullptr);
      EXPECT_LE(bytes, sizeof buffer);
    }
  }
  EXPECT_TRUE(pending.empty()) << "the folder tree does not end";
}

// A directory start of folder 20 whose last `parts` slots are long-name
// parts carrying `checksum`; the slots between hold plain files.
Sector LongNameTail(uint32_t parts, uint8_t checksum) {
  // Long-name parts fill the last `parts` of the sector's 16 slots. For example, parts = 3 puts
  // them in slots 13 to 15, and FILL.BIN entries fill slots 2 to 12.
  const uint32_t first = 16 - parts;
  StartBuilder b(20, 0);
  for (uint32_t slot = 2; slot < first; ++slot) b.img.PutEntry(3, slot, "FILL    BIN", 0x20, 22, 10);
  for (uint32_t i = 0; i < parts; ++i) {
    uint8_t* e = b.Slot(first + i);
    std::memset(e, 0, 32);
    // The first part written gets 0x41, which is ordinal 1 with the last-part flag; every later
    // part repeats ordinal 1 without the flag.
    e[0] = i == 0 ? 0x41 : 0x01;
    // Attribute 0x0F marks the slot as a long-name part, and byte 13 holds the checksum of the
    // short name it belongs to.
    e[11] = 0x0F;
    e[13] = checksum;
    // Sets the low byte of all 13 UTF-16 character positions in the entry to 'a'.
    for (int k : {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30}) e[k] = 'a';
  }
  return b.Bytes();
}

// A named case whose feeds are built only when its test runs.
struct HostileCase {
  const char* name;
  std::function<std::vector<Feed>()> feeds;
};

const HostileCase kCases[] = {
    {"dot entries naming no cluster",
     [] {
       std::vector<Feed> f;
       // Four starts at the same sector, whose dot entries name cluster 0, cluster 1, 0x10000000
       // (just past the 28-bit FAT32 cluster range) and all ones.
       for (uint32_t c : {0u, 1u, 0x10000000u, 0xFFFFFFFFu})
         f.push_back({SectorOf(12), StartBuilder(c, 0).Bytes(), true});
       return f;
     }},
    {"a folder whose .. is itself",
     [] {
       // Both "." and ".." name cluster 20, so walking up through parents from it never reaches
       // the root.
       StartBuilder b(20, 20);
       b.img.PutEntry(3, 2, "LOOP    BIN", 0x20, 21, 700);
       return std::vector<Feed>{{SectorOf(20), b.Bytes(), true}};
     }},
    {"two folders inside each other",
     [] {
       // Folder 20's parent is 21 and folder 21's parent is 20, and each lists the other as a
       // subfolder, which makes a two-folder cycle.
       StartBuilder a(20, 21), b(21, 20);
       a.img.PutEntry(3, 2, "B          ", 0x10, 21, 0);
       a.img.PutEntry(3, 3, "IN_A    BIN", 0x20, 30, 10);
       b.img.PutEntry(3, 2, "A          ", 0x10, 20, 0);
       b.img.PutEntry(3, 3, "IN_B    BIN", 0x20, 31, 10);
       return std::vector<Feed>{{SectorOf(20), a.Bytes(), true}, {SectorOf(21), b.Bytes(), true}};
     }},
    {"folder entries naming the root, themselves and no cluster",
     [] {
       StartBuilder a(20, 0);
       // Subfolder entries point at cluster 2, back at the folder itself, at 0 and at all ones.
       // Only the last entry is a plain file.
       a.img.PutEntry(3, 2, "ROOT       ", 0x10, 2, 0);
       a.img.PutEntry(3, 3, "SELF       ", 0x10, 20, 0);
       a.img.PutEntry(3, 4, "NONE       ", 0x10, 0, 0);
       a.img.PutEntry(3, 5, "HUGE       ", 0x10, 0xFFFFFFFF, 0);
       a.img.PutEntry(3, 6, "FILE    BIN", 0x20, 22, 10);
       return std::vector<Feed>{{SectorOf(20), a.Bytes(), true}};
     }},
    {"a long name of more than 19 parts across a sector boundary",
     [] {
       // The continuation sector holds six more long-name parts with ordinals 3, 2, 1, 1, 1, 1,
       // then the short entry AFTER.BIN in slot 6. Together with the 14 parts that end the first
       // sector, that makes 20 parts with checksum 0x5A.
       Sector next(kSector, 0);
       for (uint32_t i = 0; i < 6; ++i) {
         next[32 * i] = static_cast<uint8_t>(3 - std::min(i, 2u));
         next[32 * i + 11] = 0x0F;
         next[32 * i + 13] = 0x5A;
       }
       StartBuilder b(40, 0);
       b.img.PutEntry(3, 0, "AFTER   BIN", 0x20, 41, 10);
       // Copies the short entry built in slot 0 of a scratch folder into slot 6 of the
       // continuation.
       std::memcpy(next.data() + 32 * 6, b.Slot(0), 32);
       // The second sector follows the start directly and is fed as a plain directory sector, so
       // the long-name run goes on across the boundary.
       return std::vector<Feed>{{SectorOf(20), LongNameTail(14, 0x5A), true},
                                {SectorOf(20) + 1, next, false}};
     }},
    {"a long-name run followed by a foreign checksum",
     [] {
       // Both sectors end with three long-name parts. The continuation begins with dot and FILL
       // entries of its own, and its parts carry checksum 0x11 instead of 0x5A.
       Sector next = LongNameTail(3, 0x11);
       return std::vector<Feed>{{SectorOf(20), LongNameTail(3, 0x5A), true}, {SectorOf(20) + 1, next, false}};
     }},
    {"files and deleted entries beyond the medium",
     [] {
       StartBuilder a(20, 0);
       // First cluster 0x0FFFFFFF and size 0xFFFFFFFF.
       a.img.PutEntry(3, 2, "FAR     BIN", 0x20, 0x0FFFFFFF, 0xFFFFFFFF);
       a.img.PutEntry(3, 3, "GONE    JPG", 0x20, 0xFFFF, 0xFFFFFFFF, true);
       a.img.PutEntry(3, 4, "GONEDIR    ", 0x10, 0xFFFF, 0, true);
       // (4096 - 976) / 8 = 390, plus 1 gives cluster 391 at sector 976 + 389 × 8 = 4088. Its 8
       // sectors end exactly at 4096, while the 100000-byte size runs far past the image.
       a.img.PutEntry(3, 5, "LAST    BIN", 0x20, 1 + (kImageSectors - 976) / 8, 100000);
       return std::vector<Feed>{{SectorOf(20), a.Bytes(), true}};
     }},
    {"sector numbers at the end of the sector range",
     [] {
       StartBuilder a(20, 0);
       a.img.PutEntry(3, 2, "EDGE    BIN", 0x20, 22, 10);
       Sector tail = LongNameTail(2, 0x33);
       // Sector numbers at and just below UINT64_MAX, where adding any offset wraps. The feeds are
       // a start, two plain sectors at the same number, and a start whose "." names 0x0FFFFFFF.
       return std::vector<Feed>{{UINT64_MAX - 1, a.Bytes(), true},
                                {UINT64_MAX, a.Bytes(), false},
                                {UINT64_MAX, tail, false},
                                {UINT64_MAX - 9, StartBuilder(0x0FFFFFFF, 0).Bytes(), true}};
     }},
    {"short and odd-sized data",
     [] {
       StartBuilder a(20, 0);
       const Sector whole = a.Bytes();
       // Lengths of 40, 0, 31 and 33 bytes, none of them a whole sector. The last two begin at
       // entry 2 and stop one byte before or one byte after the end of that 32-byte entry.
       return std::vector<Feed>{{SectorOf(20), Sector(whole.begin(), whole.begin() + 40), true},
                                {SectorOf(21), {}, false},
                                {SectorOf(22), Sector(whole.begin() + 64, whole.begin() + 95), false},
                                {SectorOf(23), Sector(whole.begin() + 64, whole.begin() + 97), false}};
     }},
};

class FatFormattedHostile : public ::testing::TestWithParam<HostileCase> {};

// Every case must finish the sweep, survive listing and reading everything, and still show the
// seed folders at the root.
TEST_P(FatFormattedHostile, IsSweptListedAndReadWithoutHarm) {
  HostileEngine h(GetParam().feeds());
  EXPECT_EQ(h.engine.FinishSweep(), kSuccess);
  TempDir out;
  ListAndReadEverything(h.engine, out);
  std::vector<FoundItemRecord> seed;
  ASSERT_EQ(h.engine.ListChildren(nullptr, 0, seed), kSuccess);
  EXPECT_FALSE(seed.empty()) << "the seed folders stay listed";
}

// Builds each test name from its case name by turning every non-alphanumeric character into an
// underscore.
INSTANTIATE_TEST_SUITE_P(Cases, FatFormattedHostile, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n;
  for (const char* p = info.param.name; *p != '\0'; ++p)
    n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

// Directory starts that never agree on a geometry (every pair gives three
// sectors per cluster) and sectors that none places: the lists stop at their
// caps instead of growing with the medium.
TEST(FatFormattedFloods, ListsStopAtTheirCaps) {
  TempDir dir;
  WriteWholeFile(dir / "blank.img", Sector(64 * kSector, 0));
  CProfessionalFatRecovery engine;
  engine.SetScanLogFolder(dir.path() + "/");
  ASSERT_EQ(engine.OpenImageSource(dir / "blank.img", 1), kSuccess);
  ASSERT_EQ(engine.BeginFormattedLog(), kSuccess);
  // Folder 100 + i starts at sector 1000000 + 3i. Any two starts therefore imply 3 sectors per
  // cluster, which yields no candidate, so all 5000 starts and their 14 files each wait unplaced.
  for (uint32_t i = 0; i < 5000; ++i) {
    StartBuilder b(100 + i, 0);
    for (uint32_t slot = 2; slot < 16; ++slot)
      b.img.PutEntry(3, slot, "FILE    BIN", 0x20, 100000 + slot, 10);
    engine.OnDirectoryStart(b.Bytes(), 1000000 + 3 * uint64_t{i});
  }
  const auto& s = engine.State();
  // The observation and waiting-file lists end at exactly their caps, not at 5000 starts and 70000
  // files.
  EXPECT_TRUE(s.candidates.empty());
  EXPECT_EQ(s.observations.size(), fat::FormattedLimits::kObservations);
  EXPECT_EQ(s.waitingFiles.size(), fat::FormattedLimits::kWaitingFiles);
  StartBuilder plain(7, 0);
  plain.img.PutEntry(3, 0, "PLAIN   BIN", 0x20, 50, 10);
  const Sector sector = plain.Bytes();
  // The waiting-sector byte cap in whole sectors. One hundred more sectors than fit are fed, at
  // sectors that no geometry places.
  const uint64_t room = fat::FormattedLimits::kWaitingSectorBytes / kSector;
  for (uint64_t i = 0; i < room + 100; ++i) engine.OnDirectorySector(sector, 50000000 + 2 * i);
  EXPECT_EQ(s.WaitingSectors().size(), room);
  EXPECT_EQ(engine.FinishSweep(), kSuccess);
  EXPECT_EQ(engine.GetFoundCount(), 0u) << "no geometry, so nothing can be placed";
}

// Saved states that were cut short or tampered with are refused as a whole
// and leave the engine as it was; an intact one restores exactly.
TEST(FatFormattedState, DamagedBlobsAreRefusedWithoutChange) {
  // Only the seed folders are fed.
  HostileEngine h(HostileEngine::Seed());
  h.engine.OnDirectorySector(LongNameTail(3, 0x5A), 5);  // waits: nothing places sector 5
  std::vector<uint8_t> blob;
  // The intact blob that every damaged variant below is made from.
  ASSERT_EQ(h.engine.SaveState(blob), kSuccess);

  CProfessionalFatRecovery other;
  // A fresh engine must accept the blob and save it again to identical bytes; that resaved form is
  // what the refusal checks compare against.
  ASSERT_EQ(other.RestoreState(blob), kSuccess);
  std::vector<uint8_t> again;
  other.SaveState(again);
  EXPECT_EQ(again, blob) << "a restored state saves the same bytes";

  // A refused blob must return kErrorInvalidParameter and leave the saved state of `other`
  // byte-identical to blob.
  auto refused = [&](const std::vector<uint8_t>& bad, const std::string& what) {
    EXPECT_EQ(other.RestoreState(bad), kErrorInvalidParameter) << what;
    std::vector<uint8_t> now;
    other.SaveState(now);
    EXPECT_EQ(now, blob) << what << " changed the state";
  };
  // Every proper prefix is tried, from empty up to one byte short.
  for (size_t n = 0; n < blob.size(); ++n)
    refused({blob.begin(), blob.begin() + static_cast<ptrdiff_t>(n)}, "cut");
  std::vector<uint8_t> longer = blob;
  longer.push_back(0);
  refused(longer, "a trailing byte");
  std::vector<uint8_t> magic = blob;
  // The bytes edited at offsets 0, 4 and 12 are the ones this test labels magic, version and
  // candidate count.
  magic[0] ^= 1;
  refused(magic, "magic");
  std::vector<uint8_t> version = blob;
  version[4] = 2;
  refused(version, "version");
  std::vector<uint8_t> count = blob;
  PutU32le(count.data() + 12, 0xFFFFFFFF);
  refused(count, "a candidate count beyond the blob");

  // Indices that name no candidate.
  struct Bad {
    const char* what;
    std::function<void(fat::FormattedSweepState&)> spoil;
  };
  // Each spoiler changes a state restored from the good blob, and the state is saved again. That
  // keeps the blob well-formed, so only the named index or length is wrong.
  const Bad bad[] = {
      {"folder",
       [](auto& s) {
         s.PutFolder(7, {0, 3, 0, 0, 0, "x"});
       }},
      {"content folder",
       [](auto& s) {
         s.AddContentFolder(7, {5, 0});
       }},
      {"open run",
       [](auto& s) {
         s.AddOpenRun({Sector(32), 0, 0, -2, 0});
       }},
      {"context",
       [](auto& s) {
         s.context = {true, 9, 0, 0, 0};
       }},
      {"run length",
       [](auto& s) {
         s.AddOpenRun({Sector(33), 0, 0, fat::kNoCandidate, 0});
       }},
  };
  // A fresh state per spoiler keeps one change from leaking into the next.
  for (const Bad& b : bad) {
    fat::FormattedSweepState s;
    ASSERT_TRUE(s.Restore(blob));
    b.spoil(s);
    std::vector<uint8_t> spoiled;
    s.Save(spoiled);
    refused(spoiled, b.what);
  }
}

}  // namespace
}  // namespace kestrova::test
