// Formatted FAT recovery: geometry from directory starts, volumes rebuilt
// from the directory sectors of a sweep, resumed sweeps, and damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/ByteReader.h"
#include "engines/fat/CProfessionalFatRecovery.h"
#include "engines/fat/FatGeometryCandidate.h"
#include "engines/fatformat/IsFatDirectorySector.h"
#include "scanlog/ScanLog.h"
#include "unit/FatEngineSupport.h"
#include "unit/FatTestImage.h"
#include "unit/TestSupport.h"

namespace kestrova::test {
namespace {

constexpr uint32_t kSector = 512;
// 65536 / 512 = 128 sectors per chunk.
constexpr uint64_t kChunkSectors = 65536 / kSector;

// What the deep scan does for the formatted FAT engine: read the image in
// 64 KiB chunks over [from, to) and hand each directory sector to its hook.
void Sweep(CProfessionalFatRecovery& engine, const std::string& image, uint64_t from, uint64_t to) {
  std::ifstream in(image, std::ios::binary);
  std::vector<uint8_t> chunk(kChunkSectors * kSector);
  for (uint64_t at = from; at < to; at += kChunkSectors) {
    // The last chunk is cut short so no sector at or past `to` is handed on. For example, sweeping
    // 0 to 200 reads 128 sectors and then 72.
    const uint64_t n = std::min(kChunkSectors, to - at);
    in.seekg(static_cast<std::streamoff>(at * kSector));
    in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(n * kSector));
    for (uint64_t i = 0; i < n; ++i) {
      const std::span<const uint8_t> sector(chunk.data() + i * kSector, kSector);
      // A sector that passes the start test goes only to OnDirectoryStart, even if it would also
      // pass the plain directory test.
      if (CProfessionalFatRecovery::IsDirectoryStart(sector)) {
        engine.OnDirectoryStart(sector, at + i);
      } else if (fat::IsFatDirectorySector(sector.data(), kSector)) {
        engine.OnDirectorySector(sector, at + i);
      }
    }
  }
}

// Integer division drops a partial sector at the end.
uint64_t SectorsOf(const std::string& image) { return std::filesystem::file_size(image) / kSector; }

// Every listed record by path ("/a/b.txt", folders end with "/"), with the
// depth each folder was listed with. Bounded, so a looping tree fails.
struct Tree {
  std::map<std::string, FoundItemRecord> byPath;
  std::map<std::string, int32_t> depthOf;
};

Tree WalkTree(IFileRecoveryParse& engine) {
  Tree tree;
  struct Node {
    std::string path;
    FoundItemRecord record;
    int32_t depth;
  };
  // The root node has path "/" and depth 0 and is listed with a null record.
  std::vector<Node> pending{{"/", {}, 0}};
  for (int listings = 0; !pending.empty() && listings < 100000; ++listings) {
    const Node n = pending.back();
    pending.pop_back();
    std::vector<FoundItemRecord> children;
    EXPECT_EQ(engine.ListChildren(n.depth == 0 ? nullptr : &n.record, n.depth, children), kSuccess);
    for (const FoundItemRecord& c : children) {
      // Folders get a trailing slash, so a folder and a file of the same name keep separate keys.
      const std::string path = n.path + std::string(c.Name()) + (c.isFolder != 0 ? "/" : "");
      tree.byPath[path] = c;
      if (c.isFolder != 0) {
        // A folder's depth is its parent's plus one, so the root's children are listed at depth 1.
        tree.depthOf[path] = n.depth + 1;
        pending.push_back({path, c, n.depth + 1});
      }
    }
  }
  EXPECT_TRUE(pending.empty()) << "the folder tree does not end";
  return tree;
}

struct FormattedEngine {
  TempDir logs;
  std::unique_ptr<CProfessionalFatRecovery> engine = std::make_unique<CProfessionalFatRecovery>();

