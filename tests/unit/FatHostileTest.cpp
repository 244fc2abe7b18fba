// Damaged and hostile FAT volumes: the quick scan and the copies finish in
// bounded time and memory, list what can be trusted, and never write
// outside the chosen folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/RecoverDestination.h"
#include "core/Text.h"
#include "unit/FatEngineSupport.h"
#include "unit/FatTestImage.h"

namespace kestrova {
namespace {

using test::FatTestImage;
using test::ScannedVolume;

// Directory-entry attribute bytes given to PutEntry; in the FAT standard 0x10 is the directory bit
// and 0x20 the archive bit that ordinary files carry.
constexpr uint8_t kFolder = 0x10;
constexpr uint8_t kFile = 0x20;
// Upper bound for any copy: the image's cluster count times its sector size. A copy of a ring
// chain or an oversized file that passes this bound must have reread clusters instead of stopping.
constexpr uint64_t kVolumeBytes = uint64_t{FatTestImage::kClusters} * FatTestImage::kSector;

// Root: live folder DIR (3) holding a deleted file; a deleted two-cluster
// file in the root.
FatTestImage BaseImage() {
  FatTestImage image;
  // Root cluster 2, slot 0. Judging by later calls, the arguments are the cluster, slot, 8.3 name,
  // attribute, first cluster, size and an optional deleted flag.
  image.PutEntry(2, 0, "DIR        ", kFolder, 3, 0);
  // Deleted entries come back with their first character shown as '!' and in lower case, so GONE
  // BIN is listed as /!one.bin.
  image.PutEntry(2, 1, "GONE    BIN", kFile, 10, 1024, true);
  image.PutData(10, 2, 0x47, false);
  // Writes DIR's "." and ".." into slots 0 and 1, with ".." naming cluster 2; this is why DIR's
  // own entries start at slot 2, and why a later case can patch Slot(3, 1).
  image.MakeFolder(3, 2);
  image.PutEntry(3, 2, "INNER   BIN", kFile, 20, 512, true);
  image.PutData(20, 1, 0x49, false);
  return image;
}

// damage edits the base image before it is saved and scanned; check then inspects the scan; name
// labels the case in test output.
struct HostileCase {
  const char* name;
  std::function<void(FatTestImage&)> damage;
  std::function<void(ScannedVolume&)> check;
};

// Compares the whole set of listed files, so an extra path such as a junk or looping entry fails
// as surely as a missing one.
void ExpectFiles(ScannedVolume& v, std::set<std::string> files) { EXPECT_EQ(v.Files(), files); }

// Copies `path` of the scan into a fresh folder; returns the result and the
// size of what was written.
std::pair<Result, uint64_t> CopyOut(ScannedVolume& v, const std::string& path) {
  // The temporary folder is removed when the function returns, so the copy's size is taken before
  // that.
  test::TempDir out;
  const std::string destination = out / "copy";
  const Result r = v.engine->Recover(&v.At(path), destination, 0);
  std::error_code ec;
  // The error_code overload of file_size does not throw; a failed copy that left no file counts as
  // size 0.
  return {r, std::filesystem::exists(destination) ? std::filesystem::file_size(destination, ec) : 0};
}

const HostileCase kCases[] = {
    {"intact base", [](FatTestImage&) {},
     [](ScannedVolume& v) {
       ExpectFiles(v, {"/!one.bin", "/dir/!nner.bin"});
       EXPECT_EQ(CopyOut(v, "/!one.bin"), std::make_pair(kSuccess, uint64_t{1024}));
     }},
    {"root chain rings back to its start",
     [](FatTestImage& im) {
       // No end mark in the root's first cluster, so the walk goes on along the chain.
       for (uint32_t slot = 2; slot < 16; ++slot) im.PutEntry(2, slot, "NOISE      ", 0x04, 0, 0);
       // Clusters 2 and 4 point at each other, so the root's chain has no end; the scan must
       // notice the repeat and still list RING, which it finds in cluster 4.
       im.SetFat(2, 4);
       im.SetFat(4, 2);
       im.PutEntry(4, 0, "RING    BIN", kFile, 30, 10, true);
     },
     [](ScannedVolume& v) {
       ExpectFiles(v, {"/!one.bin", "/!ing.bin", "/dir/!nner.bin"});
     }},
    {"folders that hold themselves, the root and their parent",
     [](FatTestImage& im) {
       // DIR now holds entries naming itself, the root and a new SUB, and SUB names DIR again;
       // following any of them would loop.
       im.PutEntry(3, 3, "SELF       ", kFolder, 3, 0);
       im.PutEntry(3, 4, "ROOT       ", kFolder, 2, 0);
       im.PutEntry(3, 5, "SUB        ", kFolder, 5, 0);
       im.MakeFolder(5, 3);
       im.PutEntry(5, 2, "BACK       ", kFolder, 3, 0);
       im.PutEntry(5, 3, "DEEP    BIN", kFile, 21, 10, true);
     },
     [](ScannedVolume& v) {
       EXPECT_TRUE(v.Files().count("/!one.bin"));
       // A walk that kept following these entries would add paths without limit; at most 8 records
       // keeps the tree finite.
       EXPECT_LE(v.byPath.size(), 8u);
     }},
    {"'..' entries that climb in a ring",
     [](FatTestImage& im) {
       im.PutEntry(3, 3, "SUB        ", kFolder, 5, 0);
       im.MakeFolder(5, 3);
       // Offset 26 of an entry is the low word of its first cluster, so DIR's ".." now leads to
       // SUB, which itself lies inside DIR.
       PutU16le(im.Slot(3, 1) + 26, 5);  // DIR's ".." names SUB
       im.PutEntry(5, 2, "DEEP    BIN", kFile, 21, 10, true);
     },
     [](ScannedVolume& v) { EXPECT_TRUE(v.Files().count("/!one.bin")); }},
    {"a size of 4 GiB on a 63 KiB volume", [](FatTestImage& im) { PutU32le(im.Slot(2, 1) + 28, 0xFFFFFFFF); },
     [](ScannedVolume& v) {
       // Offset 28 is the size field; the scan keeps the raw size, and the copy must stop when the
       // data runs out instead of writing 4 GiB.
       ASSERT_EQ(+v.At("/!one.bin").fileSize, 0xFFFFFFFFu);
       const auto [r, size] = CopyOut(v, "/!one.bin");
       EXPECT_EQ(r, kErrorHandleEof);
       EXPECT_LE(size, kVolumeBytes);
     }},
    {"a live file in a deleted folder whose chain is a ring",
     [](FatTestImage& im) {
       // OLD is deleted, so its live file LOOP is listed under /!ld/. LOOP's 1 MiB chain runs
       // 30→31→30.
       im.PutEntry(2, 2, "OLD        ", kFolder, 6, 0, true);
       im.MakeFolder(6, 2);
       im.PutEntry(6, 2, "LOOP    BIN", kFile, 30, 1 << 20);
       im.SetFat(30, 31);
       im.SetFat(31, 30);
     },
     [](ScannedVolume& v) {
       ASSERT_TRUE(v.Has("/!ld/loop.bin"));
       const auto [r, size] = CopyOut(v, "/!ld/loop.bin");
       EXPECT_EQ(r, kErrorHandleEof);
       EXPECT_LE(size, kVolumeBytes);
     }},
    {"a first cluster far outside the volume",
     [](FatTestImage& im) {
       // Offsets 20 and 26 hold the high and low words of the first cluster, giving 0x0FFFFFF0.
       // The entry is still listed as intact; only the read fails.
       PutU16le(im.Slot(2, 1) + 20, 0x0FFF);
       PutU16le(im.Slot(2, 1) + 26, 0xFFF0);
     },
     [](ScannedVolume& v) {
       EXPECT_EQ(+v.At("/!one.bin").isIntact, 1);
       EXPECT_EQ(CopyOut(v, "/!one.bin").first, kErrorReadFault);
     }},
    {"folder entries pointing outside the data area",
     [](FatTestImage& im) {
       // One entry points far past the last cluster and one at cluster 1, below the first data
       // cluster 2; neither may add a listing.
       im.PutEntry(2, 2, "FAR        ", kFolder, 0x0FFFFFF0, 0);
       im.PutEntry(2, 3, "ONE        ", kFolder, 1, 0);
     },
     [](ScannedVolume& v) {
       ExpectFiles(v, {"/!one.bin", "/dir/!nner.bin"});
     }},
    {"a deleted folder whose first cluster holds other data",
     [](FatTestImage& im) {
       im.PutEntry(2, 2, "REUSED     ", kFolder, 7, 0, true);
       // Cluster 7 holds bytes that are not directory entries, so reading REUSED must add no
       // files.
       im.PutData(7, 1, 0x41);
     },
     [](ScannedVolume& v) {
       ExpectFiles(v, {"/!one.bin", "/dir/!nner.bin"});
     }},
    {"twenty long-name parts end the folder",
     [](FatTestImage& im) {
       // Rewrites INNER as live, so it drops out of the listing. The only deleted file in DIR is
       // now AFTER, which comes after the long name.
       im.PutEntry(3, 2, "INNER   BIN", kFile, 20, 512);  // now live: the folder's only file comes later
       // 260 UTF-16 units at 13 per part make 20 long-name parts; PutLongName returns the slot
       // after them.
       const uint32_t next = im.PutLongName(3, 3, std::u16string(20 * 13, u'x'), true);
       im.PutEntry(3, next, "AFTER   BIN", kFile, 22, 10, true);
     },
     [](ScannedVolume& v) { ExpectFiles(v, {"/!one.bin"}); }},
    {"an image cut short of what the boot sector says",
     [](FatTestImage& im) { im.bytes().resize(size_t{FatTestImage::kSector} * 40); },
     [](ScannedVolume& v) {
       ExpectFiles(v, {"/!one.bin", "/dir/!nner.bin"});  // their entries lie before the cut, their data after
       EXPECT_EQ(CopyOut(v, "/!one.bin").first, kErrorReadFault);
     }},
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class FatHostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(FatHostile, ScanFinishesInBoundedTime) {
  const HostileCase& c = GetParam();
  FatTestImage image = BaseImage();
  c.damage(image);
  test::TempDir dir;
  // The timer covers the scan and the check, including any copies the check makes.
  const auto started = std::chrono::steady_clock::now();
  const auto v = test::ScanImage(image.Save(dir));
  ASSERT_EQ(v->scanResult, kSuccess);
  c.check(*v);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_';
// "'..' entries that climb in a ring" becomes "_____entries_that_climb_in_a_ring".
INSTANTIATE_TEST_SUITE_P(Cases, FatHostile, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                           std::string name;
                           for (const char ch : std::string(info.param.name))
                             name += std::isalnum(static_cast<unsigned char>(ch)) != 0 ? ch : '_';
                           return name;
                         });

TEST(FatHostileBoot, TablesBeyondTheVolumeGiveAnErrorAndAnEmptyLog) {
  FatTestImage image = BaseImage();
  // Offset 36 of the boot sector is the FAT32 sectors-per-FAT field.
  PutU32le(image.Boot() + 36, 0x00FFFFFF);  // FATs far larger than the volume
  test::TempDir dir;
  const auto v = test::ScanImage(image.Save(dir));
  EXPECT_EQ(v->scanResult, kErrorInvalidParameter);
  std::vector<FoundItemRecord> children;
  // After a rejected scan, listing the root (nullptr) still succeeds but returns nothing.
  EXPECT_EQ(v->engine->ListChildren(nullptr, 0, children), kSuccess);
  EXPECT_TRUE(children.empty());
  EXPECT_NE(v->engine->BuildAllocationMap(), kSuccess);
  uint64_t start = 0;
  uint64_t length = 0;
  // A return of 0 means no allocation map exists, since building it failed above.
  EXPECT_EQ(v->engine->NextFreeExtent(start, length), 0);
}

// Names from the medium that try to leave the output folder: "..", paths
// with "/", control characters, names only of dots, names too long for the
// file system. Every copy lands inside the output folder, and a second copy
// never replaces the first.
TEST(FatHostileNames, CopiesStayInsideTheOutputFolderAndNeverOverwrite) {
  const std::u16string names[] = {u"..",
                                  u"../../escape.txt",
                                  u"a/b.txt",
                                  u"\x01"
                                  u"ctl\x1b[2J.txt",
                                  u"....",
                                  std::u16string(127, u'\u00e9') + u".txt"};
  FatTestImage image;
  // A deleted folder at cluster 8, listed as /!vil/.
  image.PutEntry(2, 0, "EVIL       ", kFolder, 8, 0, true);
  image.MakeFolder(8, 2);
  // The names need three clusters of entries.
  image.SetFat(8, 9);
  image.SetFat(9, 10);
  image.SetFat(10, FatTestImage::kEnd);
  uint32_t slot = 2;
  uint32_t cluster = 40;
  for (const std::u16string& name : names) {
    slot = image.PutLongName(8, slot, name, true);
    // Every file shares the short name X TXT, so only the long names tell them apart. Each file
    // gets its own data cluster from 40 upward.
    image.PutEntry(8, slot++, "X       TXT", kFile, cluster, 100, true);
    image.PutData(cluster++, 1, 0x55, false);
  }
  test::TempDir dir;
  const auto v = test::ScanImage(image.Save(dir));
  ASSERT_EQ(v->scanResult, kSuccess);
  // All six are listed, so none is dropped as a duplicate short name.
  ASSERT_EQ(v->Files().size(), std::size(names));

  test::TempDir parent;
  const std::string out = parent / "out";
  ASSERT_TRUE(std::filesystem::create_directory(out));
  // The second round copies to the same destinations, so each copy must pick a new name instead of
  // replacing the first.
  for (int round = 0; round < 2; ++round) {
    for (const std::string& path : v->Files())
      EXPECT_EQ(v->engine->Recover(&v->At(path), BuildRecoverDestination(out, v->At(path).Name()), 0),
                kSuccess)
          << path;
    EXPECT_EQ(v->engine->Recover(&v->At("/!vil/"), out + "/others/evil", 0), kSuccess);
  }
  size_t files = 0;
  // canonical resolves ".." and links, so any entry whose real path does not start with the output
  // root has escaped.
  const auto root = std::filesystem::canonical(out).string() + "/";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(out)) {
    ASSERT_EQ(std::filesystem::canonical(entry.path()).string().rfind(root, 0), 0u) << entry.path();
    if (entry.is_regular_file()) {
      ++files;
      EXPECT_EQ(entry.file_size(), 100u) << entry.path();
      // The 127 'é' name is 254 bytes in UTF-8, plus 4 for ".txt", which makes 258; it must be
      // shortened to fit.
      EXPECT_LE(entry.path().filename().string().size(), 255u);
    }
  }
  // Each name twice by file and twice within the folder copy: nothing replaced.
  EXPECT_EQ(files, 4 * std::size(names));
  // Nothing else may appear beside out/, such as a file escaped by "../../escape.txt".
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(parent.path()), {}), 1)
      << "only out/ in its parent";
}

}  // namespace
}  // namespace kestrova
