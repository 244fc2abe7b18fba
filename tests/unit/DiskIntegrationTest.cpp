// The disk list and the image copy on real block devices: fixture disk
// images attached to loop devices (root only), a mounted volume, and for
// reading past bad sectors a device-mapper error target or, where the kernel
// has no device-mapper, a FUSE file that fails reads of chosen sectors.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "FaultyFileMount.h"
#include "TestSupport.h"
#include "platform/BlockDevices.h"
#include "sources/ImageCopyJob.h"
#include "sources/ImageDestination.h"
#include "sources/VolumeList.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using test::FaultyFileMount;
using test::WaitForPath;

// Runs a shell command; its exit status, and its first output line in `out`.
int Shell(const std::string& command, std::string* out = nullptr) {
  std::FILE* p = ::popen(("{ " + command + "; } 2>/dev/null").c_str(), "r");
  if (p == nullptr) return -1;
  std::string text;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p) != nullptr) text += buf;
  const int status = ::pclose(p);
  if (out != nullptr) *out = text.substr(0, text.find('\n'));
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The whole file, read in large pieces (the tests compare images of many MiB).
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  uint8_t buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  return bytes;
}

// The command-line program: KESTROVA_CLI, else the one in the build folder
// above this test program.
std::string CliPath() {
  if (const char* cli = std::getenv("KESTROVA_CLI"); cli != nullptr) return cli;
  std::error_code ec;
  const fs::path beside = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "kestrova";
  return fs::exists(beside, ec) ? beside.string() : std::string();
}

// A loop device over an image, detached when the object goes, whatever the
// test's outcome. Partitions are asked from the kernel; where it does not
// read partition tables itself they are added from user space.
class LoopDevice {
 public:
  LoopDevice(const std::string& image, int partitions, bool readOnly = true) {
    std::string dev;
    if (Shell(std::string("losetup ") + (readOnly ? "-r " : "") + "-P -f --show '" + image + "'", &dev) !=
            0 ||
        dev.rfind("/dev/loop", 0) != 0)
      return;
    path_ = dev;
    // The kernel scans the table before losetup returns; no partition in
    // sysfs by then means it does not read this kind of table itself.
    const std::string name = path_.substr(5);
    if (partitions > 0 && !fs::exists("/sys/block/" + name + "/" + name + "p1")) Shell("partx -a " + path_);
    for (int n = 1; n <= partitions; ++n)
      if (!WaitForPath(Partition(n))) error_ = "partition " + Partition(n) + " did not appear";
  }
  ~LoopDevice() {
    if (!path_.empty()) Shell("losetup -d " + path_);
  }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  bool ok() const { return !path_.empty() && error_.empty(); }
  std::string problem() const { return path_.empty() ? "losetup could not attach the image" : error_; }
  const std::string& path() const { return path_; }
  std::string Partition(int n) const { return path_ + "p" + std::to_string(n); }
  int disk() const { return platform::DiskNumberOf(path_); }

 private:
  std::string path_;
  std::string error_;
};

// A read-only mount, unmounted when the object goes.
class ReadOnlyMount {
 public:
  ReadOnlyMount(const std::string& device, const std::string& folder,
                const std::string& options = "ro,noload")
      : folder_(folder) {
    mounted_ = Shell("mount -o " + options + " " + device + " '" + folder + "'") == 0;
  }
  ~ReadOnlyMount() {
    if (mounted_) Shell("umount '" + folder_ + "'");
  }
  ReadOnlyMount(const ReadOnlyMount&) = delete;
  ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;
  bool ok() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

// A device-mapper device, removed when the object goes.
class DmDevice {
 public:
  DmDevice(const std::string& name, const std::string& table) : name_(name) {
    created_ = Shell("printf '" + table + "' | dmsetup create " + name_) == 0;
  }
  ~DmDevice() {
    if (created_) Shell("dmsetup remove --retry " + name_);
  }
  DmDevice(const DmDevice&) = delete;
  DmDevice& operator=(const DmDevice&) = delete;
  bool ok() const { return created_; }
  std::string path() const { return "/dev/mapper/" + name_; }

