/*
 * Checks how recovered files are named on disk. It covers the category folder chosen by extension,
 * the name stripped of path parts, and the numbered names tried when a name is taken. It also
 * covers the separator count of a path, and that creating a unique file leaves existing files and
 * links untouched.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/RecoverDestination.h"
#include "engines/RecoveredFile.h"
#include "platform/FileHandle.h"
#include "unit/TestSupport.h"

namespace kestrova {
namespace {

TEST(RecoverDestination, CategoryFolderThenTheNameMadeSafe) {
  struct Case {
    const char* name;
    const char* expected;
  };
  // The extension picks the folder regardless of case, and unknown or missing ones go to others.
  // Slashes and backslashes become underscores, and ".." or an empty name gets a leading
  // underscore, so no name can leave its category folder.
  for (const Case c : {Case{"photo.JPG", "out/photo/photo.JPG"}, Case{"clip.rm", "out/audio/clip.rm"},
                       Case{"notes.txt", "out/document/notes.txt"}, Case{"noext", "out/others/noext"},
                       Case{"..", "out/others/_.."}, Case{"../../etc/passwd", "out/others/.._.._etc_passwd"},
                       Case{"a\\b.zip", "out/archive/a_b.zip"}, Case{"", "out/others/_"}}) {
    EXPECT_EQ(BuildRecoverDestination("out", c.name), c.expected) << c.name;
    EXPECT_EQ(BuildRecoverDestination("out/", c.name), c.expected) << c.name;
  }
}

TEST(RecoverDestination, NumberGoesBeforeTheExtensionAndTheNameStaysShort) {
  struct Case {
    const char* path;
    int n;
    const char* expected;
  };
  // The number goes before the last dot of the final component only; .hidden, whose only dot leads
  // the name, gets it at the end.
  for (const Case c : {Case{"d/name.ext", 1, "d/name(1).ext"}, Case{"d/noext", 2, "d/noext(2)"},
                       Case{"d/.hidden", 1, "d/.hidden(1)"}, Case{"d/a.tar.gz", 3, "d/a.tar(3).gz"},
                       Case{"d.x/plain", 1, "d.x/plain(1)"}}) {
    EXPECT_EQ(NumberedPath(c.path, c.n), c.expected) << c.path;
  }
  // 250 + 4 = 254 bytes would grow to 258 with "(12)", so the stem is cut to 247 to keep the name
  // at 255.
  const std::string utf8 = "d/" + std::string(250, 'b') + ".txt";
  const std::string numbered = NumberedPath(utf8, 12);
  EXPECT_EQ(numbered.size() - 2, 255u);
  EXPECT_EQ(numbered.substr(numbered.size() - 8), "(12).txt");
}

TEST(RecoverDestination, CountsSeparatorsButNotTheLastCharacter) {
  EXPECT_EQ(CountPathSeparators("/a/b/"), 2);
  EXPECT_EQ(CountPathSeparators("/a/b"), 2);
  EXPECT_EQ(CountPathSeparators("C:\\x\\y/z"), 3);
  EXPECT_EQ(CountPathSeparators(""), 0);
}

TEST(RecoveredFile, ExistingFilesAreNeverOpenedOrReplaced) {
  test::TempDir dir;
  const std::string path = dir / "f.txt";
  test::WriteWholeFile(path, {1, 2, 3});
  test::WriteWholeFile(dir / "f(1).txt", {4});
  // A dangling link must not be followed to create its target.
  ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "f(2).txt").c_str()), 0);
  EXPECT_EQ(UniqueDestination(path), dir / "f(3).txt");

  platform::FileHandle file;
  std::string created;
  ASSERT_EQ(CreateUniqueFile(path, file, created), kSuccess);
  EXPECT_EQ(created, dir / "f(3).txt");
  EXPECT_EQ(test::ReadWholeFile(path), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(std::filesystem::exists(dir / "target"));
}

}  // namespace
}  // namespace kestrova
