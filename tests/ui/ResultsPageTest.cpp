// The results page as people use it, with the real main window and real
// engines on images made by real tools: a new scan's files replace the last
// ones, header clicks sort in natural order, the filter and the folder view
// narrow the list, Back returns where the scan began, and the headline says
// how the scan ended.
#include <sys/stat.h>

#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <fstream>

#include "MainWndTestSupport.h"
#include "core/Text.h"
#include "ui/controls/CFileTreeUI.h"
#include "ui/skin/LanguageTexts.h"
#include "ui/windows/CRecoverProcessWnd.h"
#include "ui/windows/CScanProcessWnd.h"
#include "ui/windows/MainWndRoles.h"
#include "ui/workflow/MessageFormat.h"

namespace kestrova::ui {
namespace {

namespace fs = std::filesystem;

QStringList Column(QTreeWidget* list, int column) {
  QStringList texts;
  for (int i = 0; i < list->topLevelItemCount(); ++i) texts << list->topLevelItem(i)->text(column);
  return texts;
}

QString PlainText(const QString& html) {
  return QString(html).remove(QRegularExpression(QStringLiteral("<[^>]*>")));
}

// The list's columns as the layout orders them.
constexpr int kName = 0, kState = 1, kPath = 5;

class ResultsPageTest : public ::testing::Test {
 protected:
  ResultsPageTest() {
    // A saved scan of an earlier run is not continued: each test scans afresh.
    boxes_.answerFor = [](const QString& text) {
      return text == MessageText("MSG1206") ? CPopUpWnd::kResultCancel : CPopUpWnd::kResultOk;
    };
  }

  // Loads `image` on the media page and scans it from the current page.
  void Scan(const std::string& image, bool fromFileTypes = false) {
    dialogs_.reset();
    dialogs_ = std::make_unique<test::AnsweredDialogs>(
        UserDialogs{{}, [image](QWidget*) { return QString::fromStdString(image); }, {}});
    if (window_.CurrentPage() == CMainWnd::kPageCategories) test::Click(window_, "BtnStart");
    if (window_.CurrentPage() == CMainWnd::kPageResults) test::Click(window_, "TabScan");
    if (window_.CurrentPage() == CMainWnd::kPageFileTypes) test::Click(window_, "BtnPrev");
    ASSERT_EQ(window_.CurrentPage(), CMainWnd::kPageMedia);
    test::Click(window_, "BtnLoadImage");
    if (fromFileTypes) {
      test::Click(window_, "BtnNext");
      ASSERT_EQ(window_.CurrentPage(), CMainWnd::kPageFileTypes);
    }
    test::Click(window_, "BtnScan");
    ASSERT_TRUE(test::WaitFor([this] { return window_.CurrentPage() == CMainWnd::kPageResults; }, 120000))
        << "the scan and search steps did not show results";
  }

  QTreeWidget* List() { return test::Control<QTreeWidget>(window_, "FileList"); }

