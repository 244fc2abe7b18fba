/*
 * Checks the profile-file reader and writer. It covers SplitProfileLine on single lines, and Load
 * followed by section and key queries on a file written to a temporary folder. It also covers
 * WriteString rewriting a file on disk. Queries take a size limit and return only whole entries
 * that fit, and a failed Load leaves the object empty.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/ProfileFile.h"
#include "unit/TestSupport.h"

namespace kestrova {
namespace {

using test::TempDir;

// Reads raw bytes, so line ends are compared exactly as written.
std::string ReadText(const std::string& path) {
  const std::vector<uint8_t> bytes = test::ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(ProfileFileTest, SplitsLinesAtTheFirstEqualsSign) {
  // The line splits at the first equals sign, with spaces and a trailing carriage return trimmed.
  // A line without an equals sign gives the whole line as both key and value, and either side may
  // be empty.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"MSG0101=Found: %d = %s", "MSG0101", "Found: %d = %s"},
      {"  Key  =  spaced value \r", "Key", "spaced value"},
      {"lonely words", "lonely words", "lonely words"},
      {"=no key", "", "no key"},
      {"empty=", "empty", ""},
  };
  for (const auto& [line, key, value] : cases) {
    SCOPED_TRACE(line);
    const auto [k, v] = SplitProfileLine(line);
    EXPECT_EQ(k, key);
    EXPECT_EQ(v, value);
  }
}

TEST(ProfileFileTest, ReadsSectionsAsTheFirstOccurrenceHasThem) {
  TempDir dir;
  // The three bytes before the first line and the stray line before any section must not disturb
  // parsing. The later [main] and TITLE repeat earlier names in another case.
  std::ofstream(dir / "a.ini") << "\xEF\xBB\xBF"
                               << "stray=line before any section\r\n"
                               << "[Main]\r\n; a comment\r\n\r\nTitle=First\r\nTITLE=Second\r\n"
                               << "[main]\r\nTitle=Other\r\n"
                               << "[Wide]\r\nÄ=äöü\r\n";
  ProfileFile file;
  ASSERT_TRUE(file.Load(dir / "a.ini"));
  // Section and key names match without regard to case, and the first occurrence wins, so the
  // second [main] is dropped and title reads First. Comments and blank lines are not returned as
  // lines.
  EXPECT_EQ(file.SectionNames(1024), (std::vector<std::string>{"Main", "Wide"}));
  EXPECT_EQ(file.SectionLines("MAIN", 1024), (std::vector<std::string>{"Title=First", "TITLE=Second"}));
  EXPECT_EQ(file.GetString("main", "title", "fallback", 64), "First");
  EXPECT_EQ(file.GetString("Main", "Missing", "fallback", 64), "fallback");
  EXPECT_EQ(file.GetString("Wide", "Ä", "", 3), "äö");  // characters, not bytes
  // Whole entries only: "Title=First" and its terminator fill 12 of 13.
  EXPECT_EQ(file.SectionLines("Main", 13), (std::vector<std::string>{"Title=First"}));
  // "Main" and its terminator take 5 of 6, so "Wide" with its terminator does not fit.
  EXPECT_EQ(file.SectionNames(6), (std::vector<std::string>{"Main"}));
  // A failed Load clears what the previous Load read.
  EXPECT_FALSE(file.Load(dir / "missing.ini"));
  EXPECT_TRUE(file.SectionNames(1024).empty());
}

TEST(ProfileFileTest, WriteStringChangesOnlyItsOwnLine) {
  struct Case {
    const char* name;
    const char* before;  // nullptr: no file yet
    const char* value;
    Result result;
    const char* after;
  };
  // A matching key is rewritten in the caller's spelling where it stands, in the first section
  // whose name matches without regard to case. A missing key goes after its section's last line,
  // before any blank line. A missing section goes at the end. A value holding a line break is
  // refused, and the file is left unchanged.
  const Case cases[] = {
      {"new file", nullptr, "Deutsch", kSuccess, "[DefaultLanguage]\nDefault=Deutsch\n"},
      {"replaces the key in its section",
       "[Languages]\nDefault=keep\n[defaultlanguage]\n; choice\nDEFAULT=English\nOther=1\n", "Deutsch",
       kSuccess, "[Languages]\nDefault=keep\n[defaultlanguage]\n; choice\nDefault=Deutsch\nOther=1\n"},
      {"adds the key at the end of its section",
       "[DefaultLanguage]\nOther=1\n\n[Languages]\nEnglish=English\n", "Deutsch", kSuccess,
       "[DefaultLanguage]\nOther=1\nDefault=Deutsch\n\n[Languages]\nEnglish=English\n"},
      {"adds the section", "[Languages]\nEnglish=English\n", "Deutsch", kSuccess,
       "[Languages]\nEnglish=English\n[DefaultLanguage]\nDefault=Deutsch\n"},
      {"refuses a line break", "[DefaultLanguage]\nDefault=English\n", "x\n[Evil]", kErrorInvalidParameter,
       "[DefaultLanguage]\nDefault=English\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir / "config.ini";
    if (c.before != nullptr) std::ofstream(path) << c.before;
    EXPECT_EQ(ProfileFile::WriteString(path, "DefaultLanguage", "Default", c.value), c.result);
    EXPECT_EQ(ReadText(path), c.after);
    // No temporary file may remain beside the target, whether the write succeeded or was refused.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  }
}

}  // namespace
}  // namespace kestrova
