// The main window's own behaviour: categories and navigation, the results
// page (type tree, paged and sorted list, checked files, summary), and the
// media list on loop devices.
#include <sys/fsuid.h>
#include <sys/stat.h>

#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QStackedWidget>
#include <fstream>

#include "MainWndTestSupport.h"
#include "core/Format.h"
#include "platform/BlockDevices.h"
#include "ui/controls/CDiskListUI.h"
#include "ui/controls/CFileTreeUI.h"
#include "ui/controls/CPaginationUI.h"
#include "ui/windows/MediaPage.h"
#include "ui/windows/WorkflowEvents.h"

namespace kestrova::ui {
namespace {

using test::Click;
using test::Control;

// Builds a found-file record on top of EmptyRecord: the name is copied with snprintf, so a name
// longer than the record's buffer is cut short but still ends in a terminator. Every record claims
// the FileType engine and drive 1, and `index` becomes the record index.
FoundItemRecord Found(const std::string& name, uint64_t size, int index) {
  FoundItemRecord r = EmptyRecord();
  std::snprintf(r.name, sizeof r.name, "%s", name.c_str());
  r.fileSize = size;
  r.recordIndex = index;
  r.engineKind = static_cast<int32_t>(EngineKind::FileType);
  r.driveLetter = 1;
  return r;
}

// The event is delivered with sendEvent, not posted, so the window has finished handling the
// search end before this returns and the test can check pages and labels at once. `results` is
// taken by value, so passing the session's own results first copies them and the move then
// replaces them with that copy.
void ShowResults(CMainWnd& window, std::vector<FoundItemRecord> results) {
  window.Session().results = std::move(results);
  QEvent searchFinished(kSearchFinishedEvent);
  QCoreApplication::sendEvent(&window, &searchFinished);
}

// Only the direct children of `node`, in their current order, column 0.
QStringList ChildTexts(QTreeWidgetItem* node) {
  QStringList texts;
  for (int i = 0; i < node->childCount(); ++i) texts << node->child(i)->text(0);
  return texts;
}

// Top-level rows in display order, so after a header click the list shows the sorted order of the
// current page only.
QStringList Column(QTreeWidget* list, int column) {
  QStringList texts;
  for (int i = 0; i < list->topLevelItemCount(); ++i) texts << list->topLevelItem(i)->text(column);
  return texts;
}

TEST(MainWnd, CategoryBoxesSelectTheirFileTypesAndEnableStart) {
  test::TestLanguage language;
  CMainWnd window;
  auto* start = Control<QAbstractButton>(window, "BtnStart");
  auto* all = Control<QCheckBox>(window, "ChkRecoverAll");
  auto* jpg = Control<QCheckBox>(window, "OptJpg");
  auto* pdf = Control<QCheckBox>(window, "OptPdf");
  EXPECT_TRUE(start->isEnabled());
  EXPECT_TRUE(all->isChecked());

  // All categories start checked, so this click clears Photos: its JPEG box goes, the PDF box of
  // another category stays, and "recover all" loses its check.
  Click(window, "ChkPhoto");
  EXPECT_FALSE(jpg->isChecked()) << "clearing a category clears its file types";
  EXPECT_TRUE(pdf->isChecked());
  EXPECT_FALSE(all->isChecked());
  // With the other five categories cleared as well, no file type is chosen and Start is disabled.
  for (const char* box : {"ChkMusic", "ChkVideo", "ChkOffice", "ChkArchive", "ChkOther"}) Click(window, box);
  EXPECT_FALSE(start->isEnabled()) << "nothing to look for";
  EXPECT_FALSE(pdf->isChecked());

  // "Recover all" checks every type again, the "Other Files" option included.
  Click(window, "ChkRecoverAll");
  EXPECT_TRUE(start->isEnabled());
  EXPECT_TRUE(jpg->isChecked());
  EXPECT_TRUE(Control<QCheckBox>(window, "OptOtherFileItem")->isChecked());
}

TEST(MainWnd, PagesAskForAMediumBeforeGoingOn) {
  test::TestLanguage language;
  test::AnsweredBoxes boxes;
  CMainWnd window;
  Click(window, "BtnStart");
  EXPECT_EQ(window.CurrentPage(), CMainWnd::kPageMedia);
  EXPECT_FALSE(Control(window, "SubBar2")->isHidden());
  EXPECT_FALSE(Control(window, "ToolBar3")->isHidden());
  EXPECT_TRUE(Control(window, "BtnRecover")->isHidden());
  EXPECT_EQ(test::LabelText(window, "Txt1"), MessageText("MSG0501"));

  // With no row selected, both Next and Scan show the same information box, and the page stays on
  // the media list.
  window.DiskList()->clearSelection();
  Click(window, "BtnNext");
  Click(window, "BtnScan");
  ASSERT_EQ(boxes.shown.size(), 2u);
  for (const auto& box : boxes.shown) {
    EXPECT_EQ(box.kind, CMessageBox::kInformation);
    EXPECT_EQ(box.text, QStringLiteral("Please select disk media for next step!"));
  }
  EXPECT_EQ(window.CurrentPage(), CMainWnd::kPageMedia);

  test::TempDir dir;
  // 4096 bytes, shown below as "4.00 KB".
  std::ofstream(dir / "card.img") << std::string(4096, 'x');
  ASSERT_TRUE(window.SelectEntryRow(window.AddImageEntry(dir / "card.img")));
  EXPECT_EQ(test::LabelText(window, "Label1"),
            MessageText("MSG0209") + " " + QString::fromStdString(dir / "card.img"));
  EXPECT_EQ(test::LabelText(window, "Label2"), MessageText("MSG0210") + " 4.00 KB");
  Click(window, "BtnNext");
  EXPECT_EQ(window.CurrentPage(), CMainWnd::kPageFileTypes);
  Click(window, "BtnPrev");
  EXPECT_EQ(window.CurrentPage(), CMainWnd::kPageMedia);
  Click(window, "BtnPrev");
  EXPECT_EQ(window.CurrentPage(), CMainWnd::kPageCategories);
  EXPECT_TRUE(Control(window, "ToolBar3")->isHidden());
  // Navigating with a medium selected adds no box: the count is still the two from before.
  EXPECT_EQ(boxes.shown.size(), 2u);
}

TEST(MainWnd, TypeTreeGroupsWhatWasFoundByTheCheckedFileTypes) {
  test::TestLanguage language;
  CMainWnd window;
  // PNG is cleared before the results arrive, so d.png is left out: Photos counts a.jpg, b.JPEG
  // and c.jpg (the extension's case does not matter), and the list holds 7 - 1 = 6 files.
  Control<QCheckBox>(window, "OptPng")->setChecked(false);
  ShowResults(window,
              {Found("a.jpg", 1, 1), Found("b.JPEG", 1, 2), Found("c.jpg", 1, 3), Found("d.png", 1, 4),
               Found("e.pdf", 1, 5), Found("f.bin", 1, 6), Found("README", 1, 7)});
  EXPECT_EQ(window.CurrentPage(), CMainWnd::kPageResults);
  EXPECT_TRUE(Control<QAbstractButton>(window, "TabRecover")->isChecked());
  EXPECT_FALSE(Control(window, "BtnRecover")->isHidden());
  auto* tree = Control<CFileTreeUI>(window, "TypeTree");
  QTreeWidgetItem* photos = tree->FindNode("NodePhoto");
  EXPECT_EQ(photos->text(0), QStringLiteral("Photos (3)")) << "PNG was not chosen";
  EXPECT_EQ(ChildTexts(photos), QStringList{QStringLiteral("JPEG Image (3)")});
  EXPECT_EQ(ChildTexts(tree->FindNode("NodeOffice")), QStringList{QStringLiteral("PDF Document (1)")});
  EXPECT_EQ(tree->FindNode("NodeOther")->text(0), QStringLiteral("Other Files (2)"));
  EXPECT_EQ(ChildTexts(tree->FindNode("NodeOther")),
            (QStringList{QStringLiteral("BIN Files (1)"), MessageText("MSG0832") + QStringLiteral(" (1)")}));
  for (const char* hidden : {"NodeAudio", "NodeVideo", "NodeZip"})
    EXPECT_TRUE(tree->FindNode(hidden)->isHidden());
  EXPECT_TRUE(test::LabelText(window, "Txt1").contains(QStringLiteral(">6<")))
      << "the files listed: those of the chosen types";

  // The type nodes follow a change of language.
  language.store().SetLanguage("Deutsch");
  // Called directly after the store switches language, so the type nodes must be retitled by this
  // call.
  window.OnLanguageChanged();
  EXPECT_EQ(ChildTexts(tree->FindNode("NodeOther")),
            (QStringList{QStringLiteral("BIN-Dateien (1)"), QStringLiteral("Dateien ohne Endung (1)")}));

  // Without "Other Files" chosen, files of unknown types are not listed.
  Control<QCheckBox>(window, "OptOtherFileItem")->setChecked(false);
  // The same results are shown again, now with "Other Files" cleared, and the node for unknown
  // types must be hidden.
  ShowResults(window, window.Session().results);
  EXPECT_TRUE(tree->FindNode("NodeOther")->isHidden());
}

TEST(MainWnd, FileListPagesSortsAndKeepsTheCheckedFiles) {
  test::TestLanguage language;
  CMainWnd window;
  std::vector<FoundItemRecord> found;
  // 250 JPEG files with sizes (i*7919) % 998 + 1, which lie between 1 and 998; i = 0 gives size 1,
  // which sorts first below.
  for (int i = 0; i < 250; ++i)
    found.push_back(Found("f" + std::to_string(1000 + i) + ".jpg", (i * 7919) % 998 + 1, i));
  // 1000 and 999 are the only sizes above 998, so a descending sort must put these two first, in
  // numeric order.
  found[7].fileSize = 1000;  // sorts after 999 only when compared as a number
  found[8].fileSize = 999;
  ShowResults(window, found);
  auto* tree = Control<CFileTreeUI>(window, "TypeTree");
  auto* list = Control<QTreeWidget>(window, "FileList");
  auto* pages = Control<CPaginationUI>(window, "FilePages");
  auto* summary = Control<QLabel>(window, "SelectedFileInfo");
  tree->setCurrentItem(tree->FindNode("NodePhoto"));
  // 100 rows a page: 250 files make 3 pages, and the third holds 50, starting at index 200,
  // f1200.jpg.
  EXPECT_EQ(list->topLevelItemCount(), 100);
  EXPECT_EQ(pages->PageCount(), 3);
  pages->ClickNext();
  pages->ClickNext();
  EXPECT_EQ(list->topLevelItemCount(), 50);
  EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("f1200.jpg"));
  EXPECT_EQ(list->topLevelItem(0)->text(6), QStringLiteral("jpg"));
  EXPECT_EQ(list->topLevelItem(0)->text(3), QStringLiteral("    ----    "));