 private:
  std::string name_;
  bool created_ = false;
};

#define KESTROVA_REQUIRE_ROOT() \
  if (!test::IsRoot())          \
  GTEST_SKIP() << "attaching loop devices needs root; run the tests as root to cover real disks"

#define KESTROVA_REQUIRE_LOOP(loop) \
  if (!(loop).ok()) GTEST_SKIP() << "no loop device: " << (loop).problem()

struct Expected {
  int64_t first;
  int64_t count;
  VolumeKind kind;
  const char* fileSystem;
  uint8_t type;
  const char* label;
};

std::vector<VolumeEntry> EntriesOfDisk(int disk) {
  VolumeList list;
  EXPECT_TRUE(list.Refresh());
  std::vector<VolumeEntry> all, mine;
  list.CopyAll(all);
  for (const auto& e : all)
    if (e.diskNumber == disk) mine.push_back(e);
  return mine;
}

void ExpectEntries(const std::vector<VolumeEntry>& got, const std::vector<Expected>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(got[i].firstSector, want[i].first);
    EXPECT_EQ(got[i].sectorCount, want[i].count);
    EXPECT_EQ(KindOf(got[i]), want[i].kind);
    EXPECT_EQ(got[i].fileSystem, want[i].fileSystem);
    EXPECT_EQ(got[i].partitionType, want[i].type);
    EXPECT_EQ(got[i].label, want[i].label);
    if (i > 0) {
      EXPECT_EQ(got[i].letter, got[i - 1].letter + 1);
    }
  }
}

constexpr auto V = VolumeKind::kVolume;
constexpr auto F = VolumeKind::kFreeRegion;
constexpr auto W = VolumeKind::kWholeDisk;

TEST(DiskIntegrationTest, MbrDiskShowsItsVolumesGapAndTail) {
  KESTROVA_REQUIRE_ROOT();
  KESTROVA_REQUIRE_FIXTURE(image, "disks/mbr.img");
  LoopDevice loop(image, 3);
  KESTROVA_REQUIRE_LOOP(loop);
  test::TempDir folder;
  ReadOnlyMount mount(loop.Partition(3), folder.path());

  const auto entries = EntriesOfDisk(loop.disk());
  ExpectEntries(entries, {{2048, 73728, V, "FAT32", 0x0B, "KFAT32"},
                          {75776, 24576, F, "", 0, ""},
                          {100352, 40960, V, "NTFS", 0x07, "KNTFS"},
                          {141312, 32768, V, "ext4", 0x83, "kext4"},
                          {174080, 153600, F, "", 0, ""}});
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].volumePath, loop.Partition(1));
  EXPECT_EQ(entries[0].partitionNumber, 1);
  // Unmounted: the partition's length, nothing known to be free.
  EXPECT_EQ(entries[0].totalBytes, 73728ll * 512);
  EXPECT_EQ(entries[0].freeBytes, 0);
  if (mount.ok()) {
    EXPECT_EQ(entries[3].mountPoint, folder.path());
    EXPECT_GT(entries[3].freeBytes, 0);
    EXPECT_LT(entries[3].totalBytes, 32768ll * 512);  // the file system's own size, without its overhead
    EXPECT_EQ(entries[3].usedBytes, entries[3].totalBytes - entries[3].freeBytes);
  }
}

TEST(DiskIntegrationTest, GptDiskListsNtfsAndShowsTheUntypedExt4AsFreeSpace) {
  KESTROVA_REQUIRE_ROOT();
  KESTROVA_REQUIRE_FIXTURE(image, "disks/gpt.img");
  LoopDevice loop(image, 2);
  KESTROVA_REQUIRE_LOOP(loop);
  ExpectEntries(EntriesOfDisk(loop.disk()),
                {{2048, 40960, V, "NTFS", 0x07, "KNTFS"}, {43008, 153600, F, "", 0, ""}});
}

TEST(DiskIntegrationTest, DisksWithoutPartitionTable) {
  KESTROVA_REQUIRE_ROOT();
  KESTROVA_REQUIRE_FIXTURE(fat16, "disks/fat16.img");
  KESTROVA_REQUIRE_FIXTURE(empty, "disks/empty.img");
  LoopDevice fatLoop(fat16, 0);
  LoopDevice emptyLoop(empty, 0);
  KESTROVA_REQUIRE_LOOP(fatLoop);
  KESTROVA_REQUIRE_LOOP(emptyLoop);
  const auto fat = EntriesOfDisk(fatLoop.disk());
  ExpectEntries(fat, {{0, 65536, V, "FAT", 0x06, "KFAT16"}});
  ASSERT_EQ(fat.size(), 1u);
  EXPECT_EQ(fat[0].partitionNumber, 0);
  EXPECT_EQ(fat[0].volumePath, fatLoop.path());
  ExpectEntries(EntriesOfDisk(emptyLoop.disk()), {{0, 32768, W, "", 0, ""}});
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, int64_t firstSector, int64_t count) {
  return {bytes.begin() + firstSector * 512, bytes.begin() + (firstSector + count) * 512};
}

