// The FAT quick scan over images in which mtools deleted files and folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/ByteReader.h"
#include "core/Categories.h"
#include "core/Text.h"
#include "engines/EngineFactory.h"
#include "scanlog/ScanLog.h"
#include "unit/FatEngineSupport.h"
#include "unit/TestSupport.h"

namespace kestrova {
namespace {

using test::ManifestLine;
using test::ReadManifest;
using test::ScanImage;
using test::ScannedVolume;

class FatQuickScan : public ::testing::TestWithParam<const char*> {};

std::string ParentOf(const std::string& path) {
  const std::string trimmed = path.back() == '/' ? path.substr(0, path.size() - 1) : path;
  return trimmed.substr(0, trimmed.rfind('/') + 1);
}

bool IsHiddenPhoto(const ManifestLine& m) {
  return m.kind == "reused" && IsPhotoExtension(ExtensionOf(m.path));
}

// Exactly the deleted files and the files of deleted folders are listed,
// with the folders that lead to them and no live file of a live folder.
TEST_P(FatQuickScan, ListsExactlyTheDeletedFilesWithTheirFolders) {
  KESTROVA_REQUIRE_FIXTURE(image, GetParam());
  const auto v = ScanImage(image);
  ASSERT_EQ(v->scanResult, kSuccess);

  std::set<std::string> expectedFiles;
  std::set<std::string> expectedFolders;
  for (const ManifestLine& m : ReadManifest(image + ".manifest")) {
    if (IsHiddenPhoto(m)) continue;
    expectedFiles.insert(m.path);
    for (std::string p = ParentOf(m.path); p != "/"; p = ParentOf(p)) expectedFolders.insert(p);
  }
  EXPECT_EQ(v->Files(), expectedFiles);
  std::set<std::string> folders;
  for (const auto& [path, r] : v->byPath)
    if (r.isFolder != 0) folders.insert(path);
  EXPECT_EQ(folders, expectedFolders);
  for (const std::string& live : test::ReadLines(image + ".live")) EXPECT_FALSE(v->Has(live)) << live;

  for (const ManifestLine& m : ReadManifest(image + ".manifest")) {
    if (!v->Has(m.path)) continue;
    const FoundItemRecord& r = v->At(m.path);
    EXPECT_EQ(+r.fileSize, m.size) << m.path;
    EXPECT_EQ(+r.isIntact, m.kind == "reused" ? 0 : 1) << m.path;
    EXPECT_EQ(+r.engineKind, 1);
    EXPECT_EQ(+r.driveLetter, 7);
    EXPECT_NE(+r.writeTime, 0u) << m.path;
  }
  EXPECT_EQ(+v->At("/!rash/").isDeleted, 1);
  EXPECT_EQ(+v->At("/!rash/!nner/").isDeleted, 1);
  EXPECT_EQ(+v->At("/live/").isDeleted, 0);
  EXPECT_EQ(+v->At("/live/sub/").isDeleted, 0);
}

// Contiguous deleted files come back byte for byte; the copy goes through
// the engine's Recover with the destinations a front builds.
TEST_P(FatQuickScan, RecoversContiguousFilesByteIdentical) {
  KESTROVA_REQUIRE_FIXTURE(image, GetParam());
  const auto v = ScanImage(image);
  ASSERT_EQ(v->scanResult, kSuccess);
  test::TempDir out;
  int checked = 0;
  for (const ManifestLine& m : ReadManifest(image + ".manifest")) {
    if (m.kind != "contiguous" && m.kind != "highword") continue;
    ASSERT_TRUE(v->Has(m.path)) << m.path;
    const std::string destination = out / std::to_string(checked);
    ASSERT_EQ(v->engine->Recover(&v->At(m.path), destination, 1), kSuccess) << m.path;
    EXPECT_EQ(test::Sha256OfFile(destination), m.sha256) << m.path;
    ++checked;
  }
  EXPECT_GE(checked, 10);
}

TEST_P(FatQuickScan, FolderPathsNameTheAncestorsFromTheRoot) {
  KESTROVA_REQUIRE_FIXTURE(image, GetParam());
  const auto v = ScanImage(image);
  ASSERT_EQ(v->scanResult, kSuccess);
  struct Case {
    const char* path;
    const char* folders;
  };
  for (const Case& c :
       {Case{"/!rash/!nner/!ravo.bin", "!rash/!nner/"}, Case{"/live/sub/!eep.bin", "live/sub/"},
        Case{"/!ootgone.bin", ""}, Case{"/!rash/!nner/", "!rash/"}}) {
    std::string folders;
    EXPECT_EQ(v->engine->GetFolderPath(&v->At(c.path), folders), kSuccess) << c.path;
    EXPECT_EQ(folders, c.folders) << c.path;
  }
  uint32_t count = 0;
  ASSERT_EQ(v->engine->CountFiles(&v->At("/!rash/"), v->depthOf.at("/!rash/"), count), kSuccess);
  EXPECT_EQ(count, 3u);
}

INSTANTIATE_TEST_SUITE_P(Images, FatQuickScan,
                         ::testing::Values("fat12-deleted.img", "fat16-deleted.img", "fat32-deleted.img"));

// A photo whose first cluster another file took is left out of listings and
// searches (its content is gone); a damaged document is still offered.
TEST(FatQuickScanReuse, DamagedPhotoIsHiddenDamagedDocumentIsListed) {
  KESTROVA_REQUIRE_FIXTURE(image, "fat16-deleted.img");
  const auto v = ScanImage(image);
  ASSERT_EQ(v->scanResult, kSuccess);
  EXPECT_FALSE(v->Has("/reuse/!hoto.jpg"));
  ASSERT_TRUE(v->Has("/reuse/!eport.pdf"));
  EXPECT_EQ(+v->At("/reuse/!eport.pdf").isIntact, 0);

  uint32_t count = 0;
  ASSERT_EQ(v->engine->CountFiles(&v->At("/reuse/"), v->depthOf.at("/reuse/"), count), kSuccess);
  EXPECT_EQ(count, 2u) << "counts include the hidden photo";

  std::vector<FoundItemRecord> found;
  ASSERT_EQ(v->engine->Search(".jpg|.jpeg|.pdf", found), 1);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Name(), "!eport.pdf");
  // One record per file and per folder leading to one, hidden photo included.
  EXPECT_EQ(v->engine->GetFoundCount(), v->byPath.size() + 1);
}

// Where a deletion cleared the high word of a FAT32 cluster number, the
// probes find it again: the JPEG by its signature, the folder by its "."
// and ".." entries.
TEST(FatQuickScanHighWord, ClearedHighWordsAreFoundAgain) {
  KESTROVA_REQUIRE_FIXTURE(image, "fat32-deleted.img");
  const auto v = ScanImage(image);
  ASSERT_EQ(v->scanResult, kSuccess);
  ASSERT_TRUE(v->Has("/!igh.jpg"));
  EXPECT_GT(+v->At("/!igh.jpg").firstUnit, 0xFFFF);
  EXPECT_EQ(+v->At("/!igh.jpg").isIntact, 1);
  ASSERT_TRUE(v->Has("/!ighdir/"));
  EXPECT_GT(+v->At("/!ighdir/").firstUnit, 0xFFFF);
  EXPECT_TRUE(v->Has("/!ighdir/!nside.txt"));
}

// A file split across holes cannot be followed once its chain is cleared:
// the copy keeps the first run and says that the rest is missing.
TEST(FatQuickScanFragments, FragmentedFileStopsWhereTheFreeRunEnds) {
  KESTROVA_REQUIRE_FIXTURE(image, "fat16-deleted.img");
  const auto v = ScanImage(image);
  ASSERT_EQ(v->scanResult, kSuccess);
  test::TempDir out;
  struct Report {
    int32_t lastPercent = -1;
    int32_t lastResult = 0;
  } report;
  v->engine->SetCallbacks(
      nullptr,
      [](void* user, int32_t percent, int32_t, int32_t result, const char*) {
        static_cast<Report*>(user)->lastPercent = percent;
        static_cast<Report*>(user)->lastResult = result;
        return 0;
      },
      &report, 100);
  const std::string destination = out / "big.bin";
  EXPECT_EQ(v->engine->Recover(&v->At("/frag/!ig.bin"), destination, 1), kErrorHandleEof);
  EXPECT_EQ(report.lastPercent, 100);
  EXPECT_EQ(report.lastResult, kErrorHandleEof);
  // The copy failed: no partial file may pass for the recovered one.
  EXPECT_FALSE(std::filesystem::exists(destination));
}

// Recovering a deleted folder copies its subtree; the copies match.
TEST(FatQuickScanFolders, RecoversADeletedFolderWithItsSubtree) {
  KESTROVA_REQUIRE_FIXTURE(image, "fat16-deleted.img");
  const auto v = ScanImage(image);
  ASSERT_EQ(v->scanResult, kSuccess);
  test::TempDir out;
  // The destination's shape says nothing about the folder's depth.
  const std::string destination = out / "others/trash";
  ASSERT_EQ(v->engine->Recover(&v->At("/!rash/"), destination, 0), kSuccess);
  for (const ManifestLine& m : ReadManifest(image + ".manifest")) {
    if (m.path.rfind("/!rash/", 0) != 0) continue;
    const std::string copy = destination + "/" + m.path.substr(7);
    EXPECT_EQ(test::Sha256OfFile(copy), m.sha256) << copy;
  }
}

TEST(FatQuickScanPreview, ExtractsIntoMemoryUpToTheCapacity) {
  KESTROVA_REQUIRE_FIXTURE(image, "fat16-deleted.img");
  const auto v = ScanImage(image);
  ASSERT_EQ(v->scanResult, kSuccess);
  test::TempDir out;
  ASSERT_EQ(v->engine->Recover(&v->At("/live/!any.bin"), out / "full", 1), kSuccess);
  const auto full = test::ReadWholeFile(out / "full");

  std::vector<uint8_t> buffer(5000);
  std::string temp = "untouched";
  uint32_t bytes = static_cast<uint32_t>(buffer.size());
  int reports = 0;
  ASSERT_EQ(v->engine->ExtractForPreview(
                &v->At("/live/!any.bin"), temp, buffer.data(), bytes,
                [](void* user, int32_t, int32_t) {
                  ++*static_cast<int*>(user);
                  return 0;
                },
                &reports),
            kSuccess);
  EXPECT_EQ(temp, "");
  ASSERT_EQ(bytes, 5000u);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), full.begin()));
  EXPECT_GT(reports, 0);
  EXPECT_EQ(v->engine->ExtractForPreview(nullptr, temp, buffer.data(), bytes, nullptr, nullptr),
            kErrorInvalidParameter);
}

