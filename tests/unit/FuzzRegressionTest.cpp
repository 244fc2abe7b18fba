// Replays every input the fuzzers once failed on (fuzz/<target>/malformed/,
// each file named for its fault) through the same target bodies, so a fault
// once fixed stays fixed in the normal test run, and runs the bodies over real volumes with each kind of
// medium fault, so the targets themselves keep working.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "FuzzBodies.h"
#include "unit/TestSupport.h"

namespace kestrova::fuzz {
namespace {

// The bodies' previews may use the working folder: a private one per test.
class FuzzRegression : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("KESTROVA_HOME");
    if (home != nullptr) savedHome_ = home;
    hadHome_ = home != nullptr;
    ::setenv("KESTROVA_HOME", home_.path().c_str(), 1);
  }
  void TearDown() override {
    if (hadHome_) {
      ::setenv("KESTROVA_HOME", savedHome_.c_str(), 1);
    } else {
      ::unsetenv("KESTROVA_HOME");
    }
  }

 private:
  test::TempDir home_;
  std::string savedHome_;
  bool hadHome_ = false;
};

std::string FuzzFolder() {
  const char* source = std::getenv("KESTROVA_SOURCE_DIR");
  return source != nullptr ? std::string(source) + "/fuzz" : std::string();
}

TEST_F(FuzzRegression, EveryCommittedInputReplaysCleanly) {
  const std::string root = FuzzFolder();
  if (root.empty() || !std::filesystem::is_directory(root)) GTEST_SKIP() << "no fuzz folder";
  int replayed = 0;
  for (const FuzzTarget& target : kFuzzTargets) {
    const std::filesystem::path folder = std::filesystem::path(root) / target.name / "malformed";
    if (!std::filesystem::is_directory(folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      SCOPED_TRACE(entry.path().string());
      const std::vector<uint8_t> input = test::ReadWholeFile(entry.path().string());
      EXPECT_EQ(target.body(input.data(), input.size()), 0);
      ++replayed;
    }
  }
  std::cout << replayed << " regression inputs replayed\n";
}

// A fixture's first bytes behind a settings byte: no fault, short reads,
// a failing sector, a medium that stops answering.
TEST_F(FuzzRegression, BodiesRunOverRealVolumesWithEveryFault) {
  struct Case {
    int (*body)(const uint8_t*, size_t);
    const char* fixture;
    size_t bytes;
  };
  const Case cases[] = {
      {&FatBody, "fat12-deleted.img", 1474560},
      {&FatFormattedBody, "fat12-deleted.img", 1474560},
      {&NtfsScanBody, "ntfs-deleted.img", 1 << 20},
      {&CarveBody, "carve-512.img", 1 << 18},
  };
  int ran = 0;
  for (const Case& c : cases) {
    const std::string path = test::FixturePath(c.fixture);
    if (path.empty()) continue;
    std::vector<uint8_t> image = test::ReadWholeFile(path);
    image.resize(std::min(image.size(), c.bytes));
    for (const uint8_t settings : {0x00, 0x06, 0x50, 0xA0}) {
      SCOPED_TRACE(std::string(c.fixture) + " settings " + std::to_string(settings));
      std::vector<uint8_t> input(image.size() + 1);
      input[0] = settings;
      std::copy(image.begin(), image.end(), input.begin() + 1);
      EXPECT_EQ(c.body(input.data(), input.size()), 0);
    }
    ++ran;
  }
  if (ran == 0) GTEST_SKIP() << "no fixture images (run tests/fixtures/make_all.sh)";
}

}  // namespace
}  // namespace kestrova::fuzz
