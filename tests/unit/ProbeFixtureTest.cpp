// The file-system probes against images made by the real formatting tools
// (tests/fixtures/make_*.sh), directly and through `kestrova probe`.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "core/ByteReader.h"
#include "core/ResultCode.h"
#include "engines/EngineFactory.h"
#include "engines/FileSystemProbes.h"
#include "unit/TestSupport.h"

namespace kestrova {
namespace {

struct ImageCase {
  const char* image;
  FileSystemClass expected;
  int fatBits;  // 12, 16 or 32 for FAT images, else 0
};

// fat32-small.img keeps its total in the 16-bit field and has fewer clusters
// than FAT32 normally needs; it must still count as FAT32, not FAT16.
constexpr ImageCase kImages[] = {
    {"fat12.img", FileSystemClass::Fat, 12}, {"fat16.img", FileSystemClass::Fat, 16},
    {"fat32.img", FileSystemClass::Fat, 32}, {"fat32-small.img", FileSystemClass::Fat, 32},
    {"ntfs.img", FileSystemClass::Ntfs, 0},  {"ntfs-empty.img", FileSystemClass::Ntfs, 0},
    {"ext4.img", FileSystemClass::Ext, 0},
};

std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command; returns its exit status (-1 when it did not exit
// normally) and what it printed on standard output.
int RunCommand(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buf[4096];
  size_t got = 0;
  while ((got = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, got);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string CliPath() {
  const char* v = std::getenv("KESTROVA_CLI");
  return v != nullptr ? std::string(v) : std::string();
}

std::string JsonFileSystem(FileSystemClass c) {
  return std::string("\"file_system\": \"") + FileSystemClassName(c) + "\"";
}

class ProbeFixture : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ProbeFixture, ClassifiesTheBootArea) {
  const ImageCase& c = GetParam();
  KESTROVA_REQUIRE_FIXTURE(path, c.image);
  BootArea area;
  ASSERT_EQ(ReadImageBootArea(path, area), kSuccess);
  EXPECT_EQ(area.fileSystem, c.expected);
  EXPECT_EQ(area.sectorSize, 512u);

  const std::span<const uint8_t> sector(area.bytes.data(), 512);
  EXPECT_EQ(IsNtfsBootSector(sector), c.expected == FileSystemClass::Ntfs);
  EXPECT_EQ(IsFatBootSector(sector), c.expected == FileSystemClass::Fat);
  EXPECT_EQ(IsExtSuperblock(std::span<const uint8_t>(area.bytes).subspan(1024, 1024)),
            c.expected == FileSystemClass::Ext);
  EXPECT_FALSE(IsBitLockerVolume(sector));
  if (c.fatBits != 0) {
    EXPECT_EQ(IsFat32Bpb(sector), c.fatBits == 32);
    EXPECT_EQ(IsFat1216Bpb(sector), c.fatBits != 32);
  }
}

TEST_P(ProbeFixture, CliReportsTheFileSystem) {
  const ImageCase& c = GetParam();
  KESTROVA_REQUIRE_FIXTURE(path, c.image);
  const std::string cli = CliPath();
  if (cli.empty()) GTEST_SKIP() << "KESTROVA_CLI is not set";
  std::string out;
  ASSERT_EQ(RunCommand(ShellQuote(cli) + " probe " + ShellQuote(path) + " --json", out), 0) << out;
  EXPECT_NE(out.find(JsonFileSystem(c.expected)), std::string::npos) << out;
  EXPECT_NE(out.find("\"kind\": \"image\""), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Images, ProbeFixture, ::testing::ValuesIn(kImages),
                         [](const ::testing::TestParamInfo<ImageCase>& info) {
                           std::string name;
                           for (const char* p = info.param.image; *p != '\0' && *p != '.'; ++p)
                             name += (*p == '-') ? '_' : *p;
                           return name;
                         });

// The two FAT32 images exist for their different total-sector fields; if a
// newer mkfs.fat placed the totals differently, the small case would go
// untested without notice.
TEST(ProbeFixtureImages, Fat32TotalsSitInTheFieldsTheyAreMadeFor) {
  KESTROVA_REQUIRE_FIXTURE(big, "fat32.img");
  KESTROVA_REQUIRE_FIXTURE(small, "fat32-small.img");
  BootArea bigArea, smallArea;
  ASSERT_EQ(ReadImageBootArea(big, bigArea), kSuccess);
  ASSERT_EQ(ReadImageBootArea(small, smallArea), kSuccess);
  const ByteReader b(bigArea.bytes), s(smallArea.bytes);
  EXPECT_EQ(b.u16le(19), 0u);
  EXPECT_GT(b.u32le(32), 65535u);
  EXPECT_NE(s.u16le(19), 0u);
  EXPECT_EQ(s.u32le(32), 0u);
}

TEST(ProbeFixtureCli, MissingSourceFails) {
  const std::string cli = CliPath();
  if (cli.empty()) GTEST_SKIP() << "KESTROVA_CLI is not set";
  test::TempDir dir;
  std::string out;
  const int status =
      RunCommand(ShellQuote(cli) + " probe " + ShellQuote(dir / "absent.img") + " --json 2>&1", out);
  EXPECT_NE(status, 0) << out;
  EXPECT_EQ(out.find("\"file_system\""), std::string::npos) << out;
}

// Attaches an image read-only to a free loop device and detaches it again
// however the test ends.
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& image) {
    std::string out;
    if (RunCommand("losetup -P -f --show -r " + ShellQuote(image) + " 2>&1", out) != 0) {
      error_ = out;
      return;
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    device_ = out;
  }
  ~LoopDevice() {
    std::string ignored;
    if (!device_.empty()) RunCommand("losetup -d " + ShellQuote(device_) + " 2>&1", ignored);
  }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  const std::string& device() const { return device_; }
  const std::string& error() const { return error_; }

 private:
  std::string device_;
  std::string error_;
};

TEST(ProbeFixtureLoop, CliReportsFatOnALoopDevice) {
  if (!test::IsRoot()) GTEST_SKIP() << "attaching a loop device needs root";
  KESTROVA_REQUIRE_FIXTURE(path, "fat16.img");
  const std::string cli = CliPath();
  if (cli.empty()) GTEST_SKIP() << "KESTROVA_CLI is not set";
  const LoopDevice loop(path);
  if (loop.device().empty()) GTEST_SKIP() << "no loop device could be attached: " << loop.error();
  std::string out;
  ASSERT_EQ(RunCommand(ShellQuote(cli) + " probe " + ShellQuote(loop.device()) + " --json", out), 0) << out;
  EXPECT_NE(out.find(JsonFileSystem(FileSystemClass::Fat)), std::string::npos) << out;
}

}  // namespace
}  // namespace kestrova
