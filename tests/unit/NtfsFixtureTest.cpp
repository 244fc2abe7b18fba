// The NTFS quick engine on a volume made by mkntfs and ntfs-3g, with files
// and folders deleted through the mount (tests/fixtures/make_ntfs_deleted.sh).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engines/ntfs/CFastNtfsRecovery.h"
#include "engines/ntfs/NtfsAllocationMap.h"
#include "engines/ntfs/NtfsRecord.h"
#include "unit/TestSupport.h"

namespace kestrova {
namespace {

using test::Sha256OfFile;

constexpr const char* kImage = "ntfs-deleted.img";

// One row of the `.deleted` manifest: the byte size the recovered file must have, and its SHA-256
// as text in the same form Sha256OfFile returns.
struct DeletedFile {
  uint64_t size = 0;
  std::string sha256;
};

// Each line holds three tab-separated fields: path, size and hash. Rows are keyed by path, so a
// repeated path keeps its last row. A missing file gives an empty map, which the tests catch with
// ASSERT_FALSE. A line without a numeric size makes stoull throw and fails the test.
std::map<std::string, DeletedFile> ReadDeletedManifest(const std::string& path) {
  std::map<std::string, DeletedFile> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string name, size;
    DeletedFile f;
    std::getline(fields, name, '\t');
    std::getline(fields, size, '\t');
    std::getline(fields, f.sha256, '\t');
    f.size = std::stoull(size);
    out[name] = f;
  }
  return out;
}

// Collects every line of the `.live` list as one path; a missing file gives an empty set.
std::set<std::string> ReadLines(const std::string& path) {
  std::set<std::string> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) out.insert(line);
  return out;
}

// SetUp scans the fixture once per test and walks the whole listing into listed_, so each test
// starts from the full tree with every path already checked to appear only once.
class NtfsFixtureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = test::FixturePath(kImage);
    // FixturePath returns an empty string when the image has not been built, so the tests skip
    // instead of failing.
    if (image_.empty())
      GTEST_SKIP() << "fixture " << kImage << " is missing (tests/fixtures/ makes it as root)";
    // The scan log folder is set before the image is opened and scanned.
    engine_.SetScanLogFolder(logs_.path());
    ASSERT_EQ(engine_.OpenImageSource(image_, 3), kSuccess);
    ASSERT_EQ(engine_.Scan(), kSuccess);
    // A null folder at depth 0 asks for the root's children.
    Walk(nullptr, 0, "/");
  }

  // The listing as a tree, every path once: folders end with '/'.
  void Walk(const FoundItemRecord* folder, int32_t depth, const std::string& prefix) {
    std::vector<FoundItemRecord> children;
    // `&r` is passed to the recursive call while `children` is still alive. Each level owns its
    // own vector, so the pointer stays valid for the whole descent.
    ASSERT_EQ(engine_.ListChildren(folder, depth, children), kSuccess);
    for (const FoundItemRecord& r : children) {
      const std::string path = prefix + std::string(r.Name()) + (r.isFolder != 0 ? "/" : "");
      // emplace returns false when the key already exists, so a record reachable under two parents
      // is reported as listed twice.
      EXPECT_TRUE(listed_.emplace(path, r).second) << path << " is listed twice";
      if (r.isFolder != 0) Walk(&r, depth + 1, path);
    }
  }

  std::string image_;
  test::TempDir logs_;
  CFastNtfsRecovery engine_;
  std::map<std::string, FoundItemRecord> listed_;
};

TEST_F(NtfsFixtureTest, ListsExactlyTheDeletedFilesAndTheFoldersOnTheirPaths) {
  const std::map<std::string, DeletedFile> deleted = ReadDeletedManifest(image_ + ".deleted");
  const std::set<std::string> live = ReadLines(image_ + ".live");
  ASSERT_FALSE(deleted.empty());
  std::set<std::string> files, folders, expectedFolders;
  for (const auto& [path, record] : listed_) {
    (record.isFolder != 0 ? folders : files).insert(path);
    // Each listed item must lie past the system records; the unary plus makes the field print as a
    // number.
    EXPECT_GT(+record.firstUnit, static_cast<int32_t>(kLastSystemRecord)) << path;
    EXPECT_EQ(live.count(path), 0u) << path << " is a live file";
  }
  for (const auto& [path, file] : deleted) {
    // The search starts at index 1, so the root's slash is skipped. For "/Frag/a/b.bin" it inserts
    // "/Frag/" and "/Frag/a/", and a file at the root adds no folder.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
      expectedFolders.insert(path.substr(0, slash + 1));
  }
  std::set<std::string> expectedFiles;
  for (const auto& [path, file] : deleted) expectedFiles.insert(path);
  EXPECT_EQ(files, expectedFiles);
  EXPECT_EQ(folders, expectedFolders)
      << "deleted folders without deleted files and live-only folders stay out";
  // If a record were found but could not be reached by the walk, the found count would exceed the
  // listing and this check would fail.
  EXPECT_EQ(engine_.GetFoundCount(), listed_.size()) << "every record once, every one reachable";
  uint32_t count = 0;
  // Counting from the root (null, depth 0) counts files only, so it must match the number of
  // manifest rows.
  ASSERT_EQ(engine_.CountFiles(nullptr, 0, count), kSuccess);
  EXPECT_EQ(count, deleted.size());
}