TEST(FatQuickScanPreview, PicturesGoToTheTemporaryJpegOfTheWorkingFolder) {
  KESTROVA_REQUIRE_FIXTURE(image, "fat32-deleted.img");
  const auto v = ScanImage(image);
  ASSERT_EQ(v->scanResult, kSuccess);
  test::TempDir home;
  const char* old = std::getenv("KESTROVA_HOME");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("KESTROVA_HOME", home.path().c_str(), 1);
  std::string temp;
  uint32_t bytes = 0;
  const Result r = v->engine->ExtractForPreview(&v->At("/!igh.jpg"), temp, nullptr, bytes, nullptr, nullptr);
  if (old != nullptr)
    ::setenv("KESTROVA_HOME", saved.c_str(), 1);
  else
    ::unsetenv("KESTROVA_HOME");
  ASSERT_EQ(r, kSuccess);
  EXPECT_EQ(temp, home.path() + "/KestrovaRecovery/ScanLog/tmp.jpg");
  EXPECT_EQ(bytes, 0u);
  for (const ManifestLine& m : ReadManifest(image + ".manifest"))
    if (m.path == "/!igh.jpg") {
      EXPECT_EQ(test::Sha256OfFile(temp), m.sha256);
    }
}

// A saved scan log is attached without scanning and answers the same queries.
TEST(FatQuickScanLog, AttachesToASavedLog) {
  KESTROVA_REQUIRE_FIXTURE(image, "fat16-deleted.img");
  const auto v = ScanImage(image);
  ASSERT_EQ(v->scanResult, kSuccess);
  std::string name;
  for (const auto& entry : std::filesystem::directory_iterator(v->logs.path())) {
    const std::string file = entry.path().filename().string();
    if (file.rfind("Fast_0_", 0) == 0 && file.find('_', 7) == std::string::npos) name = file;
  }
  ASSERT_FALSE(name.empty());
  CFastFatRecovery again;
  again.SetScanLogFolder(v->logs.path() + "/");
  ASSERT_EQ(again.OpenImageSource(image, 7), kSuccess);
  ASSERT_EQ(again.Scan(name), kSuccess);
  std::vector<FoundItemRecord> children;
  ASSERT_EQ(again.ListChildren(&v->At("/live/"), v->depthOf.at("/live/"), children), kSuccess);
  std::vector<std::string> names;
  for (const auto& c : children) names.emplace_back(c.Name());
  EXPECT_EQ(names, (std::vector<std::string>{"!any.bin", "!mpty.dat", "!ne.bin", "!one.txt",
                                             "Långt namn på fil.txt", "sub"}));
  test::TempDir out;
  EXPECT_EQ(again.Recover(&v->At("/live/!ne.bin"), out / "one", 0), kSuccess);
}