TEST(DiskIntegrationTest, ImagesOfAPartitionAndOfAWholeDiskAreByteIdentical) {
  KESTROVA_REQUIRE_ROOT();
  KESTROVA_REQUIRE_FIXTURE(image, "disks/mbr.img");
  LoopDevice loop(image, 3);
  KESTROVA_REQUIRE_LOOP(loop);
  const auto original = ReadFile(image);
  test::TempDir out;

  const std::string cli = CliPath();
  if (!cli.empty()) {
    // The command line resolves the partition device to its disk and place.
    EXPECT_EQ(Shell(cli + " image " + loop.Partition(1) + " " + (out / "p1.img")), 0);
    EXPECT_TRUE(ReadFile(out / "p1.img") == Slice(original, 2048, 73728));
  }
  ImageCopyJob job;
  ASSERT_EQ(CopyDeviceToImage(job, loop.disk(), 100352, 40960, out / "p2.img", nullptr), kSuccess);
  EXPECT_TRUE(ReadFile(out / "p2.img") == Slice(original, 100352, 40960));
  ImageCopyJob whole;
  ASSERT_EQ(CopyDeviceToImage(whole, loop.disk(), 0, 0, out / "disk.img", nullptr), kSuccess);
  EXPECT_EQ(whole.sectorCount, 327680);
  EXPECT_TRUE(ReadFile(out / "disk.img") == original);
}

bool DeviceMapperWorks() {
  std::string line;
  return Shell("dmsetup version | grep -i driver", &line) == 0 && !line.empty();
}

std::vector<uint8_t> Numbered(int64_t sectors) {
  std::vector<uint8_t> bytes(static_cast<size_t>(sectors) * 512);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 512 + 1);
  return bytes;
}

// Runs `kestrova image` on a source with unreadable sectors [badFirst,
// badFirst + badCount): without --skip-bad it stops; with it the image holds
// every readable sector as it is, zeros for the others, and the map names
// exactly that run.
void ExpectSkipBadCopy(const std::string& cli, const std::string& source, const std::vector<uint8_t>& bytes,
                       int64_t badFirst, int64_t badCount, const std::string& folder) {
  const std::string img = folder + "/out.img";
  // Without --skip-bad the copy stops and names the first unreadable sector.
  std::string message;
  EXPECT_EQ(Shell(cli + " image " + source + " " + img + " 2>&1", &message), 1);
  EXPECT_NE(message.find("read error at sector " + std::to_string(badFirst) + ": "), std::string::npos)
      << message;
  fs::remove(img);
  EXPECT_EQ(Shell(cli + " image --skip-bad " + source + " " + img), 2);
  auto want = bytes;
  std::fill(want.begin() + badFirst * 512, want.begin() + (badFirst + badCount) * 512, 0);
  EXPECT_TRUE(ReadFile(img) == want);
  const auto map = ReadFile(BadMapPathFor(img));
  const std::string text(map.begin(), map.end());
  std::vector<std::string> ranges;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    if (!line.empty() && line[0] != '#') ranges.push_back(line);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  EXPECT_EQ(ranges, std::vector<std::string>{std::to_string(badFirst) + " " + std::to_string(badCount)})
      << text;
}

TEST(DiskIntegrationTest, SkipBadReadsAroundADeviceMapperErrorTarget) {
  KESTROVA_REQUIRE_ROOT();
  const std::string cli = CliPath();
  if (cli.empty()) GTEST_SKIP() << "the kestrova program was not found (set KESTROVA_CLI)";
  if (!DeviceMapperWorks())
    GTEST_SKIP() << "device-mapper is not available in this kernel (dmsetup cannot reach its driver)";
  test::TempDir dir;
  const auto bytes = Numbered(8192);
  test::WriteWholeFile(dir / "backing.img", bytes);
  LoopDevice loop(dir / "backing.img", 0);
  KESTROVA_REQUIRE_LOOP(loop);
  // 64 unreadable sectors from sector 4096, page-aligned so that buffered
  // reads of their neighbours succeed.
  const std::string name = "kestrova-test-" + std::to_string(::getpid());
  DmDevice dm(name, "0 4096 linear " + loop.path() + " 0\\n4096 64 error\\n4160 4032 linear " + loop.path() +
                        " 4160\\n");
  ASSERT_TRUE(dm.ok());
  ASSERT_TRUE(WaitForPath(dm.path()));
  ExpectSkipBadCopy(cli, dm.path(), bytes, 4096, 64, dir.path());
}

