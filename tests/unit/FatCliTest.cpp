// The scan and recover commands (quick scans) over FAT images, and over a partition of a
// disk attached to a loop device (root only).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "unit/FatEngineSupport.h"
#include "unit/TestSupport.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::Quote;
using test::RunCli;

#define KESTROVA_REQUIRE_CLI() \
  if (std::getenv("KESTROVA_CLI") == nullptr) GTEST_SKIP() << "KESTROVA_CLI is not set"

// Runs the scan command twice on one image, as text and then with --json, and checks the totals
// and sample lines in each. Both runs get the same temporary folder as their home argument to
// RunCli.
TEST(FatCli, ScanListsTheTreeWithASummary) {
  KESTROVA_REQUIRE_CLI();
  KESTROVA_REQUIRE_FIXTURE(image, "fat16-deleted.img");
  test::TempDir home;
  const CliRun text = RunCli("scan --quick " + Quote(image), home.path());
  ASSERT_EQ(text.exit, 0) << text.out;
  // The text summary must give the same totals, 13 files and 6 folders, that the JSON summary
  // repeats below.
  EXPECT_NE(text.out.find("13 files, 6 folders found\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("file    deleted  damaged          3267"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("/!rash/!nner/!ravo.bin\n"), std::string::npos);
  // This name must appear nowhere in the listing.
  EXPECT_EQ(text.out.find("keep.txt"), std::string::npos);

  const CliRun json = RunCli("scan --quick --json " + Quote(image), home.path());
  ASSERT_EQ(json.exit, 0) << json.out;
  // The JSON summary also counts one hidden damaged photo, which the text check above does not
  // look for.
  EXPECT_NE(json.out.find("\"files\": 13, \"folders\": 6, \"hidden_damaged_photos\": 1}"), std::string::npos);
  // Matches the whole prefix of one record for a deleted but intact file with a non-ASCII long
  // name. The match covers field order and spacing, so any change to the JSON layout fails here.
  EXPECT_NE(json.out.find("{\"path\": \"/live/Långt namn på fil.txt\", \"name\": \"Långt namn på fil.txt\", "
                          "\"folder\": false, \"deleted\": true, \"intact\": true, \"size\": 1320, "
                          "\"written\": \"2023-11-14 22:13:20\""),
            std::string::npos)
      << json.out;
}

// First recovers every file into an empty folder. Then it recovers a subset by extension into the
// same folder, to show that files already there keep their bytes and new copies get a numbered
// name.
TEST(FatCli, RecoverCopiesIntoCategoryFoldersAndNeverOverwrites) {
  KESTROVA_REQUIRE_CLI();
  KESTROVA_REQUIRE_FIXTURE(image, "fat16-deleted.img");
  test::TempDir home;
  test::TempDir out;
  const CliRun first =
      RunCli("recover --quick " + Quote(image) + " --out " + Quote(out.path()) + " --all", home.path());
  // The fragmented file and the reused document come back short: exit 2.
  EXPECT_EQ(first.exit, 2) << first.out;
  // Eleven of thirteen: the two files that come back short are not counted as recovered.
  EXPECT_NE(first.out.find("Recovered 11 of 13 files to " + out.path() + "\n"), std::string::npos)
      << first.out;
  // The failure line gives the source path, the planned destination in the "others" category
  // folder, and the reason.
  EXPECT_NE(first.out.find("Failed     /frag/!ig.bin -> " + out.path() + "/others/!ig.bin: Reached the end"),
            std::string::npos)
      << first.out;
  // A failed copy leaves nothing that would pass for the file.
  EXPECT_FALSE(fs::exists(out / "others/!ig.bin"));
  // The second short file would have gone to the document folder, and it is absent as well.
  EXPECT_FALSE(fs::exists(out / "document/!eport.pdf"));
  // Each contiguous file in the fixture's manifest must come back byte for byte. Its category
  // folder is chosen here from the extension alone: ".txt" goes to "document" and every other file
  // goes to "others".
  for (const auto& m : test::ReadManifest(image + ".manifest")) {
    if (m.kind != "contiguous") continue;
    // Takes the base name after the last slash. With no slash, rfind returns npos, npos + 1 wraps
    // to 0, and the whole path is used.
    const std::string name = m.path.substr(m.path.rfind('/') + 1);
    // The length check keeps substr from being called with size() - 4 on names of four characters
    // or fewer.
    const std::string folder =
        name.size() > 4 && name.substr(name.size() - 4) == ".txt" ? "document" : "others";
    EXPECT_EQ(test::Sha256OfFile(out / (folder + "/" + name)), m.sha256) << name;
  }
  // Bytes from the first run, compared after the second run to show the file was not overwritten.
  const auto before = test::ReadWholeFile(out / "others/!any.bin");
  // The extensions are given in mixed case and with and without a leading dot; the 9 matching
  // files expected below show that both forms select files.
  const CliRun second = RunCli(
      "recover --quick " + Quote(image) + " --out " + Quote(out.path()) + " --ext PDF,.bin", home.path());
  // The same two short files fail again, so 7 of the 9 matching files are written.
  EXPECT_NE(second.out.find("Recovered 7 of 9 files to"), std::string::npos) << second.out;
  // A clash with an existing name is settled by adding "(1)" before the extension.
  EXPECT_TRUE(fs::exists(out / "others/!any(1).bin"));
  EXPECT_FALSE(fs::exists(out / "document/!eport.pdf"));
  EXPECT_EQ(test::ReadWholeFile(out / "others/!any.bin"), before);
}

// Checks exit code 1 and the message for a missing image, and for recover when no file selection
// is given.
TEST(FatCli, ErrorsSayWhatWentWrongAndExitNonZero) {
  KESTROVA_REQUIRE_CLI();
  KESTROVA_REQUIRE_FIXTURE(image, "fat16-deleted.img");
  test::TempDir home;
  const CliRun missing = RunCli("scan --quick " + Quote(home / "missing.img"), home.path());
  EXPECT_EQ(missing.exit, 1);
  // The message is matched literally, including the code in parentheses.
  EXPECT_NE(missing.out.find("The system cannot find the file specified. (code 2)"), std::string::npos)
      << missing.out;
  // Recover with --out but with neither --all nor --ext is rejected with exit 1, and the message
  // names both options.
  const CliRun noChoice =
      RunCli("recover --quick " + Quote(image) + " --out " + Quote(home / "out"), home.path());
  EXPECT_EQ(noChoice.exit, 1);
  EXPECT_NE(noChoice.out.find("--all or --ext"), std::string::npos) << noChoice.out;
}

// A loop device over a disk whose FAT16 partition starts at sector 2048.
class PartitionedLoop {
 public:
  // Attaches the image read-only to the first free loop device with partition scanning, and keeps
  // the device path that losetup prints. If popen fails or nothing is printed, device_ stays empty
  // and the object does nothing further.
  explicit PartitionedLoop(const std::string& image) {
    std::FILE* p = ::popen(("losetup -r -P -f --show " + Quote(image) + " 2>/dev/null").c_str(), "r");
    if (p == nullptr) return;
    char buf[256] = {};
    // Keeps only the first line of output, at most 255 characters.
    if (std::fgets(buf, sizeof buf, p) != nullptr) device_ = buf;
    ::pclose(p);
    while (!device_.empty() && device_.back() == '\n') device_.pop_back();
    // Where the kernel does not read the partition table itself, it is told
    // about the partitions from user space.
    const std::string name = device_.substr(device_.rfind('/') + 1);
    // Partitions count as known when sysfs already shows the device's first partition, or else
    // when partx manages to add them. Because of the ||, partx runs only when the sysfs entry is
    // missing.
    partitionsKnown_ =
        !device_.empty() && (fs::exists("/sys/block/" + name + "/" + name + "p1") ||
                             std::system(("partx -a " + Quote(device_) + " 2>/dev/null").c_str()) == 0);
  }
  // Detaches the device the constructor attached. A failed detach marks the running test as failed
  // instead of throwing from a destructor.
  ~PartitionedLoop() {
    if (!device_.empty() && std::system(("losetup -d " + Quote(device_)).c_str()) != 0) {
      ADD_FAILURE() << "could not detach " << device_;
    }
  }
  // Copying is deleted, so only one object can ever detach a given device.
  PartitionedLoop(const PartitionedLoop&) = delete;
  PartitionedLoop& operator=(const PartitionedLoop&) = delete;
  // Returns the first partition's device path, or an empty string when partitions are not known or
  // the node never appears.
  std::string Partition() const {
    if (!partitionsKnown_) return {};
    const std::string path = device_ + "p1";
    // Polls up to 100 times at 20 ms, about two seconds in all, because the node can appear some
    // time after the partitions are announced.
    for (int i = 0; i < 100 && !device_.empty() && !fs::exists(path); ++i) ::usleep(20000);
    return fs::exists(path) ? path : std::string();
  }

 private:
  std::string device_;
  bool partitionsKnown_ = false;
};

// Needs root for losetup. Scanning the disk's partition is expected to give the same totals as
// scanning the bare volume image. One recovered file is checked against the volume's manifest.
TEST(FatCli, ScansAndRecoversThroughAPartitionOfADisk) {
  if (!test::IsRoot()) GTEST_SKIP() << "attaching a loop device needs root";
  KESTROVA_REQUIRE_CLI();
  KESTROVA_REQUIRE_FIXTURE(disk, "disk-fat16-deleted.img");
  KESTROVA_REQUIRE_FIXTURE(volume, "fat16-deleted.img");
  const PartitionedLoop loop(disk);
  const std::string partition = loop.Partition();
  // Skips where no partition node appeared for the loop device.
  if (partition.empty()) GTEST_SKIP() << "no partitioned loop device";
  test::TempDir home;
  test::TempDir out;
  const CliRun scan = RunCli("scan --quick " + Quote(partition), home.path());
  ASSERT_EQ(scan.exit, 0) << scan.out;
  EXPECT_NE(scan.out.find("13 files, 6 folders found\n"), std::string::npos) << scan.out;
  const CliRun recover = RunCli(
      "recover --quick " + Quote(partition) + " --out " + Quote(out.path()) + " --ext bin", home.path());
  // Of the 8 files with a .bin extension, 7 are written.
  EXPECT_NE(recover.out.find("Recovered 7 of 8 files to"), std::string::npos) << recover.out;
  for (const auto& m : test::ReadManifest(volume + ".manifest")) {
    // Only this one file's hash is checked, looked up by its path in the volume manifest.
    if (m.path == "/live/!any.bin") {
      EXPECT_EQ(test::Sha256OfFile(out / "others/!any.bin"), m.sha256);
    }
  }
}

}  // namespace
}  // namespace kestrova
