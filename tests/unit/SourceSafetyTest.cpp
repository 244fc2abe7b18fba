// Recovery never writes to what it recovers from: every command leaves a
// source image byte for byte as it was, and the command line refuses to save
// recovered files onto the medium being scanned unless told to.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engines/EngineFactory.h"
#include "unit/TestSupport.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::Quote;
using test::RunCli;
// A reference to the shell helper, which returns the exit status and output like RunCli.
const auto& Shell = test::RunShell;

// A 64-bit FNV-1a hash of a whole file, and its size folded in.
uint64_t HashFile(const std::string& path) {
  // This is the FNV-1a 64-bit offset basis, and 0x100000001b3 is its prime. A file that cannot be
  // opened hashes to 0.
  uint64_t hash = 0xcbf29ce484222325ULL;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return 0;
  std::vector<unsigned char> buffer(1 << 20);
  size_t n;
  uint64_t size = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
    size += n;
    for (size_t i = 0; i < n; ++i) hash = (hash ^ buffer[i]) * 0x100000001b3ULL;
  }
  std::fclose(f);
  return hash ^ size;
}

// The macro expands to a bare if statement, so each use supplies its own semicolon.
#define KESTROVA_REQUIRE_CLI() \
  if (std::getenv("KESTROVA_CLI") == nullptr) GTEST_SKIP() << "KESTROVA_CLI is not set"