  // Sizes sort as numbers (999 Bytes before 1000 Bytes), a second click turns the order.
  list->header()->sectionClicked(2);
  EXPECT_EQ(pages->CurrentPage(), 1);
  EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("1 Bytes"));
  // The second click reverses the order: 1000 Bytes, then 999 Bytes.
  list->header()->sectionClicked(2);
  EXPECT_EQ(Column(list, 2).mid(0, 2), (QStringList{"1000 Bytes", "999 Bytes"}));
  // Sorting by name then puts f1000.jpg and f1001.jpg on top, so row 1 below is f1001.jpg.
  list->header()->sectionClicked(0);
  EXPECT_EQ(Column(list, 0).mid(0, 2), (QStringList{"f1000.jpg", "f1001.jpg"}));

  // With nothing checked the summary shows its empty text and Recover is disabled.
  EXPECT_EQ(summary->text(), MessageText("MSG0803"));
  EXPECT_FALSE(Control(window, "BtnRecover")->isEnabled());
  // Checking a row adds its record to Session().checked, and the summary shows that record's size
  // through FormatSize.
  list->topLevelItem(1)->setCheckState(0, Qt::Checked);
  ASSERT_EQ(window.Session().checked.size(), 1u);
  EXPECT_EQ(std::string(window.Session().checked.begin()->second.name), "f1001.jpg");
  const uint64_t size = window.Session().checked.begin()->second.fileSize;
  EXPECT_EQ(summary->text(),
            QStringLiteral("Selected: %1 in 1 files").arg(QString::fromStdString(FormatSize(size))));
  EXPECT_TRUE(Control(window, "BtnRecover")->isEnabled());
  // Paging away and back rebuilds the rows; the check mark must come back from the session.
  pages->ClickNext();
  pages->ClickPrev();
  EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Checked) << "a checked file stays checked across pages";

  // Checking the type node checks all 250 files, those on other pages included, and so also the
  // "select all" box.
  QTreeWidgetItem* jpeg = tree->FindNode("jpg");
  jpeg->setCheckState(0, Qt::Checked);
  EXPECT_EQ(window.Session().checked.size(), 250u);
  EXPECT_TRUE(Control<QCheckBox>(window, "ChkAllListSel")->isChecked());
  // "Select all" clears every checked file, then checks all 250 again on the next click.
  Click(window, "ChkAllListSel");
  EXPECT_TRUE(window.Session().checked.empty());
  EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Unchecked);
  EXPECT_EQ(summary->text(), MessageText("MSG0803"));
  Click(window, "ChkAllListSel");
  EXPECT_EQ(window.Session().checked.size(), 250u);
}