TEST_F(NtfsFixtureTest, RecoversEveryDeletedFileWhoseClustersWereNotReused) {
  const std::map<std::string, DeletedFile> deleted = ReadDeletedManifest(image_ + ".deleted");
  // The clusters each file's runs name, checked against today's bitmap.
  SectorSource source;
  ASSERT_EQ(source.OpenImage(image_), kSuccess);
  FixupLayout fixups;
  NtfsVolumeGeometry geometry = engine_.geometry();
  DeriveRecordLayout(geometry.bytesPerSector, geometry, fixups);
  NtfsRecordReader reader(source, geometry, fixups, engine_.mftRuns());
  NtfsAllocationMap bitmap;
  ASSERT_EQ(bitmap.Load(reader), kSuccess);
  // A file counts as reused if any cluster of its $DATA runs is allocated now. NextRunCluster
  // turns each run's delta into an absolute cluster number, and the test calls it on sparse runs
  // too so that later runs stay correct. Clusters inside sparse runs are never checked.
  auto reused = [&](const FoundItemRecord& r) {
    std::vector<NtfsRun> runs;
    reader.ReadRecordRuns(r.entrySector, kAttrData, runs);
    uint64_t lcn = 0;
    for (const NtfsRun& run : runs) {
      lcn = NextRunCluster(lcn, run);
      for (uint64_t c = 0; !run.sparse && c < run.length; ++c)
        if (bitmap.IsAllocated(lcn + c)) return true;
    }
    return false;
  };

  test::TempDir out;
  std::set<std::string> compared;
  int n = 0;
  for (const auto& [path, r] : listed_) {
    if (r.isFolder != 0 || reused(r)) continue;
    // Numbered output names keep files with the same leaf name in different folders from
    // overwriting each other.
    const std::string destination = out / (std::to_string(++n) + ".out");
    ASSERT_EQ(engine_.Recover(&r, destination, 0), kSuccess) << path;
    const DeletedFile& expected = deleted.at(path);
    EXPECT_EQ(std::filesystem::file_size(destination), expected.size) << path;
    EXPECT_EQ(Sha256OfFile(destination), expected.sha256) << path;
    compared.insert(path);
  }
  // These paths must survive the reuse filter, so the comparison loop cannot quietly pass by
  // skipping every interesting file.
  for (const char* path : {"/tiny.txt", "/empty.dat", "/Projects/report.bin", "/Frag/interleaved-A.bin",
                           "/Frag/interleaved-B.bin", "/Frag/sparse.bin", "/Frag/many names.bin"})
    EXPECT_EQ(compared.count(path), 1u) << path << " was not compared (its clusters were reused)";
}

TEST_F(NtfsFixtureTest, CommandLineRecoversEveryDeletedFile) {
  const char* cli = std::getenv("KESTROVA_CLI");
  if (cli == nullptr) GTEST_SKIP() << "KESTROVA_CLI is not set (ctest sets it)";
  const std::map<std::string, DeletedFile> deleted = ReadDeletedManifest(image_ + ".deleted");
  test::TempDir home, out;
  // KESTROVA_HOME points the tool at a throwaway home, and all of its output goes to a log file
  // there, so only the recovered files land in `out`.
  const std::string command = "KESTROVA_HOME='" + home.path() + "' '" + cli + "' recover '" + image_ +
                              "' --out '" + out.path() + "' --all > '" + home.path() + "/log' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // Output file names are not compared, only contents. A multiset keeps the count when two deleted
  // files have the same hash.
  std::multiset<std::string> recovered, expected;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(out.path()))
    if (entry.is_regular_file()) recovered.insert(Sha256OfFile(entry.path().string()));
  for (const auto& [path, file] : deleted) expected.insert(file.sha256);
  EXPECT_EQ(recovered, expected);
}

}  // namespace
}  // namespace kestrova
