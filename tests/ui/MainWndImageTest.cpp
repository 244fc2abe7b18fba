// Creating a disk image from the main window: the destination checks with
// their messages, a byte-identical copy of a loop volume, and the offer to
// scan the image. Needs root for loop devices and mounts.
#include <QDate>
#include <QTimer>
#include <deque>
#include <fstream>

#include "MainWndTestSupport.h"
#include "core/Format.h"
#include "platform/BlockDevices.h"
#include "ui/controls/CDiskListUI.h"
#include "ui/skin/LanguageTexts.h"

namespace kestrova::ui {
namespace {

// Destination answers given in turn; "" (cancel) once they run out.
struct DestinationAnswers {
  std::deque<std::string> paths;
  QStringList suggestions;
  UserDialogs Dialogs() {
    UserDialogs d;
    d.chooseImageDestination = [this](QWidget*, const QString& suggested) {
      suggestions << suggested;
      if (paths.empty()) return QString();
      const QString path = QString::fromStdString(paths.front());
      paths.pop_front();
      return path;
    };
    return d;
  }
};

const SourceEntry* EntryOfDevice(CMainWnd& window, const std::string& device) {
  for (const auto& entry : window.Session().entries)
    if (entry->volume.volumePath == device) return entry.get();
  return nullptr;
}

// A modal window that never ends would hang the test run.
void EndModalWindowsAfter(int ms) {
  QTimer::singleShot(ms, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
}

TEST(MainWndImage, CopiesALoopVolumeAfterRefusingBadDestinations) {
  KESTROVA_REQUIRE_ROOT_FOR("imaging a loop volume");
  KESTROVA_REQUIRE_FIXTURE(fixture, "disks/mbr.img");
  test::LoopDevice loop(fixture);
  if (!loop.ok()) GTEST_SKIP() << "losetup could not attach " << fixture;
  const std::string ext4 = loop.path() + "p3";  // 16 MiB
  test::TempDir dir;
  test::Mount source(ext4, dir / "source", "-o ro,noload");
  test::Mount tiny("none", dir / "tiny", "-t tmpfs -o size=1m");
  if (!source.ok() || !tiny.ok()) GTEST_SKIP() << "cannot mount the loop volume or a small tmpfs";
  test::TestLanguage language;
  test::AnsweredBoxes boxes;
  DestinationAnswers answers;
  answers.paths = {dir / "source/copy.img", dir / "tiny/copy.img", dir / "copy.img"};
  test::AnsweredDialogs dialogs(answers.Dialogs());
  CMainWnd window;
  const SourceEntry* entry = EntryOfDevice(window, ext4);
  ASSERT_NE(entry, nullptr) << "the loop volume is not listed";
  ASSERT_TRUE(window.SelectEntryRow(entry));

  EndModalWindowsAfter(60000);
  test::Click(window, "BtnCreateImage");

  ASSERT_EQ(answers.suggestions.size(), 3);
  // What was copied, its file system, its size and the day.
  EXPECT_EQ(answers.suggestions[0], QStringLiteral("%1-%2-16MB-%3.img")
                                        .arg(QString::fromStdString(ext4.substr(5)))
                                        .arg(QString::fromStdString(entry->volume.fileSystem))
                                        .arg(QDate::currentDate().toString(Qt::ISODate)));
  ASSERT_EQ(boxes.shown.size(), 3u);
  EXPECT_EQ(boxes.shown[0].text, MessageText("MSG0218"));
  EXPECT_EQ(boxes.shown[1].text, MessageText("MSG0221"));
  EXPECT_EQ(boxes.shown[2].text, MessageText("MSG0214"));
  EXPECT_EQ(boxes.shown[2].kind, CMessageBox::kQuestion);
  EXPECT_FALSE(std::filesystem::exists(dir / "tiny/copy.img"));
  EXPECT_EQ(test::Shell("cmp -s " + ext4 + " '" + dir / "copy.img" + "'"), 0) << "the image differs";

  // Yes to "scan it now": the image is listed, selected and scanned.
  const auto* selected = window.DiskList()->currentItem();
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->text(0), QStringLiteral("copy.img"));
  EXPECT_EQ(test::LabelText(window, "Label1"),
            MessageText("MSG0209") + " " + QString::fromStdString(dir / "copy.img"));
  ASSERT_EQ(window.Session().scanned.size(), 1u);
  EXPECT_EQ(window.Session().scanned.front()->imagePath, dir / "copy.img");
  EXPECT_TRUE(test::WaitFor([&] { return window.CurrentPage() == CMainWnd::kPageResults; }, 60000));

  // The whole disk may not be copied onto any of its own volumes either:
  // the image would land on the free sectors that hold the lost files.
  boxes.shown.clear();
  answers.paths = {dir / "source/disk.img"};
  ASSERT_TRUE(window.SelectDiskRow(platform::DiskNumberOf(loop.path())));
  test::Click(window, "BtnCreateImage");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, MessageText("MSG0218"));
}

// Files of 2 GiB and more do not fit FAT volumes (4 GiB and more not FAT32):
// a sparse 5 GiB loop disk against small FAT destinations.
TEST(MainWndImage, RefusesFatDestinationsForLargeImages) {
  KESTROVA_REQUIRE_ROOT_FOR("imaging a loop disk");
  test::TempDir dir;
  const std::string big = dir / "big.img";
  if (test::Shell("truncate -s 5G '" + big + "' && mkfs.vfat -F 16 -C '" + dir / "fat16.img" +
                  "' 16384 >/dev/null" + " && mkfs.vfat -F 32 -C '" + dir / "fat32.img" +
                  "' 40960 >/dev/null") != 0) {
    GTEST_SKIP() << "cannot make the FAT destinations (mkfs.vfat)";
  }
  test::LoopDevice loop(big);
  test::Mount fat16(dir / "fat16.img", dir / "fat16", "-o loop");
  test::Mount fat32(dir / "fat32.img", dir / "fat32", "-o loop");
  if (!loop.ok() || !fat16.ok() || !fat32.ok())
    GTEST_SKIP() << "cannot attach the disk or mount FAT volumes here (is vfat in the kernel?)";
  test::TestLanguage language;
  test::AnsweredBoxes boxes;
  DestinationAnswers answers;
  answers.paths = {dir / "fat16/disk.img", dir / "fat32/disk.img"};
  test::AnsweredDialogs dialogs(answers.Dialogs());
  CMainWnd window;
  const int disk = platform::DiskNumberOf(loop.path());
  ASSERT_TRUE(window.SelectDiskRow(disk));

  test::Click(window, "BtnCreateImage");

  ASSERT_EQ(answers.suggestions.size(), 3) << "asked again after each refusal, then cancelled";
  EXPECT_EQ(answers.suggestions[0], QStringLiteral("Physical Disk %1").arg(disk + 1));
  ASSERT_EQ(boxes.shown.size(), 2u) << "no question to scan after a cancel at the dialog";
  EXPECT_EQ(boxes.shown[0].text, MessageText("MSG0219"));
  EXPECT_EQ(boxes.shown[1].text, MessageText("MSG0220"));
}

TEST(MainWndImage, WithoutASelectedRowNothingIsCopied) {
  test::TestLanguage language;
  test::AnsweredBoxes boxes;
  DestinationAnswers answers;
  test::AnsweredDialogs dialogs(answers.Dialogs());
  CMainWnd window;
  window.DiskList()->clearSelection();
  // The button waits for a disk or a partition instead of explaining afterwards.
  EXPECT_FALSE(test::Control<QAbstractButton>(window, "BtnCreateImage")->isEnabled());
  test::Click(window, "BtnCreateImage");
  EXPECT_TRUE(answers.suggestions.isEmpty());
  EXPECT_TRUE(boxes.shown.empty());
  test::TempDir dir;
  std::ofstream(dir / "card.img") << "not a disk";
  ASSERT_TRUE(window.SelectEntryRow(window.AddImageEntry(dir / "card.img")));
  EXPECT_FALSE(test::Control<QAbstractButton>(window, "BtnCreateImage")->isEnabled())
      << "an image is no disk";
}

}  // namespace
}  // namespace kestrova::ui
