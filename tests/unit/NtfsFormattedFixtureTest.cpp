// The deep scan's NTFS engine swept over volumes made by mkntfs and ntfs-3g
// whose live file system no longer leads to the old files: one quick-formatted
// again, one with its boot sector and first MFT records zeroed
// (tests/fixtures/make_ntfs_formatted.sh).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/RecoverDestination.h"
#include "unit/NtfsSweepDriver.h"
#include "unit/TestSupport.h"

namespace kestrova {
namespace {

// One line of the image's manifest: the file's path from the volume root, its size in bytes and
// the hex SHA-256 of its content.
struct ManifestFile {
  std::string path;
  uint64_t size = 0;
  std::string sha256;
};

// Splits each line at tabs into path, size and hash. A manifest that cannot be opened gives an
// empty list, which the test refuses. A line with no numeric size makes std::stoull throw.
std::vector<ManifestFile> ReadManifest(const std::string& path) {
  std::vector<ManifestFile> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    ManifestFile f;
    std::string size;
    std::getline(fields, f.path, '\t');
    std::getline(fields, size, '\t');
    std::getline(fields, f.sha256, '\t');
    f.size = std::stoull(size);
    out.push_back(f);
  }
  return out;
}

std::string Sha256OfFile(const std::string& path) {
  std::string quoted = "'";
  // Wraps the path in single quotes for the shell and turns each quote inside it into '\'', so a'b
  // becomes 'a'\''b' once the closing quote is added below.
  for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  FILE* p = ::popen(("sha256sum < " + quoted + "'").c_str(), "r");
  if (p == nullptr) return {};
  char hex[65] = {};
  // Keeps only the first 64 characters, the hex digest, and drops whatever sha256sum prints after
  // it. A failed popen or a short read yields a shorter string that cannot match.
  const size_t n = std::fread(hex, 1, 64, p);
  ::pclose(p);
  return std::string(hex, n);
}

class NtfsFormattedFixtureTest : public ::testing::TestWithParam<const char*> {};

TEST_P(NtfsFormattedFixtureTest, FindsTheOldFilesInTheirFoldersAndCopiesThemExactly) {
  KESTROVA_REQUIRE_FIXTURE(image, GetParam());
  test::TempDir logs;
  test::TempDir out;
  CProfessionalNtfsRecovery engine;
  engine.SetScanLogFolder(logs.path() + "/");
  ASSERT_EQ(engine.OpenImageSource(image, 9), kSuccess);
  ASSERT_EQ(engine.StartNtfsScanLog(""), kSuccess);
  SectorSource sweep;
  ASSERT_EQ(sweep.OpenImage(image), kSuccess);
  test::SweepSectors(engine, sweep, 0, static_cast<uint64_t>(sweep.TotalSectors()));
  EXPECT_EQ(engine.ListFolderCandidates(), kSuccess);
  // The cluster size found must differ by image. An estimate of 2 sectors gives 1024 bytes,
  // expected only for the wiped image, and an estimate of 8 gives 4096 for the reformatted one.
  EXPECT_EQ(engine.sectorsPerClusterEstimate() * 512,
            std::string(GetParam()) == "ntfs-wiped.img" ? 1024 : 4096);

  const std::map<std::string, FoundItemRecord> tree = test::ListTree(engine);
  const std::vector<ManifestFile> manifest = ReadManifest(image + ".manifest");
  ASSERT_FALSE(manifest.empty());
  for (const ManifestFile& m : manifest) {
    SCOPED_TRACE(m.path);
    const auto it = tree.find(m.path);
    ASSERT_NE(it, tree.end()) << "not listed under its folders";
    const FoundItemRecord& r = it->second;
    EXPECT_EQ(+r.engineKind, static_cast<int32_t>(EngineKind::ProfessionalNtfs));
    EXPECT_EQ(+r.isFolder, 0);
    EXPECT_EQ(+r.fileSize, m.size);
    EXPECT_EQ(+r.partitionStartSector, 0u);
    std::string chain;
    EXPECT_EQ(engine.GetFolderPath(&r, chain), kSuccess);
    // The folder chain plus the name must rebuild the manifest path: for example, chain "Docs/"
    // and name "a.txt" give "/Docs/a.txt".
    EXPECT_EQ("/" + chain + std::string(r.Name()), m.path);
    const std::string destination = BuildRecoverDestination(out.path(), r.Name());
    ASSERT_EQ(engine.Recover(&r, destination, CountPathSeparators(out.path())), kSuccess);
    EXPECT_EQ(Sha256OfFile(destination), m.sha256);
  }
}

INSTANTIATE_TEST_SUITE_P(Images, NtfsFormattedFixtureTest,
                         ::testing::Values("ntfs-formatted.img", "ntfs-wiped.img"), [](const auto& info) {
                           return std::string(info.param) == "ntfs-wiped.img" ? "Wiped" : "Reformatted";
                         });

}  // namespace
}  // namespace kestrova