  test::TestLanguage language_;
  test::AnsweredBoxes boxes_;
  std::unique_ptr<test::AnsweredDialogs> dialogs_;
  CMainWnd window_;
};

// Each name of the list is one of the session's results.
void ExpectListedFromResults(CMainWnd& window, QTreeWidget* list) {
  QStringList found;
  for (const FoundItemRecord& r : window.Session().results)
    found << QString::fromUtf8(r.Name().data(), static_cast<qsizetype>(r.Name().size()));
  for (const QString& name : Column(list, kName)) EXPECT_TRUE(found.contains(name)) << name.toStdString();
}

// A new scan lists its own files at once, with the first group selected:
// neither an empty list under a highlighted group nor a file of the medium
// scanned before.
TEST_F(ResultsPageTest, ANewScanListsItsOwnFilesAtOnce) {
  KESTROVA_REQUIRE_FIXTURE(fat, "fat16-deleted.img");
  KESTROVA_REQUIRE_FIXTURE(ntfs, "ntfs-deleted.img");
  Scan(fat);
  ASSERT_GT(List()->topLevelItemCount(), 0);
  const int fatRows = List()->topLevelItemCount();
  List()->setCurrentItem(List()->topLevelItem(0));

  Scan(ntfs);
  auto* tree = test::Control<CFileTreeUI>(window_, "TypeTree");
  ASSERT_FALSE(tree->selectedItems().isEmpty());
  EXPECT_EQ(List()->topLevelItemCount(),
            std::min(tree->selectedItems().front()->data(0, kFileCountRole).toInt(), 100));
  ExpectListedFromResults(window_, List());
  EXPECT_TRUE(test::Control<QTextEdit>(window_, "PreviewEdit")->toPlainText().isEmpty())
      << "the preview of the last medium's file is gone";

  // The same medium scanned again (the tree keeps its selected group).
  Scan(fat);
  EXPECT_EQ(List()->topLevelItemCount(), fatRows);
  ExpectListedFromResults(window_, List());
}

// Deleted notes on a FAT volume made by mkfs.fat and mtools.
std::string MakeNotesImage(const test::TempDir& dir) {
  const std::string image = dir / "notes.img";
  std::string command = "truncate -s 16M '" + image + "' && mkfs.fat -F 16 '" + image + "' >/dev/null";
  command += " && mmd -i '" + image + "' ::/notes";
  for (int n : {1, 2, 3, 9, 10, 11, 12, 20, 100}) {
    const std::string note = dir / ("note " + std::to_string(n) + ".txt");
    std::ofstream(note) << "note " << n << " of the deleted notes\n"
                        << std::string(static_cast<size_t>(n) * 10, 'x');
    command += " && mcopy -i '" + image + "' '" + note + "' ::/notes/";
  }
  command += " && mdel -i '" + image + "' '::/notes/note*.txt'";
  return test::Shell(command) == 0 ? image : std::string();
}

// A click on a header sorts by its column, names in natural order, and the
// arrow shows the order; a second click turns it.
TEST_F(ResultsPageTest, HeaderClicksSortNamesInNaturalOrder) {
  test::TempDir dir;
  const std::string image = MakeNotesImage(dir);
  if (image.empty()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  Scan(image);
  auto* tree = test::Control<CFileTreeUI>(window_, "TypeTree");
  tree->setCurrentItem(tree->FindNode(QStringLiteral("txt")));
  QHeaderView* header = List()->header();
  const auto clickHeader = [&](int section) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                             header->height() / 2));
  };
  clickHeader(kName);
  QStringList names = Column(List(), kName);
  ASSERT_EQ(names.size(), 9);
  // A deleted entry's first letter is gone: compare what follows it.
  for (QString& name : names) name = name.mid(1);
  EXPECT_EQ(names, (QStringList{"ote 1.txt", "ote 2.txt", "ote 3.txt", "ote 9.txt", "ote 10.txt",
                                "ote 11.txt", "ote 12.txt", "ote 20.txt", "ote 100.txt"}));
  EXPECT_TRUE(header->isSortIndicatorShown());
  EXPECT_EQ(header->sortIndicatorSection(), kName);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  clickHeader(kName);
  EXPECT_TRUE(Column(List(), kName).front().endsWith(QStringLiteral("ote 100.txt")));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  // Every row says what became of its file.
  for (const QString& state : Column(List(), kState)) EXPECT_TRUE(state.startsWith(MessageText("MSG0814")));
}

