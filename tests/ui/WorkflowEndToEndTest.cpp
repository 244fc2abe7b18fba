// The whole recovery run through the main window, offscreen, on fixture
// images with deleted files: categories, loading the image, scanning and
// collecting, the type tree, checking a type and recovering it; and the
// window's answer to cancelled scans and recoveries.
#include <QCryptographicHash>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "MainWndTestSupport.h"
#include "ui/controls/CDiskListUI.h"
#include "ui/controls/CFileTreeUI.h"
#include "ui/skin/LanguageTexts.h"
#include "ui/windows/CRecoverProcessWnd.h"
#include "ui/windows/CScanProcessWnd.h"
#include "ui/windows/MainWndRoles.h"

namespace kestrova::ui {
namespace {

namespace fs = std::filesystem;

struct ExpectedFile {
  std::string path;
  std::string sha256;
};

// Manifest lines: path, size, sha256 and (FAT only) how the file can come
// back; only intact files are expected byte for byte.
std::vector<ExpectedFile> ExpectedOf(const std::string& manifest, const std::string& extension) {
  std::vector<ExpectedFile> files;
  std::ifstream in(manifest);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string path, size, sha, kind;
    std::getline(fields, path, '\t');
    std::getline(fields, size, '\t');
    std::getline(fields, sha, '\t');
    std::getline(fields, kind, '\t');
    if ((kind.empty() || kind == "contiguous") && fs::path(path).extension() == extension) {
      files.push_back({path, sha});
    }
  }
  return files;
}

std::set<std::string> DigestsUnder(const std::string& folder) {
  std::set<std::string> digests;
  std::error_code ec;
  for (const auto& item : fs::recursive_directory_iterator(folder, ec)) {
    if (!item.is_regular_file()) continue;
    QFile file(QString::fromStdString(item.path().string()));
    if (!file.open(QIODevice::ReadOnly)) continue;
    digests.insert(
        QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex().toStdString());
  }
  return digests;
}

QStringList StatusesOf(QWidget* window) {
  QStringList statuses;
  if (auto* list = window->findChild<QTreeWidget*>(QStringLiteral("DetailList"))) {
    for (int i = 0; i < list->topLevelItemCount(); ++i) statuses << list->topLevelItem(i)->text(1);
  }
  return statuses;
}

class EndToEnd : public ::testing::Test {
 protected:
  void LoadAndScan(const std::string& image) {
    dialogs_ = std::make_unique<test::AnsweredDialogs>(
        UserDialogs{[this](QWidget*, const QString&) { return QString::fromStdString(output_.path()); },
                    [image](QWidget*) { return QString::fromStdString(image); },
                    {}});
    // A saved scan of an earlier run is not continued: each test scans afresh.
    boxes_.answerFor = [](const QString& text) {
      return text == MessageText("MSG1206") ? CPopUpWnd::kResultCancel : CPopUpWnd::kResultOk;
    };
    test::Click(window_, "ChkMusic");  // one category less: the others stay chosen
    test::Click(window_, "BtnStart");
    ASSERT_EQ(window_.CurrentPage(), CMainWnd::kPageMedia);
    test::Click(window_, "BtnLoadImage");
    const SourceEntry* entry = window_.Session().entries.back().get();
    ASSERT_TRUE(entry->IsImage());
    ASSERT_EQ(entry->imagePath, image);
    ASSERT_EQ(window_.DiskList()->currentItem()->text(0), QString::fromStdString(fs::path(image).filename()));
    test::Click(window_, "BtnScan");
    ASSERT_TRUE(test::WaitFor([this] { return window_.CurrentPage() == CMainWnd::kPageResults; }, 120000))
        << "the scan and search steps did not show results";
  }

