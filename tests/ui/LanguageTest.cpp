/*
 * Desktop tests of language support. Choosing a language from the assist menu relabels an open
 * main window and later message boxes. A default language whose file is missing leaves texts empty
 * without failing. Size, time and type texts follow the chosen language. Every language listed in
 * config.ini must cover the message keys and the English file's keys, and those keys must name
 * real controls of the matching layouts. Each test sets up the language through a TestLanguage
 * object before making windows.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "TestLanguage.h"
#include "app/ProfileFile.h"
#include "ui/skin/SkinLoader.h"
#include "ui/windows/CMainWnd.h"
#include "ui/windows/CMessageBox.h"
#include "ui/workflow/LocaleText.h"
#include "ui/workflow/ResultTypes.h"

namespace kestrova::ui {
namespace {

// Looks a control up by object name, first as a label and then as any button. It returns a marker
// text rather than failing, so a missing control shows by name in the assertion message.
QString TextOf(QWidget& root, const char* name) {
  if (auto* label = root.findChild<QLabel*>(QString::fromLatin1(name))) return label->text();
  if (auto* button = root.findChild<QAbstractButton*>(QString::fromLatin1(name))) return button->text();
  return QStringLiteral("<no control %1>").arg(QString::fromLatin1(name));
}

// Language actions sit in the assist menu's "item_language" submenu and are named after the
// language. The result is null when either the submenu or the action is absent, and the tests
// assert this before using it.
QAction* LanguageItem(CMainWnd& window, const char* name) {
  auto* menu = window.AssistMenu()->findChild<QMenu*>(QStringLiteral("item_language"));
  return menu != nullptr ? menu->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
}

TEST(Language, ChoosingALanguageRelabelsTheOpenWindow) {
  test::TestLanguage language;
  CMainWnd window;
  EXPECT_EQ(TextOf(window, "BtnStart"), QStringLiteral("Start"));
  EXPECT_EQ(TextOf(window, "ChkPhoto"), QStringLiteral("Photos"));
  EXPECT_EQ(TextOf(window, "LblProductName"), QStringLiteral("Kestrova Data Recovery"));
  auto* list = window.findChild<QTreeWidget*>(QStringLiteral("FileList"));
  EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("File Name"));
  QAction* english = LanguageItem(window, "English");
  QAction* german = LanguageItem(window, "Deutsch");
  ASSERT_NE(german, nullptr);
  ASSERT_NE(english, nullptr);
  EXPECT_TRUE(english->isChecked());

  // The action is triggered as a click would trigger it; the new texts are checked only after
  // pending events run.
  german->trigger();
  QApplication::processEvents();  // the texts follow once the menu is done

  EXPECT_EQ(language.store().CurrentLanguage(), "Deutsch");
  EXPECT_EQ(TextOf(window, "ChkPhoto"), QStringLiteral("Fotos"));
  EXPECT_EQ(TextOf(window, "BtnPrev"), QStringLiteral("Zurück"));
  EXPECT_EQ(TextOf(window, "LblProductName"), QStringLiteral("Kestrova Datenrettung"));
  EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Dateiname"));
  EXPECT_EQ(window.AssistMenu()->findChild<QMenu*>(QStringLiteral("item_language"))->title(),
            QStringLiteral("Sprache"));
  EXPECT_TRUE(LanguageItem(window, "Deutsch")->isChecked());
  EXPECT_FALSE(LanguageItem(window, "English")->isChecked());

  // A message box made after the switch takes its title from the new language.
  CMessageBox box(CMessageBox::kWarning, &window, QStringLiteral("x"));
  EXPECT_EQ(TextOf(box, "title"), QStringLiteral("Warnung"));
}

TEST(Language, MissingLanguageFileLeavesTextsEmptyWithoutACrash) {
  test::TempDir data;
  std::filesystem::create_directories(data / "Languages");
  // The default language names a file that the empty Languages folder lacks, while the Languages
  // section still lists entries for the menu.
  std::ofstream(data / "config.ini") << "[DefaultLanguage]\nDefault=Klingon\n[Languages]\nKlingon=tlhIngan\n"
                                        "English=English\n";
  test::TestLanguage language(data.path() + "/");
  CMainWnd window;
  EXPECT_TRUE(window.Problems().isEmpty());
  EXPECT_TRUE(TextOf(window, "LblProductName").isEmpty());
  EXPECT_NE(LanguageItem(window, "Klingon"), nullptr) << "the menu still lists the languages";
  CMessageBox box(CMessageBox::kError, &window, QStringLiteral("x"));
  EXPECT_TRUE(TextOf(box, "title").isEmpty());
  EXPECT_TRUE(MessageText("MSG0401").isEmpty());
}

TEST(Language, SizesTimesAndTypeNamesFollowTheLanguage) {
  struct Case {
    const char* language;
    const char* size;
    const char* time;
    const char* folder;
    const char* noExtension;
  };
  // 24694000 bytes are 23.55 MB; the FILETIME is 2023-07-14 18:22:05.
  const Case cases[] = {{"English", "23.55 MB", "2023-7-14 18:22:05", "folder", "file"},
                        {"Deutsch", "23,55 MB", "14.07.2023 18:22:05", "Ordner", "Datei"}};
  // A folder record and a name without a '.' exercise both localized words of TypeColumnText.
  FoundItemRecord folder = EmptyRecord();
  std::snprintf(folder.name, sizeof folder.name, "DCIM");
  folder.isFolder = 1;
  FoundItemRecord makefile = EmptyRecord();
  std::snprintf(makefile.name, sizeof makefile.name, "Makefile");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    test::TestLanguage language;
    // The switch is asserted first, so a language that did not load fails here rather than as a
    // wrong format.
    language.store().SetLanguage(c.language);
    ASSERT_EQ(language.store().CurrentLanguage(), c.language);
    EXPECT_EQ(SizeText(24694000), QString::fromUtf8(c.size));
    EXPECT_EQ(DateTimeText(133338325250000000ull), QString::fromUtf8(c.time));
    EXPECT_EQ(DateTimeText(0), QStringLiteral("    ----    ")) << "no time stays a dash";
    EXPECT_EQ(TypeColumnText(folder), c.folder);
    EXPECT_EQ(TypeColumnText(makefile), c.noExtension);
  }
}

// Each language file holds every text the program asks for, and every key of
// a window section names a control of that window.
TEST(Language, LanguageFilesCoverEveryKeyAndNameRealControls) {
  // Checks the language files in the folder named by KESTROVA_SOURCE_DATA against the English
  // file.
  const std::string data = KESTROVA_SOURCE_DATA;
  ProfileFile config;
  ASSERT_TRUE(config.Load(data + "config.ini"));
  const auto languages = config.SectionLines("Languages", 10240);
  ASSERT_GE(languages.size(), 2u);

  ProfileFile english;
  ASSERT_TRUE(english.Load(data + "Languages/English.ini"));
  const std::vector<std::string> sections = english.SectionNames(1024);
  // The MSGnnnn keys the windows use.
  std::vector<std::string> messages;
  // Adds "MSG" plus the number, padded to four digits, for each number from first to last. So
  // add(101, 104) yields MSG0101 to MSG0104, and 1005 stays MSG1005.
  const auto add = [&](int first, int last) {
    for (int n = first; n <= last; ++n)
      messages.push_back("MSG" + std::string(n < 1000 ? "0" : "") + std::to_string(n));
  };
  add(101, 104), add(201, 214), add(216, 229), add(301, 306), add(401, 405), add(501, 505), add(601, 602);
  add(701, 709), add(801, 805), add(807, 812), add(901, 905), add(1005, 1005), add(1101, 1103),
      add(1201, 1207), add(1209, 1209);
  messages.erase(std::remove(messages.begin(), messages.end(), "MSG0215"), messages.end());

  // Each listed language, English included, must give a non-empty text for every message key and
  // for every key of every English section.
  for (const std::string& line : languages) {
    const std::string name = SplitProfileLine(line).first;
    SCOPED_TRACE(name);
    ProfileFile file;
    ASSERT_TRUE(file.Load(data + "Languages/" + name + ".ini"));
    for (const std::string& key : messages) {
      EXPECT_FALSE(file.GetString("Messages", key, "", 1024).empty()) << key;
    }
    for (const std::string& section : sections) {
      for (const std::string& entry : english.SectionLines(section, 10240)) {
        const std::string key = SplitProfileLine(entry).first;
        EXPECT_FALSE(file.GetString(section, key, "", 1024).empty()) << section << "/" << key;
      }
    }
    // No section may outgrow what the store reads of it.
    for (const std::string& section : file.SectionNames(1024)) {
      // Starts at 1 and adds each line's length plus one separator. The lines are read with a 1
      // MiB limit so the read does not cap the count being tested.
      size_t chars = 1;
      for (const std::string& entry : file.SectionLines(section, 1 << 20)) chars += entry.size() + 1;
      EXPECT_LE(chars, 10240u) << section;
    }
  }

  // Maps each window section of the English file to the layout that builds that window; only the
  // first layout in each list is loaded.
  const std::map<std::string, std::vector<const char*>> layoutsOf = {
      {"MainWnd", {"xml/skin.xml"}},
      {"MenuWnd", {"menu_assist.xml"}},
      {"MessageBox", {"xml/MessageBox_Confirm.xml"}},
      {"ScanWnd", {"xml/ScanProcessWnd.xml"}},
      {"SearchProcessWnd", {"xml/SearchProcessWnd.xml"}},
      {"RecoverProcessWnd", {"xml/RecoverProcessWnd.xml"}},
      {"PreviewProcessWnd", {"xml/PreviewProcessWnd.xml"}},
      {"CreateImageWnd", {"xml/CreateImageProcessWnd.xml"}},
      {"LostVolumeSearchWnd", {"xml/LostVolumeSearchWnd.xml"}},
  };
  for (const auto& [section, layouts] : layoutsOf) {
    SkinLoader loader(SkinPackage::Embedded());
    std::unique_ptr<QWidget> root(loader.Load(QString::fromLatin1(layouts[0]), nullptr));
    ASSERT_NE(root, nullptr) << section;
    QStringList columns;
    // List columns are not child objects, so the names in each tree's '|'-separated "columns"
    // property also count as controls.
    for (auto* list : root->findChildren<QTreeWidget*>())
      columns << list->property("columns").toString().split('|');
    for (const std::string& entry : english.SectionLines(section, 10240)) {
      const QString key = QString::fromStdString(SplitProfileLine(entry).first);
      EXPECT_TRUE(root->findChild<QObject*>(key) != nullptr || columns.contains(key))
          << section << ": no control named " << key.toStdString();
    }
  }
}

}  // namespace
}  // namespace kestrova::ui