// The filter narrows the list by name, size and date and says how many
// files pass; the folder view lists the files of a folder and below it.
TEST_F(ResultsPageTest, FilterAndFolderViewNarrowTheList) {
  test::TempDir dir;
  const std::string image = MakeNotesImage(dir);
  if (image.empty()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  Scan(image);
  auto* name = test::Control<QLineEdit>(window_, "FilterName");
  auto* minSize = test::Control<QLineEdit>(window_, "FilterMinSize");
  auto* from = test::Control<QLineEdit>(window_, "FilterFrom");
  ASSERT_TRUE(name != nullptr && minSize != nullptr && from != nullptr);
  ASSERT_EQ(List()->topLevelItemCount(), 9);

  QTest::keyClicks(name, QStringLiteral("E 1"));  // case does not matter
  EXPECT_EQ(List()->topLevelItemCount(), 5) << Column(List(), kName).join(',').toStdString();
  EXPECT_EQ(test::LabelText(window_, "FilterCount"),
            QString::fromStdString(FillIn(MessageText("MSG0819").toStdString(), {"5", "9"})));
  name->clear();
  minSize->setText(QStringLiteral("0.2 kb"));  // notes 20 and 100 are over 200 bytes
  EXPECT_EQ(List()->topLevelItemCount(), 2);
  minSize->setText(QStringLiteral("lots"));
  EXPECT_TRUE(minSize->property("invalid").toBool()) << "a text that is no size is marked";
  EXPECT_EQ(List()->topLevelItemCount(), 9) << "and does not filter";
  minSize->clear();
  from->setText(QStringLiteral("2100-01-01"));
  EXPECT_EQ(List()->topLevelItemCount(), 0);
  from->clear();

  test::Click(window_, "ViewByFolder");
  auto* folders = test::Control<CFileTreeUI>(window_, "FolderTree");
  ASSERT_NE(folders, nullptr);
  EXPECT_EQ(test::Control<QStackedWidget>(window_, "ResultViews")->currentWidget(), folders);
  QTreeWidgetItem* root = folders->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->childCount(), 1);
  QTreeWidgetItem* notes = root->child(0);
  EXPECT_TRUE(notes->text(0).startsWith(QStringLiteral("NOTES"), Qt::CaseInsensitive))
      << notes->text(0).toStdString();
  folders->setCurrentItem(notes);
  EXPECT_EQ(List()->topLevelItemCount(), 9);
  for (const QString& path : Column(List(), kPath))
    EXPECT_EQ(path, notes->data(0, kFolderPathRole).toString());

  // Checking rows keeps both trees in step.
  test::Click(window_, "ChkAllListSel");
  EXPECT_EQ(window_.Session().checked.size(), 9u);
  EXPECT_EQ(notes->checkState(0), Qt::Checked);
  auto* types = test::Control<CFileTreeUI>(window_, "TypeTree");
  EXPECT_EQ(types->FindNode(QStringLiteral("txt"))->checkState(0), Qt::Checked);
  List()->setCurrentItem(List()->topLevelItem(0));
  QTest::keyClick(List(), Qt::Key_Space);
  EXPECT_EQ(window_.Session().checked.size(), 8u) << "Space toggles the current row";
  EXPECT_EQ(types->FindNode(QStringLiteral("txt"))->checkState(0), Qt::PartiallyChecked);
}

TEST_F(ResultsPageTest, BackReturnsToThePageTheScanStartedFrom) {
  KESTROVA_REQUIRE_FIXTURE(image, "fat16-deleted.img");
  Scan(image, /*fromFileTypes=*/true);
  test::Click(window_, "BtnPrev");
  EXPECT_EQ(window_.CurrentPage(), CMainWnd::kPageFileTypes);
  Scan(image);
  test::Click(window_, "BtnPrev");
  EXPECT_EQ(window_.CurrentPage(), CMainWnd::kPageMedia);
}