  // Checks the type node `key` and recovers it; the detail list's statuses.
  QStringList RecoverType(const QString& key) {
    auto* tree = test::Control<CFileTreeUI>(window_, "TypeTree");
    QTreeWidgetItem* node = tree->FindNode(key);
    if (node == nullptr) {
      ADD_FAILURE() << "no type node " << key.toStdString();
      return {};
    }
    node->setCheckState(0, Qt::Checked);
    EXPECT_EQ(window_.Session().checked.size(), static_cast<size_t>(node->data(0, kFileCountRole).toInt()));
    QStringList statuses;
    test::ModalDriver finish([&](QWidget* modal) {
      if (qobject_cast<CRecoverProcessWnd*>(modal) != nullptr && test::Shown(modal, "FinishBtn")) {
        statuses = StatusesOf(modal);
        test::ClickIn(modal, "FinishBtn");
      }
    });
    test::Click(window_, "BtnRecover");
    return statuses;
  }

  test::TestLanguage language_;
  test::AnsweredBoxes boxes_;
  std::unique_ptr<test::AnsweredDialogs> dialogs_;
  test::TempDir output_;
  CMainWnd window_;
};

void ExpectGroupCountsAddUp(CMainWnd& window) {
  auto* tree = test::Control<CFileTreeUI>(window, "TypeTree");
  int visible = 0;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* group = tree->topLevelItem(i);
    if (group->isHidden()) continue;
    ++visible;
    int sum = 0;
    for (int c = 0; c < group->childCount(); ++c) sum += group->child(c)->data(0, kFileCountRole).toInt();
    EXPECT_TRUE(group->text(0).endsWith(QStringLiteral(" (%1)").arg(sum))) << group->text(0).toStdString();
  }
  EXPECT_GT(visible, 0);
  EXPECT_TRUE(tree->FindNode("NodeAudio")->isHidden()) << "music was not chosen";
}

TEST_F(EndToEnd, RecoversDeletedTextFilesFromAFatImage) {
  KESTROVA_REQUIRE_FIXTURE(image, "fat16-deleted.img");
  const auto expected = ExpectedOf(image + ".manifest", ".txt");
  ASSERT_GE(expected.size(), 3u);
  LoadAndScan(image);
  ExpectGroupCountsAddUp(window_);
  const QStringList statuses = RecoverType(QStringLiteral("txt"));
  ASSERT_FALSE(statuses.isEmpty()) << "the recover window did not finish";
  EXPECT_TRUE(statuses.contains(QStringLiteral("Success")));
  const auto digests = DigestsUnder(output_ / "document");
  for (const auto& file : expected) EXPECT_EQ(digests.count(file.sha256), 1u) << file.path;
}

TEST_F(EndToEnd, RecoversDeletedTextFilesFromAnNtfsImage) {
  KESTROVA_REQUIRE_FIXTURE(image, "ntfs-deleted.img");
  const auto expected = ExpectedOf(image + ".deleted", ".txt");
  ASSERT_GE(expected.size(), 3u);
  LoadAndScan(image);
  ExpectGroupCountsAddUp(window_);
  // A row's tooltip is the file's whole path on the medium.
  auto* tree = test::Control<CFileTreeUI>(window_, "TypeTree");
  tree->setCurrentItem(tree->FindNode(QStringLiteral("txt")));
  auto* list = test::Control<QTreeWidget>(window_, "FileList");
  QStringList tips;
  for (int i = 0; i < list->topLevelItemCount(); ++i) tips << list->topLevelItem(i)->toolTip(0);
  EXPECT_TRUE(tips.contains(QStringLiteral("/Projects/Alpha/Beta/Gamma/Delta/deep.txt")))
      << tips.join(' ').toStdString();
  const QStringList statuses = RecoverType(QStringLiteral("txt"));
  ASSERT_FALSE(statuses.isEmpty()) << "the recover window did not finish";
  EXPECT_TRUE(statuses.contains(QStringLiteral("Success")));
  const auto digests = DigestsUnder(output_ / "document");
  for (const auto& file : expected) EXPECT_EQ(digests.count(file.sha256), 1u) << file.path;
}

