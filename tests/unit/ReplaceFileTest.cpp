// Replacing the program's small files (resume index, checkpoints, profile
// files) leaves the old or the new whole file, never a part or a stray
// temporary.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ReplaceFile.h"
#include "unit/TestSupport.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string Text(const std::string& path) {
  const std::vector<uint8_t> bytes = test::ReadWholeFile(path);
  return {bytes.begin(), bytes.end()};
}

TEST(ReplaceFile, ReplacesTheWholeFileAndLeavesNoTemporary) {
  test::TempDir dir;
  const std::string path = dir.path() + "/config";
  ASSERT_EQ(platform::ReplaceAtomically(path, Bytes("first, and longer")), kSuccess);
  ASSERT_EQ(platform::ReplaceAtomically(path, Bytes("second")), kSuccess);
  EXPECT_EQ(Text(path), "second");
  EXPECT_FALSE(fs::exists(platform::ReplacementPath(path)));
}

// A rename that cannot happen (a folder stands where the file goes) fails,
// keeps what was there and takes its temporary away.
TEST(ReplaceFile, AFailedReplacementKeepsTheOldAndRemovesTheTemporary) {
  test::TempDir dir;
  const std::string path = dir.path() + "/busy";
  fs::create_directories(path + "/inside");
  EXPECT_NE(platform::ReplaceAtomically(path, Bytes("new")), kSuccess);
  EXPECT_TRUE(fs::is_directory(path + "/inside"));
  EXPECT_FALSE(fs::exists(platform::ReplacementPath(path)));
  EXPECT_NE(platform::ReplaceAtomically(dir.path() + "/missing/config", Bytes("new")), kSuccess);
}

TEST(ReplaceFile, ATemporaryIsTakenOnlyWhenTheFileIsMissing) {
  test::TempDir dir;
  const std::string path = dir.path() + "/config";
  test::WriteWholeFile(platform::ReplacementPath(path), {'n', 'e', 'w'});
  platform::RecoverReplacement(path);
  EXPECT_EQ(Text(path), "new");
  EXPECT_FALSE(fs::exists(platform::ReplacementPath(path)));

  test::WriteWholeFile(platform::ReplacementPath(path), {'h', 'a', 'l', 'f'});
  platform::RecoverReplacement(path);
  EXPECT_EQ(Text(path), "new");
}

}  // namespace
}  // namespace kestrova