// One found file is "1 file", not "1 files".
TEST_F(ResultsPageTest, TheHeadlineCountsInTheRightNumber) {
  KESTROVA_REQUIRE_FIXTURE(image, "fat16-deleted.img");
  test::Click(window_, "ChkRecoverAll");  // nothing chosen
  test::Click(window_, "ChkOffice");
  for (QCheckBox* option : test::Control<QGroupBox>(window_, "FileTypeOffice")->findChildren<QCheckBox*>())
    option->setChecked(option->objectName() == QLatin1String("OptPdf"));
  Scan(image);
  auto* tree = test::Control<CFileTreeUI>(window_, "TypeTree");
  ASSERT_EQ(tree->FindNode(QStringLiteral("pdf"))->data(0, kFileCountRole).toInt(), 1);
  EXPECT_EQ(PlainText(test::LabelText(window_, "Txt1")),
            QString::fromStdString(FillIn(MessageText("MSG0822").toStdString(), {"1"})));
}

// A scan the user stopped says so: what is listed is partial.
TEST_F(ResultsPageTest, AStoppedScanSaysTheResultsArePartial) {
  KESTROVA_REQUIRE_FIXTURE(image, "deep-sweep.img");
  bool asked = false;
  test::ModalDriver cancel([&](QWidget* modal) {
    if (qobject_cast<CScanProcessWnd*>(modal) == nullptr || asked) return;
    auto* progress = modal->findChild<QProgressBar*>(QStringLiteral("progress"));
    if (progress == nullptr || progress->value() <= 0) return;
    asked = true;
    test::ClickIn(modal, "cancelbtn");
  });
  Scan(image);
  ASSERT_TRUE(asked);
  const QString headline = PlainText(test::LabelText(window_, "Txt1"));
  const QString stopped = MessageText("MSG0823").section(u'%', 0, 0);
  EXPECT_TRUE(headline.startsWith(stopped)) << headline.toStdString();
  EXPECT_FALSE(headline.startsWith(MessageText("MSG0821").section(u'%', 0, 0)));
}

// Checks the "txt" type and starts its recovery into `folder`.
void StartTextRecovery(CMainWnd& window, const std::string& folder,
                       std::unique_ptr<test::AnsweredDialogs>& dialogs) {
  dialogs.reset();
  dialogs = std::make_unique<test::AnsweredDialogs>(
      UserDialogs{[folder](QWidget*, const QString&) { return QString::fromStdString(folder); }, {}, {}});
  test::Control<CFileTreeUI>(window, "TypeTree")
      ->FindNode(QStringLiteral("txt"))
      ->setCheckState(0, Qt::Checked);
  ASSERT_FALSE(window.Session().checked.empty());
  test::Click(window, "BtnRecover");
}

// A folder that cannot be written, or lacks room for the checked files, is
// refused before the first file is copied, with the reason.
TEST_F(ResultsPageTest, ADestinationThatCannotTakeTheFilesIsRefusedFirst) {
  KESTROVA_REQUIRE_ROOT_FOR("mounting a read-only and a full folder");
  KESTROVA_REQUIRE_FIXTURE(image, "fat16-deleted.img");
  Scan(image);
  test::TempDir dir;
  bool recoverOpened = false;
  test::ModalDriver watch([&](QWidget* modal) {
    if (qobject_cast<CRecoverProcessWnd*>(modal) != nullptr) {
      recoverOpened = true;
      modal->close();
    }
  });
  {
    test::Mount readOnly("tmpfs", dir / "ro", "-t tmpfs -o ro,size=1m");
    ASSERT_TRUE(readOnly.ok());
    StartTextRecovery(window_, dir / "ro", dialogs_);
    EXPECT_TRUE(boxes_.Saw(MessageText("MSG1117")));
  }
  {
    test::Mount full("tmpfs", dir / "full", "-t tmpfs -o size=64k");
    ASSERT_TRUE(full.ok());
    test::Shell("dd if=/dev/zero of='" + (dir / "full") + "/filler' bs=4k");
    StartTextRecovery(window_, dir / "full", dialogs_);
    EXPECT_TRUE(
        std::any_of(boxes_.shown.begin(), boxes_.shown.end(), [](const test::AnsweredBoxes::Box& box) {
          return box.text.startsWith(MessageText("MSG1118").section(u'%', 0, 0));
        }));
  }
  EXPECT_FALSE(recoverOpened);
  EXPECT_TRUE(window_.Session().outputFolder.empty()) << "nothing was started";
}

