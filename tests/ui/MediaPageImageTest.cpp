// Whole-disk images and lost partitions on the media page: a partitioned
// image made by sfdisk listed as a disk with its volumes, one of them scanned
// like the volume's own image, and the search for lost partitions on the same
// image with its table zeroed, on an image file and on a loop disk.
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "MainWndTestSupport.h"
#include "platform/BlockDevices.h"
#include "ui/controls/CDiskListUI.h"
#include "ui/skin/LanguageTexts.h"
#include "ui/windows/CLostVolumeSearchWnd.h"
#include "ui/windows/MainWndRoles.h"
#include "ui/windows/MediaPage.h"

namespace kestrova::ui {
namespace {

namespace fs = std::filesystem;

// A volume of a partitioned fixture as sfdisk placed it, with its own image.
struct PlacedVolume {
  int64_t firstSector = 0;
  int64_t sectorCount = 0;
  std::string image;       // relative to the fixture folder
  std::string fileSystem;  // as the media list names it
};

std::vector<PlacedVolume> LayoutOf(const std::string& tableImage) {
  std::vector<PlacedVolume> volumes;
  std::ifstream in(tableImage + ".layout");
  PlacedVolume v;
  while (in >> v.firstSector >> v.sectorCount >> v.image) {
    const std::string name = fs::path(v.image).filename().string();
    v.fileSystem = name.rfind("ntfs", 0) == 0 ? "NTFS" : name.rfind("fat32", 0) == 0 ? "FAT32" : "FAT";
    volumes.push_back(v);
  }
  return volumes;
}

std::vector<const SourceEntry*> EntriesOfDisk(CMainWnd& window, int disk) {
  std::vector<const SourceEntry*> entries;
  for (const auto& entry : window.Session().entries)
    if (!entry->IsImage() && entry->volume.diskNumber == disk) entries.push_back(entry.get());
  return entries;
}

const SourceEntry* EntryAt(CMainWnd& window, int disk, const PlacedVolume& v) {
  for (const SourceEntry* entry : EntriesOfDisk(window, disk))
    if (entry->volume.firstSector == v.firstSector && entry->volume.sectorCount == v.sectorCount)
      return entry;
  return nullptr;
}

QTreeWidgetItem* RowOf(CMainWnd& window, const SourceEntry* entry) {
  return window.SelectEntryRow(entry) ? window.DiskList()->currentItem() : nullptr;
}

// What a scan found, as the user sees it: names, sizes and kinds.
std::multiset<std::string> Found(const std::vector<FoundItemRecord>& records) {
  std::multiset<std::string> found;
  for (const FoundItemRecord& r : records) {
    std::ostringstream line;
    line << r.name << ' ' << r.fileSize << ' ' << r.isFolder << r.isDeleted;
    found.insert(line.str());
  }
  return found;
}

class MediaPageImage : public ::testing::Test {
 protected:
  void SetUp() override {
    // A saved scan of an earlier run is not continued: each test scans afresh.
    boxes_.answerFor = [](const QString& text) {
      return text == MessageText("MSG1206") ? CPopUpWnd::kResultCancel : CPopUpWnd::kResultOk;
    };
    test::Click(window_, "BtnStart");
  }

  void Load(const std::string& image) {
    toLoad_ = image;
    test::Click(window_, "BtnLoadImage");
  }

  // Scans the selected row and returns what the search step collected.
  std::multiset<std::string> ScanSelected() {
    test::Click(window_, "BtnScan");
    EXPECT_TRUE(test::WaitFor([this] { return window_.CurrentPage() == CMainWnd::kPageResults; }, 120000))
        << "the scan and search steps did not show results";
    std::multiset<std::string> found = Found(window_.Session().results);
    window_.ShowPage(CMainWnd::kPageMedia);
    return found;
  }

  // The disk an image is listed as: the top-level row named for its file.
  int DiskOfImage(const std::string& image) {
    for (int i = 0; i < window_.DiskList()->topLevelItemCount(); ++i) {
      QTreeWidgetItem* row = window_.DiskList()->topLevelItem(i);
      if (row->text(0).toStdString() == fs::path(image).filename().string() &&
          row->data(0, kDiskRole).toInt() >= 0)
        return row->data(0, kDiskRole).toInt();
    }
    return -1;
  }

