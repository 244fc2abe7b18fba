// Crafted media and hostile surroundings: a file system too damaged for its
// quick engine is still swept by the deep scan, and the program's own files
// (working folder, scan logs) are private and never written through a link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/FileHandle.h"
#include "platform/Paths.h"
#include "unit/TestSupport.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A FAT32 volume holding one deleted picture, with its boot sector's root cluster
// (offset 44) set to `rootCluster`.
bool MakeFat32(const std::string& image, const std::string& picture, uint32_t rootCluster) {
  if (test::RunShell("mkfs.fat -C -F 32 " + test::Quote(image) + " 65536 && mcopy -i " + test::Quote(image) +
                     " " + test::Quote(picture) + " ::/PIC.JPG && mdel -i " + test::Quote(image) +
                     " ::/PIC.JPG")
          .exit != 0)
    return false;
  const int fd = ::open(image.c_str(), O_WRONLY);
  if (fd < 0) return false;
  uint8_t le[4] = {static_cast<uint8_t>(rootCluster), static_cast<uint8_t>(rootCluster >> 8),
                   static_cast<uint8_t>(rootCluster >> 16), static_cast<uint8_t>(rootCluster >> 24)};
  const bool ok = ::pwrite(fd, le, sizeof le, 44) == sizeof le;
  ::close(fd);
  return ok;
}

TEST(CraftedMedia, DeepScanSweepsWhatTheQuickEngineRefuses) {
  if (std::getenv("KESTROVA_CLI") == nullptr) GTEST_SKIP() << "KESTROVA_CLI is not set";
  KESTROVA_REQUIRE_FIXTURE(picture, "samples/sample.jpg");
  struct Case {
    const char* name;
    uint32_t rootCluster;
  };
  const Case cases[] = {{"sound root cluster", 2}, {"root cluster past the volume", 0x0FFFFFF0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    ASSERT_TRUE(MakeFat32(dir / "fat32.img", picture, c.rootCluster)) << "mkfs.fat or mtools failed";
    const test::CliRun run = test::RunCli("scan " + test::Quote(dir / "fat32.img"), dir.path());
    EXPECT_EQ(run.exit, 0) << run.out;
    std::string listed = run.out;
    for (char& ch : listed) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_NE(listed.find(".jpg"), std::string::npos) << "the picture was not found:\n" << run.out;
  }
}

TEST(CraftedMedia, WorkingFolderAndScanLogsArePrivate) {
  if (std::getenv("KESTROVA_CLI") == nullptr) GTEST_SKIP() << "KESTROVA_CLI is not set";
  KESTROVA_REQUIRE_FIXTURE(picture, "samples/sample.jpg");
  test::TempDir dir;
  ASSERT_TRUE(MakeFat32(dir / "fat32.img", picture, 2));
  ::umask(022);  // what most users have: folders would otherwise come out 0755
  ASSERT_EQ(test::RunCli("scan " + test::Quote(dir / "fat32.img"), dir / "home").exit, 0);
  const std::string working = dir / "home/KestrovaRecovery/ScanLog";
  EXPECT_EQ(ModeOf(dir / "home/KestrovaRecovery"), 0700u);
  EXPECT_EQ(ModeOf(working), 0700u);
  EXPECT_EQ(ModeOf(working + "/1"), 0700u);
  EXPECT_EQ(ModeOf(working + "/config"), 0600u);
  int logs = 0;
  for (const auto& entry : fs::directory_iterator(working + "/1")) {
    EXPECT_EQ(ModeOf(entry.path()), 0600u) << entry.path();
    ++logs;
  }
  EXPECT_GT(logs, 0);
}

// The program's own files are never opened through a link someone put in
// their place: the link's target stays as it was.
TEST(CraftedMedia, OwnFilesRefuseLinks) {
  test::TempDir dir;
  test::WriteWholeFile(dir / "elsewhere", {'k', 'e', 'e', 'p'});
  fs::create_symlink(dir / "elsewhere", dir / "log");
  platform::FileHandle file;
  EXPECT_NE(file.OpenReadWriteCreate(dir / "log"), kSuccess);
  EXPECT_NE(file.CreateTruncate(dir / "log"), kSuccess);
  EXPECT_EQ(test::ReadWholeFile(dir / "elsewhere").size(), 4u);
}

}  // namespace
}  // namespace kestrova