// A medium that cannot be scanned is reported, and the results of the scan
// before it, whose engines are gone, are no longer offered.
TEST(MainWnd, AFailedScanIsReportedAndDropsTheEarlierResults) {
  test::TestLanguage language;
  test::AnsweredBoxes boxes;
  test::TempDir dir;
  CMainWnd window;
  // Showing results enables the results tab; the failed scan below must disable it again.
  ShowResults(window, {Found("a.jpg", 1, 1)});
  ASSERT_TRUE(Control<QAbstractButton>(window, "TabRecover")->isEnabled());
  Click(window, "BtnStart");
  std::ofstream(dir / "gone.img") << "x";
  ASSERT_TRUE(window.SelectEntryRow(window.AddImageEntry(dir / "gone.img")));
  // The entry is listed but its file is gone, so opening it for the scan fails.
  std::filesystem::remove(dir / "gone.img");
  Click(window, "BtnScan");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].kind, CMessageBox::kWarning);
  EXPECT_EQ(boxes.shown[0].text, MessageText("MSG0504"));
  EXPECT_FALSE(Control<QAbstractButton>(window, "TabRecover")->isEnabled());
  EXPECT_TRUE(window.Session().results.empty());
  EXPECT_EQ(window.CurrentPage(), CMainWnd::kPageMedia);
}