// Files that could not be written are counted and shown as failures with a
// plain reason, not as a finished, green run.
TEST_F(ResultsPageTest, AFailedRecoveryIsShownAsAFailure) {
  KESTROVA_REQUIRE_FIXTURE(image, "fat16-deleted.img");
  Scan(image);
  test::TempDir output;
  std::ofstream(output / "document") << "a file where the category folder would go";
  QString percent, summary;
  QStringList statuses;
  bool failureShown = false;
  int ticks = 0;
  test::ModalDriver finish([&](QWidget* modal) {
    auto* recover = qobject_cast<CRecoverProcessWnd*>(modal);
    if (recover == nullptr || !test::Shown(modal, "FinishBtn")) return;
    if (!recover->ShowsFailure() && ++ticks < 500) return;
    failureShown = recover->ShowsFailure();
    percent = modal->findChild<QLabel*>(QStringLiteral("percent"))->text();
    summary = modal->findChild<QLabel*>(QStringLiteral("current"))->text();
    auto* list = modal->findChild<QTreeWidget*>(QStringLiteral("DetailList"));
    for (int i = 0; i < list->topLevelItemCount(); ++i) statuses << list->topLevelItem(i)->text(1);
    test::ClickIn(modal, "FinishBtn");
  });
  StartTextRecovery(window_, output.path(), dialogs_);
  const size_t checked = window_.Session().checked.size();
  ASSERT_EQ(static_cast<size_t>(statuses.size()), checked);
  EXPECT_TRUE(failureShown);
  EXPECT_EQ(percent, MessageText("MSG1106"));
  EXPECT_TRUE(summary.startsWith(QString::fromStdString(
      FillIn(MessageText("MSG1105").toStdString(), {std::to_string(checked), std::to_string(checked), ""}))))
      << summary.toStdString();
  for (const QString& status : statuses) {
    EXPECT_NE(status, QStringLiteral("Success"));
    EXPECT_FALSE(status.contains(QStringLiteral("system cannot"))) << "plain words, not the system's";
  }
}

// With "keep folder structure" the medium's folders come back under the
// chosen folder, and every file has the modification time of its record.
TEST_F(ResultsPageTest, KeepFolderStructureAndModificationTimes) {
  KESTROVA_REQUIRE_FIXTURE(image, "fat16-deleted.img");
  Scan(image);
  test::TempDir output;
  test::Click(window_, "ChkKeepFolders");
  ASSERT_TRUE(window_.Session().keepFolders);
  test::ModalDriver finish([](QWidget* modal) {
    if (qobject_cast<CRecoverProcessWnd*>(modal) != nullptr && test::Shown(modal, "FinishBtn"))
      test::ClickIn(modal, "FinishBtn");
  });
  StartTextRecovery(window_, output.path(), dialogs_);
  ASSERT_GE(window_.Session().checked.size(), 3u);
  int inFolders = 0;
  for (const auto& [key, record] : window_.Session().checked) {
    std::string folders;
    ASSERT_EQ(window_.Session().EngineOf(record)->GetFolderPath(&record, folders), kSuccess);
    const fs::path file = fs::path(output.path()) / folders / std::string(record.Name());
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    inFolders += folders.empty() ? 0 : 1;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    const uint64_t expected = (record.writeTime - 116444736000000000ull) / 10000000ull;
    EXPECT_EQ(static_cast<uint64_t>(st.st_mtim.tv_sec), expected) << file;
  }
  EXPECT_GT(inFolders, 0) << "some text files lay in folders";
  EXPECT_FALSE(fs::exists(fs::path(output.path()) / "document")) << "no category folders";
}

}  // namespace
}  // namespace kestrova::ui