// The factory builds this engine for FAT images when no deep scan is asked for.
TEST(FatQuickScanFactory, BuildsTheQuickEngineForFat) {
  KESTROVA_REQUIRE_FIXTURE(image, "fat16-deleted.img");
  EXPECT_NE(dynamic_cast<CFastFatRecovery*>(CreateEngineForImage(image, 0, false).get()), nullptr);
}

// Free space as the deep scan sweeps it agrees with the FAT, cluster by
// cluster: on a fresh volume it is the whole data area but the root.
class FatAllocationMap : public ::testing::TestWithParam<const char*> {};

// The free clusters by an independent reading of the first FAT.
std::vector<bool> FreeClustersFromFat(const std::string& image, const fat::FatGeometry& g) {
  std::vector<bool> free(g.clusterCount + 2, false);
  std::vector<uint8_t> table(size_t{g.fatSectors} * static_cast<size_t>(g.sectorSize));
  std::ifstream in(image, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(g.reservedSectors) * g.sectorSize);
  in.read(reinterpret_cast<char*>(table.data()), static_cast<std::streamsize>(table.size()));
  const size_t fat = 0;
  const ByteReader b(table.data(), table.size());
  for (uint32_t n = 2; n <= g.MaxCluster(); ++n) {
    uint32_t v = 0;
    switch (g.width) {
      case fat::FatWidth::Fat32: v = b.u32le(fat + 4 * n) & 0x0FFFFFFF; break;
      case fat::FatWidth::Fat16: v = b.u16le(fat + 2 * n); break;
      case fat::FatWidth::Fat12: v = (b.u16le(fat + n + n / 2) >> (n % 2 != 0 ? 4 : 0)) & 0x0FFF; break;
    }
    free[n] = v == 0;
  }
  return free;
}