TEST(DiskIntegrationTest, SkipBadReadsAroundSectorsThatFailWithEio) {
  KESTROVA_REQUIRE_ROOT();
  const std::string cli = CliPath();
  if (cli.empty()) GTEST_SKIP() << "the kestrova program was not found (set KESTROVA_CLI)";
  test::TempDir dir;
  const auto bytes = Numbered(2000);
  test::WriteWholeFile(dir / "backing.img", bytes);
  fs::create_directory(dir / "mnt");
  // An odd place and length: whole pieces before and after, and a run that
  // starts and ends inside 64 KiB pieces.
  FaultyFileMount faulty(dir / "backing.img", 101, 37, dir / "mnt");
  if (!faulty.ok()) GTEST_SKIP() << "no FUSE (libfuse3 helper not built, or /dev/fuse missing)";
  ExpectSkipBadCopy(cli, faulty.path(), bytes, 101, 37, dir.path());
}

// A whole disk's image written onto one of its own volumes would land on the
// free sectors being rescued: refused (exit 2) by the command line, through
// the same check the desktop app makes, also for a name relative to a
// current folder there.
TEST(DiskIntegrationTest, AWholeDisksImageIsRefusedOnAnyOfItsVolumes) {
  KESTROVA_REQUIRE_ROOT();
  const std::string cli = CliPath();
  if (cli.empty()) GTEST_SKIP() << "the kestrova program was not found (set KESTROVA_CLI)";
  KESTROVA_REQUIRE_FIXTURE(image, "disks/mbr.img");
  LoopDevice loop(image, 3);
  KESTROVA_REQUIRE_LOOP(loop);
  test::TempDir dir;
  fs::create_directory(dir / "mnt");
  ReadOnlyMount mount(loop.Partition(3), dir / "mnt");
  if (!mount.ok()) GTEST_SKIP() << "the ext4 partition cannot be mounted here";
  const std::string onDisk = dir / "mnt/disk.img";

  EXPECT_TRUE(ImageWouldOverwriteSource(onDisk, loop.disk(), 0, 0));
  EXPECT_TRUE(ImageWouldOverwriteSource(onDisk, loop.disk(), 141312, 32768));
  EXPECT_FALSE(ImageWouldOverwriteSource(onDisk, loop.disk(), 2048, 73728));  // another partition
  EXPECT_FALSE(ImageWouldOverwriteSource(dir / "disk.img", loop.disk(), 0, 0));

  const std::string disk = "disk:" + std::to_string(loop.disk());
  for (const std::string& line :
       {cli + " image " + disk + " " + onDisk, cli + " image " + loop.path() + " " + onDisk,
        "cd " + dir / "mnt" + " && " + cli + " image " + disk + " relative.img"}) {
    SCOPED_TRACE(line);
    std::string message;
    EXPECT_EQ(Shell(line + " 2>&1", &message), 2);
    EXPECT_NE(message.find("on the medium being copied"), std::string::npos) << message;
  }
  EXPECT_FALSE(fs::exists(dir / "mnt/relative.img"));
}

// Reading a disk without the rights to says what gives them; the code stays.
TEST(DiskIntegrationTest, ReadingADiskWithoutRightsSaysWhatIsNeeded) {
  KESTROVA_REQUIRE_ROOT();
  const std::string cli = CliPath();
  if (cli.empty()) GTEST_SKIP() << "the kestrova program was not found (set KESTROVA_CLI)";
  KESTROVA_REQUIRE_FIXTURE(image, "disks/fat16.img");
  LoopDevice loop(image, 0);
  KESTROVA_REQUIRE_LOOP(loop);
  test::TempDir home;
  fs::permissions(home.path(), fs::perms::all);
  // An unprivileged user outside the disk group.
  const std::string asNobody =
      "setpriv --reuid=65534 --regid=65534 --clear-groups env KESTROVA_HOME=" + home.path() + " " + cli;
  std::string message;
  EXPECT_EQ(Shell(asNobody + " probe " + loop.path() + " 2>&1", &message), 1);
  EXPECT_EQ(message, "kestrova: " + loop.path() +
                         ": permission denied: reading disks needs root or membership in the 'disk' group "
                         "(code 5)");
  EXPECT_EQ(Shell(asNobody + " probe --json " + loop.path(), &message), 1);
  EXPECT_NE(message.find("\"code\": 5}"), std::string::npos) << message;
}

}  // namespace
}  // namespace kestrova