// A new language reaches the texts the workflow made: counts, group
// captions and the selected medium's details.
TEST(MainWnd, ANewLanguageRetitlesTheResultsAndTheMediumDetails) {
  test::TestLanguage language;
  test::TempDir dir;
  std::ofstream(dir / "card.img") << "x";
  CMainWnd window;
  Click(window, "BtnStart");
  ASSERT_TRUE(window.SelectEntryRow(window.AddImageEntry(dir / "card.img")));
  ShowResults(window, {Found("a.jpg", 1, 1), Found("b.jpg", 1, 2)});
  // The language action is found by object name in the assist menu.
  auto* german = window.AssistMenu()->findChild<QAction*>(QStringLiteral("Deutsch"));
  ASSERT_NE(german, nullptr);
  german->trigger();
  // Lets anything the trigger left in the event queue run before the texts are checked.
  QApplication::processEvents();
  EXPECT_EQ(Control<CFileTreeUI>(window, "TypeTree")->FindNode("NodePhoto")->text(0),
            QStringLiteral("Fotos (2)"));
  EXPECT_TRUE(test::LabelText(window, "Txt1").startsWith(QStringLiteral("Suche beendet:")));
  EXPECT_TRUE(test::LabelText(window, "Txt1").contains(QStringLiteral(">2<")));
  EXPECT_TRUE(test::LabelText(window, "Label1").startsWith(QStringLiteral("Abbilddatei: ")));
}

TEST(MainWnd, AssistItemsAreOfferedWhenTheLanguageNamesTheirPages) {
  test::TempDir data;
  std::filesystem::create_directories(data / "Languages");
  // The language file names only the help page, so only that item among the web pages is offered.
  std::ofstream(data / "config.ini") << "[DefaultLanguage]\nDefault=English\n[Languages]\nEnglish=English\n";
  std::ofstream(data / "Languages/English.ini") << "[WebPages]\nitem_help=https://example.org/help\n";
  test::TestLanguage language(data.path() + "/");
  CMainWnd window;
  const auto item = [&](const char* name) {
    return window.AssistMenu()->findChild<QAction*>(QString::fromLatin1(name));
  };
  ASSERT_NE(item("item_help"), nullptr);
  EXPECT_TRUE(item("item_help")->isVisible());
  // Exit is always shown, whatever pages the language names.
  for (const char* name : {"item_faq", "item_support"}) EXPECT_FALSE(item(name)->isVisible()) << name;
  EXPECT_TRUE(item("item_exit")->isVisible());
  // Without a page, About names the version in a box.
  ASSERT_TRUE(item("item_about")->isVisible());
  // Created after the window, so it answers only the box that About opens.
  test::AnsweredBoxes boxes;
  item("item_about")->trigger();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral(KESTROVA_VERSION_FOR_TESTS)))
      << boxes.shown[0].text.toStdString();
}