// Points the working folder of this process somewhere private for a while.
class ScopedHome {
 public:
  // The constructor records whether KESTROVA_HOME was set, and to what, so the destructor can
  // restore it or unset it. Copying is deleted so the restore runs once.
  explicit ScopedHome(const std::string& path) {
    const char* old = std::getenv("KESTROVA_HOME");
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv("KESTROVA_HOME", path.c_str(), 1);
  }
  ~ScopedHome() {
    if (had_) {
      ::setenv("KESTROVA_HOME", old_.c_str(), 1);
    } else {
      ::unsetenv("KESTROVA_HOME");
    }
  }
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

// Previews every file the engine lists, into memory or a temporary file.
int PreviewEverything(IFileRecoveryParse& engine) {
  // This is a depth-first walk with an explicit stack of folders and their depths, starting from
  // the root listing (null parent, depth 0). Each file is previewed into a 1 MiB buffer, and only
  // kSuccess counts. The 1000-listing cap ends the walk even if folders keep turning up.
  int previews = 0;
  std::vector<std::pair<FoundItemRecord, int32_t>> pending;
  std::vector<FoundItemRecord> children;
  engine.ListChildren(nullptr, 0, children);
  int32_t depth = 1;
  for (int listings = 0; listings < 1000; ++listings) {
    for (const FoundItemRecord& r : children) {
      if (r.isFolder != 0) {
        pending.emplace_back(r, depth);
        continue;
      }
      std::vector<uint8_t> buffer(1 << 20);
      auto bytes = static_cast<uint32_t>(buffer.size());
      std::string temp;
      if (engine.ExtractForPreview(&r, temp, buffer.data(), bytes, nullptr, nullptr) == kSuccess) ++previews;
    }
    if (pending.empty()) break;
    // The pair is copied out before pop_back destroys the element.
    const auto [folder, folderDepth] = pending.back();
    pending.pop_back();
    children.clear();
    engine.ListChildren(&folder, folderDepth, children);
    depth = folderDepth + 1;
  }
  return previews;
}

// Each fixture is copied into a temporary folder and hashed. Every CLI command must then leave the
// hash unchanged. On the carving image, which has no file system, the quick commands must exit 1;
// everything else exits 0 or 2. In-process quick and deep engines then preview every listed file,
// and the image must still be unchanged afterwards.
TEST(SourceSafety, NoCommandChangesTheSourceImage) {
  KESTROVA_REQUIRE_CLI();
  int checked = 0;
  // The carving image holds no file system: the quick commands refuse it (50).
  for (const char* name : {"fat16-deleted.img", "ntfs-deleted.img", "carve-512.img"}) {
    const bool hasFileSystem = std::string(name) != "carve-512.img";
    const std::string fixture = test::FixturePath(name);
    if (fixture.empty()) continue;
    SCOPED_TRACE(name);
    test::TempDir work;
    test::TempDir home;
    const std::string image = work / name;
    fs::copy_file(fixture, image);
    const uint64_t before = HashFile(image);
    auto unchanged = [&](const std::string& step) {
      EXPECT_EQ(HashFile(image), before) << step << " changed the source image";
    };
    for (const std::string& arguments :
         {"scan " + Quote(image), "scan --quick " + Quote(image), "scan --resume " + Quote(image),
          "recover --restart " + Quote(image) + " --all --out " + Quote(work / "deep"),
          "recover --quick " + Quote(image) + " --all --out " + Quote(work / "quick"),
          "image " + Quote(image) + " " + Quote(work / "copy.img")}) {
      const CliRun run = RunCli(arguments, home.path());
      if (hasFileSystem || arguments.find("--quick") == std::string::npos) {
        EXPECT_TRUE(run.exit == 0 || run.exit == 2) << arguments << "\n" << run.out;
      } else {
        EXPECT_EQ(run.exit, 1) << arguments << "\n" << run.out;
      }
      unchanged(arguments);
    }
    // The "image" command's copy must hash the same as the source.
    EXPECT_EQ(HashFile(work / "copy.img"), before);
    {
      // This points the in-process engines at the same private home folder that the CLI runs were
      // given.
      const ScopedHome scoped(home.path());
      for (const bool deep : {false, true}) {
        const auto engine = CreateEngineForImage(image, 7, deep);
        if (engine == nullptr || engine->Scan() != kSuccess) continue;
        EXPECT_GT(PreviewEverything(*engine), 0) << (deep ? "deep" : "quick");
      }
    }
    unchanged("previews");
    ++checked;
  }
  // The test is skipped only when none of the three fixtures exists.
  if (checked == 0) GTEST_SKIP() << "no fixture images (tests/fixtures/make_all.sh)";
}

// A disk image with one ext4 partition at sector 2048, attached to a loop
// device and mounted read-write; undone when the object goes.
class MountedLoopPartition {
 public:
  // Each step that fails records a problem and returns, and ok() then stays false. The destructor
  // unmounts only if the mount succeeded, and detaches only if a loop device was attached.
  explicit MountedLoopPartition(const test::TempDir& work) : mountPoint_(work / "mnt") {
    const std::string image = work / "disk.img";
    fs::create_directories(mountPoint_);
    // This creates a 24 MiB file and writes a table with one Linux partition (type 83) starting at
    // sector 2048.
    if (Shell("truncate -s 24M " + Quote(image) + " && echo 'start=2048, type=83' | sfdisk -q " +
              Quote(image))
            .exit != 0) {
      problem_ = "sfdisk could not write a partition table";
      return;
    }
    // -P makes the kernel scan the partition table, -f takes the first free device, and --show
    // prints its path, which must start with /dev/loop.
    CliRun attach = Shell("losetup -P -f --show " + Quote(image));
    if (attach.exit != 0 || attach.out.rfind("/dev/loop", 0) != 0) {
      problem_ = "losetup could not attach the image";
      return;
    }
    disk_ = attach.out.substr(0, attach.out.find('\n'));
    // Removing "/dev/" leaves the loop device's name, which is used to look up its partition in
    // sysfs.
    const std::string name = disk_.substr(5);
    // If the kernel has not listed the partition, partx -a adds it. The loop below then waits up
    // to 100 × 20 ms for the device node to appear.
    if (!fs::exists("/sys/block/" + name + "/" + name + "p1")) Shell("partx -a " + disk_);
    for (int i = 0; i < 100 && !fs::exists(Partition()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (Shell("mkfs.ext4 -q " + Partition()).exit != 0) {
      problem_ = "mkfs.ext4 failed on " + Partition();
      return;
    }
    mounted_ = Shell("mount " + Partition() + " " + Quote(mountPoint_)).exit == 0;
    if (!mounted_) problem_ = "mount failed on " + Partition();
  }
  ~MountedLoopPartition() {
    if (mounted_) Shell("umount " + Quote(mountPoint_));
    if (!disk_.empty()) Shell("losetup -d " + disk_);
  }
  MountedLoopPartition(const MountedLoopPartition&) = delete;
  MountedLoopPartition& operator=(const MountedLoopPartition&) = delete;

  bool ok() const { return mounted_; }
  const std::string& problem() const { return problem_; }
  const std::string& disk() const { return disk_; }
  std::string Partition() const { return disk_ + "p1"; }
  const std::string& mountPoint() const { return mountPoint_; }

 private:
  std::string mountPoint_;
  std::string disk_;
  std::string problem_;
  bool mounted_ = false;
};

// An output folder on the mounted partition is refused for the partition itself, for the whole
// disk holding it, and for a deeper path that does not exist yet. --allow-same-device lifts the
// refusal, and a folder on another medium is never refused. Refusal is detected by its message.
TEST(SourceSafety, RecoveringOntoTheScannedMediumNeedsTheFlag) {
  KESTROVA_REQUIRE_CLI();
  if (!test::IsRoot()) GTEST_SKIP() << "attaching and mounting a loop device needs root";
  test::TempDir work;
  test::TempDir home;
  test::TempDir elsewhere;
  const MountedLoopPartition loop(work);
  if (!loop.ok()) GTEST_SKIP() << "no mounted loop partition: " << loop.problem();
  const std::string onSource = loop.mountPoint() + "/recovered";
  struct Case {
    std::string source;
    std::string out;
    bool allow;
    bool refused;
  };
  const Case cases[] = {
      {loop.Partition(), onSource, false, true},
      {loop.disk(), onSource, false, true},  // the whole disk holds the partition
      {loop.Partition(), onSource + "/deeper/still", false, true},
      {loop.Partition(), onSource, true, false},
      {loop.Partition(), elsewhere / "out", false, false},
  };
  for (const Case& c : cases) {
    const std::string arguments = "recover --quick " + Quote(c.source) + " --all --out " + Quote(c.out) +
                                  (c.allow ? " --allow-same-device" : "");
    SCOPED_TRACE(arguments);
    // Whether the output folder already existed is recorded first, so the test can check that a
    // refused run did not create it.
    const bool existed = fs::exists(c.out);
    const CliRun run = RunCli(arguments, home.path());
    const bool refused = run.out.find("is on the medium being scanned") != std::string::npos;
    EXPECT_EQ(refused, c.refused) << run.out;
    if (c.refused) {
      EXPECT_EQ(run.exit, 1) << run.out;
      EXPECT_EQ(fs::exists(c.out), existed) << "a refused recovery created its folder";
    } else {
      EXPECT_EQ(run.exit, 0) << run.out;
      EXPECT_TRUE(fs::is_directory(c.out));
    }
  }
}

}  // namespace
}  // namespace kestrova