TEST_P(FatAllocationMap, FreeExtentsAgreeWithTheFat) {
  KESTROVA_REQUIRE_FIXTURE(image, GetParam());
  CFastFatRecovery engine;
  ASSERT_EQ(engine.OpenImageSource(image, 0), kSuccess);
  uint64_t start = 0;
  uint64_t length = 0;
  EXPECT_EQ(engine.NextFreeExtent(start, length), 0) << "no map before it is built";
  ASSERT_EQ(engine.BuildAllocationMap(), kSuccess);
  const fat::FatGeometry& g = engine.Geometry();
  const std::vector<bool> expected = FreeClustersFromFat(image, g);

  std::vector<bool> swept(g.clusterCount + 2, false);
  start = 0;
  for (int extents = 0;; ++extents) {
    ASSERT_LT(extents, 1000000);
    ASSERT_EQ(engine.NextFreeExtent(start, length), 1);
    if (length == 0) break;
    ASSERT_GE(start, g.dataStart);
    ASSERT_LE(start + length, g.partitionSectors);
    for (uint64_t s = start; s < start + length; s += g.sectorsPerCluster)
      swept[(s - g.dataStart) / g.sectorsPerCluster + 2] = true;
    start += length;
  }
  EXPECT_EQ(swept, expected);

  if (std::string(GetParam()).find("fresh") != std::string::npos) {
    start = 0;
    ASSERT_EQ(engine.NextFreeExtent(start, length), 1);
    const uint64_t rootClusters = g.IsFat32() ? 1 : 0;
    EXPECT_EQ(start, g.dataStart + rootClusters * g.sectorsPerCluster);
    EXPECT_EQ(length, (g.clusterCount - rootClusters) * g.sectorsPerCluster);
  }
}

INSTANTIATE_TEST_SUITE_P(Images, FatAllocationMap,
                         ::testing::Values("fat16-fresh.img", "fat32-fresh.img", "fat12-deleted.img",
                                           "fat16-deleted.img", "fat32-deleted.img"));

}  // namespace
}  // namespace kestrova
