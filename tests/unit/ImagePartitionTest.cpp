// Whole-disk images through the command line: each volume of an MBR or GPT
// table (512- and 4096-byte sectors, a GPT read from its backup header)
// listed where sfdisk puts it and scanned as IMAGE@N exactly as its own image
// scans; with the table wiped, the same volumes found by `list --search`.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "unit/TestSupport.h"

namespace kestrova {
namespace {

using test::CliRun;
using test::Quote;
using test::RunCli;

struct ListedEntry {
  unsigned number = 0;
  long long first = 0;
  long long count = 0;
  std::string fileSystem;
  std::string kind;
};

// The text after `key` on `line` up to the first of `stops`; "" when the key
// is missing. (Plain searches: std::regex trips GCC 12's uninitialised-use
// warning under the sanitizers.)
std::string ValueAfter(const std::string& line, const std::string& key, const char* stops) {
  const size_t at = line.find(key);
  if (at == std::string::npos) return {};
  size_t from = at + key.size();
  while (from < line.size() && line[from] == ' ') ++from;
  return line.substr(from, line.find_first_of(stops, from) - from);
}

std::vector<ListedEntry> ParseList(const std::string& json) {
  std::vector<ListedEntry> out;
  std::istringstream lines(json);
  std::string line;
  while (std::getline(lines, line)) {
    const std::string number = ValueAfter(line, "\"number\": ", ",}");
    const std::string first = ValueAfter(line, "\"first_sector\": ", ",}");
    const std::string count = ValueAfter(line, "\"sector_count\": ", ",}");
    if (number.empty() || first.empty() || count.empty()) continue;
    out.push_back({static_cast<unsigned>(std::stoul(number)), std::stoll(first), std::stoll(count),
                   ValueAfter(line, "\"file_system\": \"", "\""), ValueAfter(line, "\"kind\": \"", "\"")});
  }
  return out;
}

// One volume of a fixture disk image: where the table puts it and the
// volume's own image.
struct LayoutLine {
  long long first = 0;
  long long count = 0;
  std::string volumeImage;
};

std::vector<LayoutLine> ReadLayout(const std::string& path) {
  std::vector<LayoutLine> out;
  std::ifstream in(path);
  LayoutLine l;
  while (in >> l.first >> l.count >> l.volumeImage) {
    l.volumeImage = test::FixtureDir() + "/" + l.volumeImage;
    out.push_back(l);
  }
  return out;
}

// The partitions sfdisk reports that hold a volume (an extended MBR
// partition only holds others), as first sector and count. sfdisk takes a
// file's sectors as 512 bytes, so an image of larger ones is read through a
// read-only loop device of its sector size.
std::vector<std::pair<long long, long long>> SfdiskVolumes(const std::string& image, uint32_t sectorSize) {
  std::string device = image;
  if (sectorSize != 512) {
    const CliRun loop =
        test::RunShell("losetup -r -b " + std::to_string(sectorSize) + " -f --show " + Quote(image));
    device = loop.out.substr(0, loop.out.find('\n'));
    if (loop.exit != 0 || device.rfind("/dev/loop", 0) != 0) return {};
  }
  const CliRun run = test::RunShell("sfdisk -d " + Quote(device));
  if (device != image) test::RunShell("losetup -d " + device);
  std::vector<std::pair<long long, long long>> out;
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    const std::string start = ValueAfter(line, "start=", ", ");
    const std::string size = ValueAfter(line, "size=", ", ");
    if (start.empty() || size.empty()) continue;
    if (ValueAfter(line, "type=", ", ") != "5") out.emplace_back(std::stoll(start), std::stoll(size));
  }
  return out;
}

// What a quick scan finds, without the line that names the source.
std::string QuickScan(const std::string& source, const std::string& home) {
  const CliRun run = RunCli("scan --quick --json " + Quote(source) + " 2>/dev/null", home);
  EXPECT_EQ(run.exit, 0) << source << ": " << run.out;
  std::string out = run.out;
  const size_t at = out.find("\"source\": \"");
  const size_t end = at == std::string::npos ? at : out.find("\", ", at + 11);
  if (end != std::string::npos) out.erase(at, end + 3 - at);
  return out;
}

const ListedEntry* EntryAt(const std::vector<ListedEntry>& entries, long long first) {
  for (const auto& e : entries)
    if (e.first == first && (e.kind == "volume" || e.kind == "found")) return &e;
  return nullptr;
}

struct TableCase {
  const char* image;
  uint32_t sectorSize;
  bool hasLostCopy;  // the fixture also holds the image with its table wiped
};

class ImageTableTest : public testing::TestWithParam<TableCase> {};

TEST_P(ImageTableTest, ListsEveryVolumeWhereTheTablePutsItAndScansItAsItsOwnImage) {
  const TableCase c = GetParam();
  KESTROVA_REQUIRE_FIXTURE(image, std::string("partitioned/") + c.image);
  test::TempDir home;
  const auto layout = ReadLayout(image + ".layout");
  ASSERT_FALSE(layout.empty());
  std::vector<std::pair<long long, long long>> want;
  for (const auto& l : layout) want.emplace_back(l.first, l.count);
  EXPECT_EQ(SfdiskVolumes(image, c.sectorSize), want);
  const CliRun list = RunCli("list --json " + Quote(image), home.path());
  ASSERT_EQ(list.exit, 0) << list.out;
  const auto entries = ParseList(list.out);
  size_t volumes = 0;
  for (const auto& e : entries) volumes += e.kind == "volume" ? 1 : 0;
  EXPECT_EQ(volumes, layout.size()) << list.out;
  for (const auto& l : layout) {
    SCOPED_TRACE(l.volumeImage);
    const ListedEntry* e = EntryAt(entries, l.first);
    ASSERT_NE(e, nullptr) << list.out;
    EXPECT_EQ(e->count, l.count);
    EXPECT_EQ(e->kind, "volume");
    const std::string numbered = QuickScan(image + "@" + std::to_string(e->number), home.path());
    EXPECT_EQ(numbered, QuickScan(l.volumeImage, home.path()));
    EXPECT_EQ(QuickScan(image + ":" + std::to_string(l.first) + ":" + std::to_string(l.count), home.path()),
              numbered);
  }
}

TEST_P(ImageTableTest, SearchFindsEveryVolumeOnceTheTableIsWiped) {
  const TableCase c = GetParam();
  if (!c.hasLostCopy) return;  // the wiped copy of its intact twin covers it
  std::string lostName = std::string("partitioned/") + c.image;
  lostName.replace(lostName.size() - 4, 4, "-lost.img");
  KESTROVA_REQUIRE_FIXTURE(image, std::string("partitioned/") + c.image);
  KESTROVA_REQUIRE_FIXTURE(lost, lostName);
  test::TempDir home;
  const auto layout = ReadLayout(image + ".layout");
  const CliRun intact = RunCli("list --json " + Quote(image), home.path());
  const auto intactEntries = ParseList(intact.out);

  const CliRun plain = RunCli("list --json " + Quote(lost), home.path());
  ASSERT_EQ(plain.exit, 0) << plain.out;
  EXPECT_EQ(plain.out.find("\"found\": true"), std::string::npos) << "found without --search";
  const CliRun search = RunCli("list --search --json " + Quote(lost), home.path());
  ASSERT_EQ(search.exit, 0) << search.out;
  const auto entries = ParseList(search.out);
  size_t found = 0;
  for (const auto& e : entries) found += e.kind == "found" ? 1 : 0;
  EXPECT_EQ(found, layout.size()) << search.out;
  // Without a table nothing tells the image's sector size: the list counts
  // in 512-byte sectors, so the places are compared in bytes.
  const long long scale = c.sectorSize / 512;
  for (const auto& l : layout) {
    SCOPED_TRACE(l.volumeImage);
    const ListedEntry* e = EntryAt(entries, l.first * scale);
    ASSERT_NE(e, nullptr) << search.out;
    EXPECT_EQ(e->kind, "found");
    EXPECT_EQ(e->count, l.count * scale);
    const ListedEntry* was = EntryAt(intactEntries, l.first);
    ASSERT_NE(was, nullptr);
    EXPECT_EQ(e->fileSystem, was->fileSystem);
    EXPECT_EQ(QuickScan(lost + "@" + std::to_string(e->number), home.path()),
              QuickScan(l.volumeImage, home.path()));
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, ImageTableTest,
                         testing::Values(TableCase{"mbr-512.img", 512, true},
                                         TableCase{"gpt-512.img", 512, true},
                                         TableCase{"gpt-512-backup.img", 512, false},
                                         TableCase{"mbr-4096.img", 4096, true},
                                         TableCase{"gpt-4096.img", 4096, true}),
                         [](const testing::TestParamInfo<TableCase>& info) {
                           std::string name = info.param.image;
                           name = name.substr(0, name.size() - 4);
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

void PutEntry(std::vector<uint8_t>& disk, uint64_t tableSector, int index, uint8_t type, uint32_t first,
              uint32_t count) {
  uint8_t* e = disk.data() + tableSector * 512 + 446 + index * 16;
  e[4] = type;
  for (int i = 0; i < 4; ++i) {
    e[8 + i] = static_cast<uint8_t>(first >> (8 * i));
    e[12 + i] = static_cast<uint8_t>(count >> (8 * i));
  }
  disk[tableSector * 512 + 510] = 0x55;
  disk[tableSector * 512 + 511] = 0xAA;
}

TEST(ImagePartitionCli, AHostileTableIsCutToTheImageAndNeverCrashesAScan) {
  test::TempDir home;
  constexpr uint64_t kSectors = 16384;
  std::vector<uint8_t> disk(kSectors * 512);
  PutEntry(disk, 0, 0, 0x07, 0xFFFFFFF0, 0xFFFFFFFF);  // starts beyond the end
  PutEntry(disk, 0, 1, 0x05, 100, 50);                 // an extended chain that points back at itself
  PutEntry(disk, 0, 2, 0x0C, 2048, 0x7FFFFFFF);        // runs far past the end
  PutEntry(disk, 0, 3, 0x06, 1, 1);
  PutEntry(disk, 100, 0, 0x06, 1, 10);
  PutEntry(disk, 100, 1, 0x05, 0, 50);
  const std::string image = home / "hostile.img";
  test::WriteWholeFile(image, disk);
  for (const char* search : {"", "--search "}) {
    const CliRun list = RunCli(std::string("list --json ") + search + Quote(image), home.path());
    ASSERT_EQ(list.exit, 0) << list.out;
    const auto entries = ParseList(list.out);
    EXPECT_FALSE(entries.empty());
    for (const auto& e : entries) {
      SCOPED_TRACE(e.number);
      EXPECT_LE(static_cast<uint64_t>(e.first + e.count), kSectors);
      const CliRun scan =
          RunCli("scan --quick " + Quote(image + "@" + std::to_string(e.number)), home.path());
      EXPECT_TRUE(scan.exit == 0 || scan.exit == 1) << scan.out;
    }
  }
}

TEST(ImagePartitionCli, SearchLooksUnderAFileSystemWrittenOverTheWholeDisk) {
  KESTROVA_REQUIRE_FIXTURE(volume, "fat16-deleted.img");
  test::TempDir home;
  const std::string image = home / "stick.img";
  // The old volume at 2048, then a new FAT written over the whole stick:
  // the table is gone, the new volume's tables end long before 2048.
  const CliRun made = test::RunShell(
      "truncate -s 64M " + Quote(image) + " && dd if=" + Quote(volume) + " of=" + Quote(image) +
      " bs=512 seek=2048 conv=notrunc status=none && mkfs.fat -I " + Quote(image) + " >/dev/null");
  if (made.exit != 0) GTEST_SKIP() << "could not make the image: " << made.out;
  const CliRun search = RunCli("list --search --json " + Quote(image), home.path());
  ASSERT_EQ(search.exit, 0) << search.out;
  const auto entries = ParseList(search.out);
  const ListedEntry* old = EntryAt(entries, 2048);
  ASSERT_NE(old, nullptr) << search.out;
  EXPECT_EQ(old->kind, "found");
  EXPECT_EQ(old->count, 40960);
  EXPECT_EQ(QuickScan(image + "@" + std::to_string(old->number), home.path()),
            QuickScan(volume, home.path()));
}

TEST(ImagePartitionCli, SearchSweepsADiskDeviceToo) {
  if (!test::IsRoot()) GTEST_SKIP() << "attaching a loop device needs root";
  KESTROVA_REQUIRE_FIXTURE(image, "partitioned/mbr-512.img");
  KESTROVA_REQUIRE_FIXTURE(lost, "partitioned/mbr-512-lost.img");
  test::TempDir home;
  const CliRun attach = test::RunShell("losetup -r -f --show " + Quote(lost));
  const std::string loop = attach.out.substr(0, attach.out.find('\n'));
  if (attach.exit != 0 || loop.rfind("/dev/loop", 0) != 0) GTEST_SKIP() << "no loop device: " << attach.out;
  const CliRun search = RunCli("list --search --json " + loop, home.path());
  test::RunShell("losetup -d " + loop);
  ASSERT_EQ(search.exit, 0) << search.out;
  const auto entries = ParseList(search.out);
  const auto layout = ReadLayout(image + ".layout");
  for (const auto& l : layout) {
    const ListedEntry* e = EntryAt(entries, l.first);
    ASSERT_NE(e, nullptr) << l.volumeImage << "\n" << search.out;
    EXPECT_EQ(e->kind, "found");
    EXPECT_EQ(e->count, l.count);
  }
}

TEST(ImagePartitionCli, PartsOfAnImageAreCopiedAndNamedCarefullyAndNothingStrayIsPrinted) {
  KESTROVA_REQUIRE_FIXTURE(image, "partitioned/mbr-512.img");
  KESTROVA_REQUIRE_FIXTURE(volume, "ntfs-deleted.img");
  test::TempDir home;
  // The third entry is the NTFS volume (the second is the gap before it).
  const CliRun copy = RunCli("image " + Quote(image + "@3") + " " + Quote(home / "p.img"), home.path());
  ASSERT_EQ(copy.exit, 0) << copy.out;
  EXPECT_TRUE(test::ReadWholeFile(home / "p.img") == test::ReadWholeFile(volume));

  // An image never overwrites its own source, named as a whole or in part.
  const std::string own = home / "own.img";
  std::filesystem::copy_file(volume, own);
  for (const std::string& source : {own, own + "@1"}) {
    SCOPED_TRACE(source);
    EXPECT_EQ(RunCli("image --overwrite " + Quote(source) + " " + Quote(own), home.path()).exit, 1);
    EXPECT_TRUE(test::ReadWholeFile(own) == test::ReadWholeFile(volume));
  }

  const CliRun probe = RunCli("probe " + Quote(image), home.path());
  EXPECT_EQ(probe.exit, 0);
  EXPECT_NE(probe.out.find("Partition table:   dos, 512-byte sectors"), std::string::npos) << probe.out;
  EXPECT_NE(probe.out.find("NTFS"), std::string::npos) << probe.out;

  for (const char* bad : {"@0", "@99", "@x", ":0:999999999", ":2048:0", ":2048"}) {
    SCOPED_TRACE(bad);
    const CliRun run = RunCli("probe " + Quote(image + std::string(bad)), home.path());
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.out.find("kestrova: "), std::string::npos) << run.out;
  }

  // Only the program's own messages reach stderr: none for a good run.
  for (const std::string& args : {"list " + Quote(image), "probe " + Quote(image),
                                  "scan --quick " + Quote(image + "@1"), "list --search " + Quote(image)}) {
    SCOPED_TRACE(args);
    const CliRun run = RunCli(args + " 2>&1 >/dev/null", home.path());
    EXPECT_EQ(run.exit, 0);
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace kestrova
