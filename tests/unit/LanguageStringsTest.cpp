/*
 * Checks LanguageStrings, which takes the default language and the menu list from a config.ini and
 * each language's texts from Languages/<name>.ini, reading each file from the first data folder
 * that has it. A language chosen with SetLanguage is stored in the user's own config.ini, which is
 * read ahead of the installed one. Lookups through Section and Text add missing keys and sections
 * as empty entries. Each test lays out its files in a fresh scratch folder through Install.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/LanguageStrings.h"
#include "unit/TestSupport.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// English is listed twice in [Languages]; both entries are kept, the second with its own display
// text.
const char* const kConfig =
    "[DefaultLanguage]\nDefault=Deutsch\n"
    "[Languages]\nEnglish=English\nDeutsch=Deutsch\nEnglish=English (UK)\n";
// Tests the value parser: text after the first '=' is kept whole, the first of two equal keys
// wins, and the MSG0103 line has no '=' and yields its key.
const char* const kDeutsch =
    "[Messages]\nMSG0101=Scan = Suche\nMSG0102=erste\nMSG0102=zweite\nMSG0103\n"
    "[MainWnd]\nBtnScan=Scannen\nBtnBack=Zurück\n";
const char* const kEnglish = "[Messages]\nMSG0101=Scan\n";

// Data folders and a user configuration inside one scratch folder.
struct Install {
  // Declared first so it is built before data and user, whose initialisers use its path.
  TempDir temp;
  // Ends in '/' so file names can be appended directly.
  std::string data = temp / "data/";
  std::string user = temp / "user/kestrova/config.ini";

  // Creates any missing parent folders, then writes the text, replacing any file already there.
  void Write(const std::string& path, const std::string& text) const {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
  }
  Install() {
    Write(data + "config.ini", kConfig);
    Write(data + "Languages/Deutsch.ini", kDeutsch);
    Write(data + "Languages/English.ini", kEnglish);
  }
};

TEST(LanguageStringsTest, LoadsTheChosenLanguageAndTheMenuList) {
  Install install;
  // Only the one data folder; the user config path does not exist yet.
  LanguageStrings store({install.data}, install.user);
  EXPECT_EQ(store.CurrentLanguage(), "Deutsch");
  ASSERT_EQ(store.Languages().size(), 3u);  // a repeated name is listed twice
  EXPECT_EQ(store.Languages()[0].name, "English");
  EXPECT_EQ(store.Languages()[2].name, "English");
  EXPECT_EQ(store.Languages()[2].displayText, "English (UK)");

  const std::vector<std::tuple<std::string, std::string, std::string>> lookups = {
      {"Messages", "MSG0101", "Scan = Suche"},
      {"Messages", "MSG0102", "erste"},
      {"Messages", "MSG0103", "MSG0103"},
      {"MainWnd", "BtnScan", "Scannen"},
      {"MainWnd", "BtnStop", ""},
      {"NoSuchWnd", "Title", ""},
  };
  for (const auto& [section, key, text] : lookups) {
    SCOPED_TRACE(section + "/" + key);
    // A missing key gives empty text here, and Section hands back an empty section for one that is
    // missing.
    EXPECT_EQ(store.Text(store.Section(section), key), text);
  }
  // Missing keys and sections were added, empty, so windows can apply them.
  EXPECT_EQ(store.Section("MainWnd"),
            (LanguageStrings::SectionMap{{"BtnBack", "Zurück"}, {"BtnScan", "Scannen"}, {"BtnStop", ""}}));
  EXPECT_EQ(store.Section("NoSuchWnd"), (LanguageStrings::SectionMap{{"Title", ""}}));
}

TEST(LanguageStringsTest, MissingFilesLeaveTextsEmpty) {
  struct Case {
    const char* name;
    const char* config;  // nullptr: no config.ini
    std::string language;
    size_t languages;
    std::string msg0101;
  };
  // Without config.ini the language is English with an empty list and English.ini still loads; a
  // named language without a file leaves texts empty; a name with '..' is not followed, although
  // the path it names holds English.ini.
  const Case cases[] = {
      {"no config.ini", nullptr, "English", 0, "Scan"},
      {"chosen language has no file", "[DefaultLanguage]\nDefault=Klingon\n[Languages]\nKlingon=tlhIngan\n",
       "Klingon", 1, ""},
      {"a name that leaves the folder", "[DefaultLanguage]\nDefault=../Languages/English\n",
       "../Languages/English", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install install;
    // Each case starts without config.ini and then writes its own if it has one.
    fs::remove(install.data + "config.ini");
    if (c.config != nullptr) install.Write(install.data + "config.ini", c.config);
    LanguageStrings store({install.data}, install.user);
    EXPECT_EQ(store.CurrentLanguage(), c.language);
    EXPECT_EQ(store.Languages().size(), c.languages);
    EXPECT_EQ(store.Message("MSG0101"), c.msg0101);
  }
}

TEST(LanguageStringsTest, DataFilesAreTakenFromTheFirstFolderThatHasThem) {
  Install install;
  const std::string installed = install.temp / "installed/";
  install.Write(installed + "config.ini", "[DefaultLanguage]\nDefault=English\n");
  install.Write(installed + "Languages/Deutsch.ini", "[Messages]\nMSG0101=installiert\n");
  install.Write(installed + "Languages/Français.ini", "[Messages]\nMSG0101=Analyser\n");
  // Deutsch.ini is now only in the second folder, so it is read from there while config.ini still
  // comes from the first.
  fs::remove(install.data + "Languages/Deutsch.ini");
  install.Write(install.data + "Languages/English.ini", kEnglish);

  LanguageStrings store({install.data, installed}, install.user);
  EXPECT_EQ(store.CurrentLanguage(), "Deutsch");  // from the first config.ini
  EXPECT_EQ(store.Message("MSG0101"), "installiert");
  // Français.ini exists only in the second folder.
  store.SetLanguage("Français");
  EXPECT_EQ(store.Message("MSG0101"), "Analyser");
}

TEST(LanguageStringsTest, SetLanguageIsKeptForTheUserOrNotAtAll) {
  Install install;
  {
    LanguageStrings store({install.data}, install.user);
    LanguageStrings::SectionMap& before = store.Section("Messages");
    EXPECT_EQ(store.Text(before, "MSG0101"), "Scan = Suche");
    store.SetLanguage("English");
    EXPECT_EQ(store.CurrentLanguage(), "English");
    EXPECT_EQ(store.Message("MSG0101"), "Scan");
  }
  // The user's choice is read before the installed one, which is left alone.
  EXPECT_EQ(LanguageStrings({install.data}, install.user).CurrentLanguage(), "English");
  // The installed config.ini must still hold kConfig byte for byte.
  const std::vector<uint8_t> installed = test::ReadWholeFile(install.data + "config.ini");
  EXPECT_EQ(std::string(installed.begin(), installed.end()), kConfig);

  // A place that cannot be written to (its folder is a file) keeps the old language.
  install.Write(install.temp / "blocked", "");
  // blocked is a file, so the user's folder under it cannot be made; SetLanguage then changes
  // nothing.
  LanguageStrings store({install.data}, install.temp / "blocked/kestrova/config.ini");
  store.SetLanguage("English");
  EXPECT_EQ(store.CurrentLanguage(), "Deutsch");
  EXPECT_EQ(store.Message("MSG0101"), "Scan = Suche");
}

TEST(LanguageStringsTest, LongNamesAndLinesAreCutButSectionsAreKeptWhole) {
  Install install;
  const std::string longName(100, 'n');
  std::string messages = "[Messages]\nMSG0001=" + std::string(2000, 'x') + "\n";
  for (int i = 2; i <= 300; ++i)
    messages += "MSG" + std::to_string(1000 + i) + "=" + std::string(40, 't') + "\n";
  install.Write(install.data + "config.ini", "[DefaultLanguage]\nDefault=" + longName + "\n[Languages]\n" +
                                                 longName + "=" + std::string(100, 'd') + "\n");
  // The file is named with the first 63 characters, the length the language name is cut to.
  install.Write(install.data + "Languages/" + longName.substr(0, 63) + ".ini", messages);

  LanguageStrings store({install.data}, install.user);
  EXPECT_EQ(store.CurrentLanguage(), longName.substr(0, 63));
  ASSERT_EQ(store.Languages().size(), 1u);
  // The line 'name=display' is cut to 127 characters: 100 for the name and 1 for '=' leave 26
  // 'd's.
  EXPECT_EQ(store.Languages()[0].displayText, std::string(127 - 101, 'd'));
  // 'MSG0001=' takes 8 of the 1023 characters a line keeps, leaving 1015 'x's.
  EXPECT_EQ(store.Message("MSG0001"), std::string(1023 - 8, 'x'));
  // A message table longer than 10240 characters keeps every text.
  EXPECT_EQ(store.Message("MSG1190"), std::string(40, 't'));
  // 299 lines of 49 characters follow a 2009-character one, 16671 characters with the header;
  // MSG1300 is the very last line.
  EXPECT_EQ(store.Message("MSG1300"), std::string(40, 't'));
}

}  // namespace
}  // namespace kestrova