  // Order matters: the log folder is set before the image is opened, then the formatted log
  // begins, then the boot sector's geometry is added as a candidate.
  explicit FormattedEngine(const std::string& image) {
    engine->SetScanLogFolder(logs.path() + "/");
    EXPECT_EQ(engine->OpenImageSource(image, 7), kSuccess);
    EXPECT_EQ(engine->BeginFormattedLog(), kSuccess);
    EXPECT_EQ(engine->AddBootSectorGeometry(), kSuccess);
  }
};

// Clusters 5 and 9 at sectors 10000 and 10032 give 32 / 4 = 8 sectors per cluster, with cluster 2
// at 10000 - 3 × 8 = 9976. A partition start of 9000 makes that 976, and a partition start of 9980
// puts cluster 2 before the partition, so no candidate results.
TEST(FatFormattedGeometry, TwoDirectoryStartsGiveClusterSizeAndDataStart) {
  struct Case {
    const char* what;
    fat::DirectoryObservation a, b;
    uint64_t partitionStart;
    bool found;
    uint32_t sectorsPerCluster, dataStart;
  };
  const Case cases[] = {
      {"clusters 5 and 9 at 10000 and 10032", {5, 10000}, {9, 10032}, 0, true, 8, 9976},
      {"the same seen in the other order", {9, 10032}, {5, 10000}, 0, true, 8, 9976},
      {"counted from a partition start", {5, 10000}, {9, 10032}, 9000, true, 8, 976},
      {"sector gap no whole multiple", {5, 10000}, {9, 10030}, 0, false, 0, 0},
      {"three sectors per cluster", {5, 10000}, {8, 10009}, 0, false, 0, 0},
      {"larger cluster at the smaller sector", {5, 10032}, {9, 10000}, 0, false, 0, 0},
      {"one cluster twice", {5, 10000}, {5, 10032}, 0, false, 0, 0},
      {"cluster 2 before the partition", {5, 10000}, {9, 10032}, 9980, false, 0, 0},
  };
  for (const Case& c : cases) {
    const auto got = fat::DeriveCandidate(c.a, c.b, c.partitionStart);
    ASSERT_EQ(got.has_value(), c.found) << c.what;
    if (!got) continue;
    EXPECT_EQ(got->sectorsPerCluster, c.sectorsPerCluster) << c.what;
    EXPECT_EQ(got->dataStart, c.dataStart) << c.what;
  }
  // 8 sectors per cluster, data start 9976, partition start 0.
  const fat::FatGeometryCandidate g{8, 9976, 0};
  // (10000 - 9976) / 8 + 2 = 5.
  EXPECT_EQ(g.ClusterStartingAt(10000), 5u);
  EXPECT_FALSE(g.ClusterStartingAt(10001).has_value());
  // Sector 10007 is the last of cluster 5's sectors, 10000 to 10007.
  EXPECT_EQ(g.ClusterContaining(10007), 5u);
  EXPECT_EQ(g.ClusterStartingAt(9975), 0u) << "the fixed root lies before the data area";
  // A sector further before the data start maps to no cluster at all.
  EXPECT_FALSE(g.ClusterStartingAt(9943).has_value());
}

// The same through the hooks: two directory starts of a volume without a
// boot sector give the engine its geometry, and the file waiting in the
// first folder is written with it.
TEST(FatFormattedGeometry, TheHooksDeriveTheGeometryAndWriteWaitingFiles) {
  // Builds a folder's first sector with "." naming `cluster`, only the low word of ".." set to
  // `parent`, and NOTE.TXT at cluster 40 with 100 bytes.
  auto start = [](uint32_t cluster, uint32_t parent) {
    FatTestImage img;
    img.MakeFolder(3, 2);
    uint8_t* s = img.Cluster(3);
    PutU16le(s + 20, static_cast<uint16_t>(cluster >> 16));
    PutU16le(s + 26, static_cast<uint16_t>(cluster));
    PutU16le(s + 32 + 26, static_cast<uint16_t>(parent));
    img.PutEntry(3, 2, "NOTE    TXT", 0x20, 40, 100);
    return std::vector<uint8_t>(s, s + kSector);
  };
  const std::vector<uint8_t> first = start(5, 0);
  const std::vector<uint8_t> second = start(9, 5);
  // 10100 sectors, so both starts lie inside the image.
  std::vector<uint8_t> bytes(10100 * kSector, 0);
  std::copy(first.begin(), first.end(), bytes.begin() + 10000 * kSector);
  std::copy(second.begin(), second.end(), bytes.begin() + 10032 * kSector);
  TempDir dir;
  WriteWholeFile(dir / "lost.img", bytes);
  FormattedEngine f(dir / "lost.img");
  f.engine->OnDirectoryStart(first, 10000);
  // One start alone gives no geometry, so its file waits.
  EXPECT_TRUE(f.engine->State().candidates.empty());
  EXPECT_EQ(f.engine->State().waitingFiles.size(), 1u);
  // With the second start, 32 sectors and 4 clusters apart, the geometry becomes 8 sectors per
  // cluster with data start 9976, and the waiting file is placed.
  f.engine->OnDirectoryStart(second, 10032);
  ASSERT_EQ(f.engine->State().candidates.size(), 1u);
  EXPECT_EQ(f.engine->State().candidates[0].geometry, (fat::FatGeometryCandidate{8, 9976, 0}));
  EXPECT_TRUE(f.engine->State().waitingFiles.empty());
  EXPECT_EQ(f.engine->FinishSweep(), kSuccess);
  const Tree tree = WalkTree(*f.engine);
  // Folders listed without an entry of their own appear as LostFolder plus their cluster number,
  // and the short name is listed in lower case.
  ASSERT_TRUE(tree.byPath.count("/LostFolder5/note.txt")) << "first folder's file";
  ASSERT_TRUE(tree.byPath.count("/LostFolder5/LostFolder9/note.txt")) << "second folder's file";
  const FoundItemRecord& r = tree.byPath.at("/LostFolder5/note.txt");
  EXPECT_EQ(int32_t{r.engineKind}, 3);
  // Each record carries the geometry it was placed with: data start 9976, clusters of 4096 bytes,
  // the sector 10000 where its entry was read, and first cluster 40.
  EXPECT_EQ(uint64_t{r.dataStartSector}, 9976u);
  EXPECT_EQ(int32_t{r.clusterBytes}, 8 * 512);
  EXPECT_EQ(uint64_t{r.entrySector}, 10000u);
  EXPECT_EQ(int32_t{r.firstUnit}, 40);
}

class FatFormattedImages : public ::testing::TestWithParam<const char*> {};

// The old volume comes back by name; where the new format wiped a folder's
// own entry, the folder is "LostFolder<cluster>". Contiguous files come back
// byte for byte.
TEST_P(FatFormattedImages, OldFoldersAndFilesAreRebuiltByName) {
  // Files the manifest marks as gone are not expected in the tree; every other file must be listed
  // as intact with its exact size.
  KESTROVA_REQUIRE_FIXTURE(image, GetParam());
  const auto manifest = ReadManifest(image + ".manifest");
  FormattedEngine f(image);
  Sweep(*f.engine, image, 0, SectorsOf(image));
  ASSERT_EQ(f.engine->FinishSweep(), kSuccess);
  const Tree tree = WalkTree(*f.engine);
  TempDir out;
  int recovered = 0;
  for (const ManifestLine& m : manifest) {
    if (m.kind == "gone") continue;
    ASSERT_TRUE(tree.byPath.count(m.path)) << m.path << " is not listed";
    const FoundItemRecord& r = tree.byPath.at(m.path);
    EXPECT_EQ(int32_t{r.isFolder}, 0) << m.path;
    EXPECT_EQ(uint64_t{r.fileSize}, m.size) << m.path;
    EXPECT_EQ(int32_t{r.isIntact}, 1) << m.path;
    // Only contiguous files are recovered and hashed.
    if (m.kind != "contiguous") continue;
    const std::string dest = out / ("file" + std::to_string(recovered++));
    ASSERT_EQ(f.engine->Recover(&r, dest, 0), kSuccess) << m.path;
    EXPECT_EQ(Sha256OfFile(dest), m.sha256) << m.path;
  }
  EXPECT_GT(recovered, 10);
  // A folder comes back with its subtree, each file under its own name.
  const auto deep = std::find_if(manifest.begin(), manifest.end(),
                                 [](const ManifestLine& m) { return m.path.ends_with("/deep/level3.bin"); });
  ASSERT_NE(deep, manifest.end());
  // Takes the first path component with both slashes. For example, "/T/archive/deep/level3.bin"
  // gives "/T/", and recovering that folder must recreate archive/deep/level3.bin beneath the
  // destination.
  const std::string top = deep->path.substr(0, deep->path.find('/', 1) + 1);
  ASSERT_EQ(f.engine->Recover(&tree.byPath.at(top), out / "top", 0), kSuccess);
  EXPECT_EQ(Sha256OfFile(out / "top/archive/deep/level3.bin"), deep->sha256);
}

// A sweep stopped half-way, saved, and continued by a new engine from the
// saved state gives the same tree as a sweep that ran through.
TEST_P(FatFormattedImages, ASweepResumedFromSavedStateEndsTheSame) {
  KESTROVA_REQUIRE_FIXTURE(image, GetParam());
  const uint64_t total = SectorsOf(image);
  FormattedEngine whole(image);
  Sweep(*whole.engine, image, 0, total);
  ASSERT_EQ(whole.engine->FinishSweep(), kSuccess);
  const Tree expected = WalkTree(*whole.engine);

  // The old directories lie from sector 1176 on; stop among them.
  constexpr uint64_t kStop = 1183;
  TempDir logs;
  std::vector<uint8_t> blob;
  std::string logName;
  {
    // The inner scope destroys the first engine before the second one begins, as a stopped scan
    // would.
    CProfessionalFatRecovery first;
    first.SetScanLogFolder(logs.path() + "/");
    ASSERT_EQ(first.OpenImageSource(image, 7), kSuccess);
    ASSERT_EQ(first.BeginFormattedLog(), kSuccess);
    ASSERT_EQ(first.AddBootSectorGeometry(), kSuccess);
    Sweep(first, image, 0, kStop);
    ASSERT_EQ(first.SaveState(blob), kSuccess);
    // The second engine continues the same log by passing this name to BeginFormattedLog.
    logName = std::filesystem::path(first.Log()->MainPath()).filename().string();
  }
  CProfessionalFatRecovery second;
  second.SetScanLogFolder(logs.path() + "/");
  ASSERT_EQ(second.OpenImageSource(image, 7), kSuccess);
  ASSERT_EQ(second.BeginFormattedLog(logName), kSuccess);
  // The boot-sector geometry is not added again here; geometry comes only from the restored state.
  ASSERT_EQ(second.RestoreState(blob), kSuccess);
  // The sweep resumes exactly at kStop, so no sector is fed twice and none is skipped.
  Sweep(second, image, kStop, total);
  ASSERT_EQ(second.FinishSweep(), kSuccess);
  const Tree resumed = WalkTree(second);
  std::vector<std::string> want, got;
  // The two trees are compared only by path and size.
  for (const auto& [path, r] : expected.byPath) want.push_back(path + " " + std::to_string(r.fileSize));
  for (const auto& [path, r] : resumed.byPath) got.push_back(path + " " + std::to_string(r.fileSize));
  EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(Images, FatFormattedImages,
                         ::testing::Values("fat32-reformat-same.img", "fat32-reformat-bigger.img"),
                         [](const auto& info) {
                           // Turns each fixture's file name into a readable test name.
                           return std::string(info.param).find("same") != std::string::npos
                                      ? "SameSettings"
                                      : "BiggerClusters";
                         });

}  // namespace
}  // namespace kestrova::test