// Reads the file system as an ordinary user would while it lives; root
// gives up its right to read every file with that.
class OrdinaryFileAccess {
 public:
  // setfsuid returns the previous file-system user ID, kept here so the destructor can restore it;
  // until then file permission checks of this thread use ID 65534 instead of root's.
  OrdinaryFileAccess() : previous_(::setfsuid(65534)) {}
  ~OrdinaryFileAccess() { ::setfsuid(previous_); }
  // Copying is deleted so the previous ID is restored exactly once.
  OrdinaryFileAccess(const OrdinaryFileAccess&) = delete;
  OrdinaryFileAccess& operator=(const OrdinaryFileAccess&) = delete;

 private:
  int previous_;
};

TEST(MainWnd, AMediumThatMayNotBeReadIsNamedWithHowToGetTheRight) {
  test::TestLanguage language;
  test::AnsweredBoxes boxes;
  test::TempDir dir;
  const std::string image = dir / "locked.img";
  std::ofstream(image) << std::string(4096, '\0');
  // Mode 0: with the file-system ID switched below, opening this image is refused.
  ASSERT_EQ(::chmod(image.c_str(), 0), 0);
  CMainWnd window;
  Click(window, "BtnStart");
  ASSERT_TRUE(window.SelectEntryRow(window.AddImageEntry(image)));
  {
    // Only the scan runs under the switched ID; the checks after the block run with root's access
    // again.
    OrdinaryFileAccess ordinary;
    Click(window, "BtnScan");
  }
  ASSERT_EQ(boxes.shown.size(), 1u) << "no scan window after the refusal";
  EXPECT_TRUE(boxes.shown[0].text.contains(QString::fromStdString(image)));
  EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("\"disk\" group")));
  EXPECT_EQ(window.CurrentPage(), CMainWnd::kPageMedia);
  // The refused image is the last entry added, and no engine was kept for it.
  EXPECT_EQ(window.Session().entries.back()->engine, nullptr);
}

// The disk nodes and partition rows of a partitioned loop disk.
TEST(MainWnd, DiskListShowsLoopDisksWithTheirPartitions) {
  KESTROVA_REQUIRE_ROOT_FOR("listing loop disks");
  KESTROVA_REQUIRE_FIXTURE(image, "disks/mbr.img");
  test::LoopDevice loop(image);
  if (!loop.ok()) GTEST_SKIP() << "losetup could not attach " << image;
  test::TestLanguage language;
  CMainWnd window;
  const int disk = platform::DiskNumberOf(loop.path());
  ASSERT_GE(disk, 0);
  ASSERT_TRUE(window.SelectDiskRow(disk));
  QTreeWidgetItem* row = window.DiskList()->currentItem();
  // The disk row shows the disk number plus one after the disk caption.
  EXPECT_EQ(row->text(0), QStringLiteral("%1 %2").arg(MessageText("MSG0201")).arg(disk + 1));
  QStringList types;
  for (int i = 0; i < row->childCount(); ++i) types << row->child(i)->text(1);
  EXPECT_TRUE(types.contains("FAT32")) << types.join(',').toStdString();
  EXPECT_TRUE(types.contains("NTFS")) << types.join(',').toStdString();
  // Column 1 of a partition row holds its file system type.
  QTreeWidgetItem* fat = row->child(types.indexOf("FAT32"));
  window.DiskList()->setCurrentItem(fat);
  // Device and label, as Linux names them.
  EXPECT_TRUE(fat->text(0).startsWith(QString::fromStdString(loop.path() + "p")))
      << fat->text(0).toStdString();
  EXPECT_TRUE(fat->text(0).endsWith(QStringLiteral(" KFAT32"))) << fat->text(0).toStdString();
  EXPECT_TRUE(test::LabelText(window, "Label1").startsWith(MessageText("MSG0203") + " /dev/loop"));
  EXPECT_TRUE(test::LabelText(window, "Label2").endsWith(QStringLiteral("KFAT32")));
  EXPECT_EQ(test::LabelText(window, "Label3"), MessageText("MSG0205") + " FAT32");
  // Not mounted: how much is used is not known.
  EXPECT_EQ(test::LabelText(window, "Label6"), MessageText("MSG0208") + " " + MessageText("MSG0230"));
}

