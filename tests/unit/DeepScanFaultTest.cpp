// The command line's deep scan and recovery over an image whose sector
// inside one file fails with EIO on the kernel's own read path (the FUSE
// helper kestrova_faulty_fuse): the scan goes on, that file is reported with
// code 30, and every other file comes back as from the intact image.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "unit/TestSupport.h"

extern char** environ;

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using test::Quote;

std::string RunCli(const std::string& arguments, const std::string& home) {
  return test::RunCli(arguments, home).out;
}

struct Outcome {
  std::map<std::string, std::string> recovered;  // found path -> file written
  std::map<std::string, int> failed;             // found path -> code
};

// "Recovered  SRC -> DST" and "Failed     SRC -> DST: text (code N)" lines.
Outcome Parse(const std::string& output) {
  Outcome o;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t arrow = line.find(" -> ");
    if (arrow == std::string::npos) continue;
    if (line.rfind("Recovered  ", 0) == 0) {
      o.recovered[line.substr(11, arrow - 11)] = line.substr(arrow + 4);
    } else if (line.rfind("Failed     ", 0) == 0) {
      const size_t code = line.rfind("(code ");
      o.failed[line.substr(11, arrow - 11)] =
          code == std::string::npos ? -1 : std::atoi(line.c_str() + code + 6);
    }
  }
  return o;
}

// The largest recovered file that lies whole, once, on the image: its found
// path and first sector.
bool PickVictim(const std::vector<uint8_t>& image, const Outcome& clean, std::string& path,
                uint64_t& sector) {
  size_t best = 0;
  for (const auto& [found, written] : clean.recovered) {
    const std::vector<uint8_t> content = test::ReadWholeFile(written);
    if (content.size() < 2048 || content.size() <= best) continue;
    int matches = 0;
    uint64_t at = 0;
    for (size_t o = 0; o + content.size() <= image.size(); o += 512) {
      if (std::memcmp(image.data() + o, content.data(), content.size()) == 0) {
        ++matches;
        at = o / 512;
      }
    }
    if (matches != 1) continue;
    best = content.size();
    path = found;
    sector = at;
  }
  return best != 0;
}

TEST(DeepScanFault, EioInsideOneFileFailsOnlyThatFile) {
  if (std::getenv("KESTROVA_CLI") == nullptr) GTEST_SKIP() << "KESTROVA_CLI is not set";
  if (!test::IsRoot()) GTEST_SKIP() << "mounting the faulty-file FUSE helper needs root";
  int ran = 0;
  for (const char* name : {"fat16-deleted.img", "ntfs-deleted.img"}) {
    const std::string fixture = test::FixturePath(name);
    if (fixture.empty()) continue;
    SCOPED_TRACE(name);
    test::TempDir dir;
    const Outcome clean = Parse(
        RunCli("recover " + Quote(fixture) + " --all --out " + Quote(dir / "clean"), dir / "home-clean"));
    std::string victim;
    uint64_t sector = 0;
    ASSERT_TRUE(PickVictim(test::ReadWholeFile(fixture), clean, victim, sector)) << "no file lies whole";

    const test::FaultyFileMount faulty(fixture, sector + 1, 1, dir / "mnt");
    if (!faulty.ok()) GTEST_SKIP() << "no FUSE (libfuse3 helper not built, or /dev/fuse missing)";
    const std::string output = RunCli(
        "recover " + Quote(faulty.path()) + " --all --out " + Quote(dir / "faulty"), dir / "home-faulty");
    const Outcome damaged = Parse(output);
    EXPECT_EQ(damaged.failed.count(victim) == 1 ? damaged.failed.at(victim) : 0, 30) << victim << "\n"
                                                                                     << output;
    for (const auto& [found, written] : clean.recovered) {
      if (found == victim) continue;
      ASSERT_EQ(damaged.recovered.count(found), 1u) << found << " was not recovered\n" << output;
      EXPECT_EQ(test::ReadWholeFile(damaged.recovered.at(found)), test::ReadWholeFile(written)) << found;
    }
    ++ran;
  }
  if (ran == 0) GTEST_SKIP() << "no fixture images (tests/fixtures/make_all.sh)";
}

}  // namespace
}  // namespace kestrova