  test::TestLanguage language_;
  test::AnsweredBoxes boxes_;
  std::string toLoad_;
  test::AnsweredDialogs dialogs_{
      UserDialogs{{}, [this](QWidget*) { return QString::fromStdString(toLoad_); }, {}}};
  CMainWnd window_;
};

TEST_F(MediaPageImage, ListsThePartitionsOfAnImageAndScansOneLikeItsOwnImage) {
  KESTROVA_REQUIRE_FIXTURE(mbr, "partitioned/mbr-512.img");
  // Each image with the volume scanned, if any: MBR's first logical FAT16
  // volume. GPT in 4096-byte sectors (made only by root) is only listed: its
  // FAT32 volume loaded alone as an image still scans differently.
  const struct {
    const char* image;
    int scanned;
  } cases[] = {{"partitioned/mbr-512.img", 2}, {"partitioned/gpt-4096.img", -1}};
  for (const auto& c : cases) {
    const std::string image = test::FixturePath(c.image);
    if (image.empty()) continue;
    SCOPED_TRACE(c.image);
    const std::vector<PlacedVolume> layout = LayoutOf(image);
    ASSERT_GT(static_cast<int>(layout.size()), c.scanned);
    Load(image);

    const int disk = DiskOfImage(image);
    ASSERT_GE(disk, 0) << "the image is not listed as a disk";
    EXPECT_EQ(window_.Media().EntryOfRow(window_.DiskList()->currentItem()),
              EntryAt(window_, disk, layout[0]))
        << "the first volume is selected";
    for (const PlacedVolume& v : layout) {
      SCOPED_TRACE(v.image);
      const SourceEntry* entry = EntryAt(window_, disk, v);
      ASSERT_NE(entry, nullptr) << "no volume at sector " << v.firstSector;
      EXPECT_EQ(entry->volume.fileSystem, v.fileSystem);
      EXPECT_FALSE(entry->volume.found);
      QTreeWidgetItem* row = RowOf(window_, entry);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->text(1).toStdString(), v.fileSystem);
      EXPECT_EQ(row->toolTip(0),
                QStringLiteral("%1@%2").arg(QString::fromStdString(image)).arg(entry->volume.letter));
    }
    // The free tail (and gaps) are listed as for a disk.
    EXPECT_GT(EntriesOfDisk(window_, disk).size(), layout.size());
    EXPECT_TRUE(std::none_of(window_.Session().entries.begin(), window_.Session().entries.end(),
                             [&](const auto& e) { return e->IsImage() && e->imagePath == image; }))
        << "no image row beside the disk";

    if (c.scanned < 0) continue;
    const PlacedVolume& scanned = layout[static_cast<size_t>(c.scanned)];
    ASSERT_TRUE(window_.SelectEntryRow(EntryAt(window_, disk, scanned)));
    const std::multiset<std::string> inImage = ScanSelected();
    Load(test::FixturePath(scanned.image));
    ASSERT_TRUE(window_.Session().entries.back()->IsImage()) << "a volume's own image is no disk";
    const std::multiset<std::string> alone = ScanSelected();
    EXPECT_FALSE(alone.empty());
    EXPECT_EQ(inImage, alone);
  }
}

TEST_F(MediaPageImage, FindsTheLostPartitionsOfAnImageWhoseTableWasZeroed) {
  KESTROVA_REQUIRE_FIXTURE(image, "partitioned/mbr-512.img");
  KESTROVA_REQUIRE_FIXTURE(lost, "partitioned/mbr-512-lost.img");
  const std::vector<PlacedVolume> layout = LayoutOf(image);
  Load(lost);
  const SourceEntry* imageEntry = window_.Session().entries.back().get();
  ASSERT_TRUE(imageEntry->IsImage()) << "without a table the image stays one image row";
  ASSERT_EQ(window_.DiskList()->currentItem()->text(0).toStdString(), fs::path(lost).filename().string());

  test::Click(window_, "BtnSearchLost");

  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown.front().text.toStdString();
  const int disk = DiskOfImage(lost);
  ASSERT_GE(disk, 0) << "the found partitions are not listed under the image";
  for (const PlacedVolume& v : layout) {
    SCOPED_TRACE(v.image);
    const SourceEntry* entry = EntryAt(window_, disk, v);
    ASSERT_NE(entry, nullptr) << "not found at sector " << v.firstSector;
    EXPECT_TRUE(entry->volume.found);
    EXPECT_EQ(entry->volume.fileSystem, v.fileSystem);
    QTreeWidgetItem* row = RowOf(window_, entry);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(1),
              QStringLiteral("%1 (%2)").arg(QString::fromStdString(v.fileSystem), MessageText("MSG0223")));
    EXPECT_EQ(test::LabelText(window_, "Label8"), MessageText("MSG0224"));
  }