// Recovering onto the medium that was scanned could overwrite what is being
// recovered: the window asks, and "Cancel" starts nothing.
TEST(MainWnd, RecoveringOntoTheScannedMediumAsksFirst) {
  KESTROVA_REQUIRE_ROOT_FOR("mounting a loop partition");
  KESTROVA_REQUIRE_FIXTURE(image, "disks/mbr.img");
  test::LoopDevice loop(image);
  if (!loop.ok()) GTEST_SKIP() << "losetup could not attach " << image;
  test::TempDir dir;
  // Mounted read-only with noload, so the ext4 partition is not written to.
  test::Mount mounted(loop.path() + "p3", dir / "scanned", "-o ro,noload");
  if (!mounted.ok()) GTEST_SKIP() << "cannot mount the ext4 partition";
  test::TestLanguage language;
  // Every box is answered Cancel, so the confirmation below starts nothing.
  test::AnsweredBoxes boxes(CPopUpWnd::kResultCancel);
  // The output folder chosen lies on the mounted partition that is marked as scanned below.
  test::AnsweredDialogs dialogs(UserDialogs{
      [&](QWidget*, const QString&) { return QString::fromStdString(dir / "scanned/"); }, {}, {}});
  CMainWnd window;
  // Marks the p3 entry as the scanned medium, so the output folder lies on it.
  for (const auto& entry : window.Session().entries) {
    if (entry->volume.volumePath == loop.path() + "p3") window.Session().scanned = {entry.get()};
  }
  ASSERT_EQ(window.Session().scanned.size(), 1u);
  ShowResults(window, {Found("a.jpg", 1, 1)});
  auto* tree = Control<CFileTreeUI>(window, "TypeTree");
  tree->FindNode("jpg")->setCheckState(0, Qt::Checked);
  ASSERT_TRUE(Control(window, "BtnRecover")->isEnabled());

  Click(window, "BtnRecover");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].kind, CMessageBox::kConfirm);
  EXPECT_EQ(boxes.shown[0].text, MessageText("MSG0805"));
  EXPECT_TRUE(window.Session().outputFolder.empty()) << "nothing was started";
}

// Attaching one loop device and detaching another rebuild the list once the
// system has settled, not at once.
TEST(MainWnd, MediaChangesRebuildTheListFiveSecondsLater) {
  KESTROVA_REQUIRE_ROOT_FOR("attaching loop devices");
  KESTROVA_REQUIRE_FIXTURE(fat16, "disks/fat16.img");
  KESTROVA_REQUIRE_FIXTURE(empty, "disks/empty.img");
  // Held by pointer so it can be detached in the middle of the test while `arriving` stays
  // attached.
  auto leaving = std::make_unique<test::LoopDevice>(empty);
  if (!leaving->ok()) GTEST_SKIP() << "losetup could not attach " << empty;
  // Device events of this and earlier tests' loop devices (a detached loop
  // device's partitions go a little later) pass before the window listens.
  QThread::msleep(1500);
  test::TestLanguage language;
  CMainWnd window;
  // The build count before any change; rebuilds are counted from here.
  const int builds = window.DiskListBuildCount();
  const std::string leavingPath = leaving->path();
  ASSERT_TRUE(window.SelectDiskRow(platform::DiskNumberOf(leavingPath)));

  QElapsedTimer clock;
  clock.start();
  test::LoopDevice arriving(fat16);
  ASSERT_TRUE(arriving.ok());
  leaving->Detach();
  // Only runs the event loop for one second; no rebuild may happen in that time.
  test::WaitFor([] { return false; }, 1000);
  EXPECT_EQ(window.DiskListBuildCount(), builds) << "rebuilt before the medium settled";
  // Waits up to 8 seconds for the rebuild and skips the test where no device event ever arrives.
  if (!test::WaitFor([&] { return window.DiskListBuildCount() > builds; }, 8000)) {
    GTEST_SKIP() << "no device events reach this system (no udev and no kernel uevents)";
  }
  // 200 ms of slack below the settle time for timer and clock jitter.
  EXPECT_GE(clock.elapsed(), MediaPage::kDeviceSettleMs - 200);
  EXPECT_TRUE(window.SelectDiskRow(platform::DiskNumberOf(arriving.path())));
  bool fat16Listed = false;
  for (const auto& entry : window.Session().entries) {
    fat16Listed = fat16Listed || entry->volume.volumePath == arriving.path();
    // No listed entry may belong to the detached disk.
    EXPECT_NE(platform::DiskPath(entry->volume.diskNumber), leavingPath) << "a detached disk is still listed";
  }
  EXPECT_TRUE(fat16Listed);
}

}  // namespace
}  // namespace kestrova::ui