// Declining the cancel question lets the scan go on; confirming it stops the
// scan, and what was found so far is still collected and shown.
TEST_F(EndToEnd, ACancelledScanStillShowsWhatWasFound) {
  KESTROVA_REQUIRE_FIXTURE(image, "deep-sweep.img");
  int questions = 0;
  // The confirming click waits for the scan's first progress, so an engine
  // is at work (a scan cancelled before it began has nothing to show).
  test::ModalDriver cancel([&](QWidget* modal) {
    if (qobject_cast<CScanProcessWnd*>(modal) == nullptr || questions >= 2) return;
    auto* progress = modal->findChild<QProgressBar*>(QStringLiteral("progress"));
    if (questions == 1 && (progress == nullptr || progress->value() <= 0)) return;
    ++questions;
    test::ClickIn(modal, "cancelbtn");
  });
  std::vector<bool> answers;
  const auto answer = [&](const QString& text) {
    if (text == MessageText("MSG1206")) return CPopUpWnd::kResultCancel;
    if (text != MessageText("MSG0709")) return CPopUpWnd::kResultOk;
    answers.push_back(answers.empty() ? false : true);  // first "no", then "yes"
    return answers.back() ? CPopUpWnd::kResultOk : CPopUpWnd::kResultCancel;
  };
  dialogs_ = std::make_unique<test::AnsweredDialogs>(
      UserDialogs{{}, [image](QWidget*) { return QString::fromStdString(image); }, {}});
  boxes_.answerFor = answer;
  test::Click(window_, "BtnStart");
  test::Click(window_, "BtnLoadImage");
  test::Click(window_, "BtnScan");
  ASSERT_TRUE(test::WaitFor([this] { return window_.CurrentPage() == CMainWnd::kPageResults; }, 120000))
      << "cancel questions: " << answers.size() << ", boxes: " << boxes_.shown.size()
      << (boxes_.shown.empty() ? std::string() : ", last: " + boxes_.shown.back().text.toStdString());
  EXPECT_EQ(answers, (std::vector<bool>{false, true}));
  EXPECT_FALSE(boxes_.Saw(MessageText("MSG0504"))) << "a cancel is no failure";
  EXPECT_TRUE(test::Control<QPushButton>(window_, "TabRecover")->isEnabled());
}

size_t FilesUnder(const std::string& folder) {
  size_t files = 0;
  std::error_code ec;
  for (const auto& item : fs::recursive_directory_iterator(folder, ec)) files += item.is_regular_file();
  return files;
}

// A confirmed cancel stops the recovery after the file being copied. While
// the question is open the worker waits at its next report, so the files
// written by then are all there may be, and one more at most.
TEST_F(EndToEnd, ACancelledRecoveryStopsAfterTheCurrentFile) {
  KESTROVA_REQUIRE_FIXTURE(image, "ntfs-deleted.img");
  LoadAndScan(image);
  auto* tree = test::Control<CFileTreeUI>(window_, "TypeTree");
  for (int i = 0; i < tree->topLevelItemCount(); ++i) tree->topLevelItem(i)->setCheckState(0, Qt::Checked);
  const size_t checked = window_.Session().checked.size();
  ASSERT_GE(checked, 5u);
  size_t writtenWhenAsked = checked;
  bool asked = false;
  boxes_.answerFor = [&](const QString& text) {
    if (text == MessageText("MSG1103")) {
      asked = true;
      writtenWhenAsked = FilesUnder(output_.path());
    }
    return CPopUpWnd::kResultOk;
  };
  bool clicked = false;
  test::ModalDriver cancel([&](QWidget* modal) {
    if (qobject_cast<CRecoverProcessWnd*>(modal) == nullptr) return;
    if (test::Shown(modal, "FinishBtn")) {
      test::ClickIn(modal, "FinishBtn");  // finished before the cancel came
    } else if (!clicked) {
      clicked = true;
      test::ClickIn(modal, "CancelBtn");
    }
  });
  test::Click(window_, "BtnRecover");
  if (!asked) GTEST_SKIP() << "the recovery finished before the cancel reached it";
  EXPECT_LE(FilesUnder(output_.path()), writtenWhenAsked + 1);
  EXPECT_EQ(window_.Session().checked.size(), checked) << "the checked files stay for another try";
  EXPECT_EQ(window_.CurrentPage(), CMainWnd::kPageResults);
  EXPECT_FALSE(boxes_.Saw(MessageText("MSG0504")));
}

}  // namespace
}  // namespace kestrova::ui