  // A found volume scans like the volume's own image.
  ASSERT_TRUE(window_.SelectEntryRow(EntryAt(window_, disk, layout[0])));
  const std::multiset<std::string> found = ScanSelected();
  EXPECT_FALSE(found.empty());
  Load(test::FixturePath(layout[0].image));
  EXPECT_EQ(found, ScanSelected());

  // The image's partitions stay when the system's disks are listed anew.
  window_.Media().BuildDiskList();
  EXPECT_NE(EntryAt(window_, disk, layout[0]), nullptr);

  // A second search finds nothing more, and says so.
  ASSERT_TRUE(window_.SelectDiskRow(disk));
  const size_t listed = EntriesOfDisk(window_, disk).size();
  test::Click(window_, "BtnSearchLost");
  EXPECT_EQ(EntriesOfDisk(window_, disk).size(), listed);
  EXPECT_TRUE(boxes_.Saw(MessageText("MSG0229")));
}

// A stopped search ends at its next report, lists nothing and does not say
// that nothing was found: 8 GiB of zeros take some 20 s to sweep.
TEST_F(MediaPageImage, AStoppedSearchEndsAtTheNextReport) {
  test::TempDir dir;
  const std::string zeros = dir / "zeros.img";
  ASSERT_EQ(test::Shell("truncate -s 8G '" + zeros + "'"), 0);
  Load(zeros);
  QTimer stopper;
  QObject::connect(&stopper, &QTimer::timeout, [] {
    if (auto* search = qobject_cast<CLostVolumeSearchWnd*>(QApplication::activeModalWidget())) {
      if (auto* cancel = search->findChild<QAbstractButton*>(QStringLiteral("cancelbtn"))) cancel->click();
    }
  });
  stopper.start(1);
  QElapsedTimer clock;
  clock.start();

  test::Click(window_, "BtnSearchLost");

  EXPECT_LT(clock.elapsed(), 5000) << "the sweep went on after the stop";
  EXPECT_TRUE(boxes_.Saw(MessageText("MSG0228"))) << "the stop was not asked";
  EXPECT_FALSE(boxes_.Saw(MessageText("MSG0229"))) << "the sweep ran to its end";
  EXPECT_LT(DiskOfImage(zeros), 0);
}

// On a system disk the found partitions go when the disks are listed anew:
// the disk they were found on may then have another number.
TEST_F(MediaPageImage, ListingTheDisksAnewDropsWhatWasFoundOnASystemDisk) {
  KESTROVA_REQUIRE_ROOT_FOR("a loop disk");
  KESTROVA_REQUIRE_FIXTURE(lost, "partitioned/gpt-512-lost.img");
  test::LoopDevice loop(lost);
  if (!loop.ok()) GTEST_SKIP() << "losetup could not attach " << lost;
  window_.Media().BuildDiskList();
  const int disk = platform::DiskNumberOf(loop.path());
  ASSERT_TRUE(window_.SelectDiskRow(disk));

  test::Click(window_, "BtnSearchLost");

  const auto found = [&] {
    auto entries = EntriesOfDisk(window_, disk);
    return std::count_if(entries.begin(), entries.end(),
                         [](const SourceEntry* e) { return e->volume.found; });
  };
  EXPECT_EQ(found(), 2);
  EXPECT_TRUE(window_.DiskList()->currentItem()->text(1).endsWith(MessageText("MSG0223") + u')'));
  window_.Media().BuildDiskList();
  EXPECT_EQ(found(), 0);
  EXPECT_FALSE(EntriesOfDisk(window_, disk).empty());
}

}  // namespace
}  // namespace kestrova::ui
