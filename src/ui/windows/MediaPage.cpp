/*
 * Shows the session's media in the disk list and runs the media page's actions on it. ShowEntries
 * builds the rows from session_.entries: a row for each disk with its volume rows under it, then
 * an image group row holding one row per image. Rows keep only the address of their SourceEntry
 * (kEntryRole), so every change to the entries is followed by ShowEntries before any row is read
 * again. OnDiskRowSelected turns the selected row into the ten detail labels and enables the
 * buttons. Device changes are debounced by two single-shot timers, and while busy_ is raised
 * through HoldRebuilds a rebuild is only noted; ReleaseRebuilds then runs it.
 */
#include "ui/windows/MediaPage.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "core/Format.h"
#include "engines/EngineFactory.h"
#include "platform/BlockDevices.h"
#include "platform/DeviceMonitor.h"
#include "platform/ImageDisks.h"
#include "sources/SourceEntries.h"
#include "sources/VolumeList.h"
#include "ui/controls/CDiskListUI.h"
#include "ui/skin/LanguageTexts.h"
#include "ui/skin/SkinPackage.h"
#include "ui/windows/CLostVolumeSearchWnd.h"
#include "ui/windows/CMessageBox.h"
#include "ui/windows/MainWndRoles.h"
#include "ui/windows/UserDialogs.h"
#include "ui/workflow/LocaleText.h"
#include "ui/workflow/MediaEntries.h"
#include "ui/workflow/RecoverySession.h"

namespace kestrova::ui {

namespace {

// Stored in kImageParentRole on the image group row. That row's kDiskRole is also -1, so
// AddImageRow and SelectDiskRow can tell it apart from a disk row only by this marker.
const QString kImageFileRow = QStringLiteral("ImageFile");

QString Text(const std::string& text) { return QString::fromStdString(text); }

// An empty value yields the key's text alone, so no trailing space is left behind.
QString KeyAndValue(const char* key, const QString& value) {
  return value.isEmpty() ? MessageText(key) : MessageText(key) + u' ' + value;
}

// Disks are numbered from 0 but shown from 1: disk 0 is captioned with the text and "1".
QString DiskCaption(bool removable, int disk) {
  return QStringLiteral("%1 %2").arg(MessageText(removable ? "MSG0202" : "MSG0201")).arg(disk + 1);
}

// "/images/card.img" gives "card.img"; the full path goes into the row's tooltip instead.
QString FileNameOf(const std::string& path) {
  return QString::fromStdString(std::filesystem::path(path).filename().string());
}

// What a region is called where the command line takes it: the volume's
// device, IMAGE@N for a region of an image, else the disk.
QString RegionName(const VolumeEntry& v) {
  if (!v.volumePath.empty()) return Text(v.volumePath);
  const std::string disk = platform::DiskPath(v.diskNumber);
  // A region without a device of its own on an image disk is named by the image path, "@" and its
  // letter, e.g. "/images/card.img@2".
  return platform::IsImageDisk(v.diskNumber) ? QStringLiteral("%1@%2").arg(Text(disk)).arg(v.letter)
                                             : Text(disk);
}

// A volume is known by its block device, which keeps its name when another
// disk comes and the disks are numbered anew; other regions by their disk.
bool SameRegion(const VolumeEntry& a, const VolumeEntry& b) {
  // If either side has a volume path, the paths decide: "/dev/sdb1" against an empty path is never
  // the same region. Only when both are empty does the disk number decide. The first sector and
  // sector count must match as well.
  const bool sameDevice = a.volumePath.empty() && b.volumePath.empty() ? a.diskNumber == b.diskNumber
                                                                       : a.volumePath == b.volumePath;
  return sameDevice && a.firstSector == b.firstSector && a.sectorCount == b.sectorCount;
}

// The volume's own block device when it has one, else the whole disk it lies on.
std::string DeviceOf(const VolumeEntry& v) {
  return v.volumePath.empty() ? platform::DiskPath(v.diskNumber) : v.volumePath;
}

// "FAT", "NTFS", ... as the engines recognise the image's start; empty when
// they recognise nothing.
QString FileSystemOfImage(const std::string& path) {
  // A read failure and an unrecognised start both leave the image row's type column blank.
  BootArea area;
  if (ReadImageBootArea(path, area) != kSuccess || area.fileSystem == FileSystemClass::Unrecognised)
    return {};
  return QString::fromLatin1(FileSystemClassName(area.fileSystem));
}

}  // namespace

// Each control is looked up by its object name. Missing() reports the names that were not found.
MediaPage::MediaPage(QWidget* root, RecoverySession& session)
    : QObject(root), root_(root), session_(session), controls_(root) {
  diskList_ = controls_.Need<CDiskListUI>(QStringLiteral("DiskList"));
  lblMediaList_ = controls_.Need<QLabel>(QStringLiteral("LblMediaList"));
  // Looked up only so its absence is reported; no pointer to it is kept.
  controls_.Need<QWidget>(QStringLiteral("PartitionListBar"));
  // Label1 to Label10 are kept in order, so SetLabel(n) reaches labels_[n - 1].
  for (int n = 1; n <= 10; ++n) labels_.push_back(controls_.Need<QLabel>(QStringLiteral("Label%1").arg(n)));
  btnLoadImage_ = controls_.Need<QPushButton>(QStringLiteral("BtnLoadImage"));
  btnCreateImage_ = controls_.Need<QPushButton>(QStringLiteral("BtnCreateImage"));
  btnSearchLost_ = controls_.Need<QPushButton>(QStringLiteral("BtnSearchLost"));
  btnRefresh_ = controls_.Need<QPushButton>(QStringLiteral("BtnRefresh"));
  // A manual refresh passes no arrival, so it never jumps to a newly plugged disk.
  connect(btnRefresh_, &QAbstractButton::clicked, this, [this] { BuildDiskList(); });
  diskList_->setColumnWidth(0, 240);
  connect(btnLoadImage_, &QAbstractButton::clicked, this, &MediaPage::OnLoadImage);
  connect(btnSearchLost_, &QAbstractButton::clicked, this, &MediaPage::OnSearchLostVolumes);
  connect(btnCreateImage_, &QAbstractButton::clicked, this, &MediaPage::CreateImageRequested);
  connect(diskList_, &QTreeWidget::itemSelectionChanged, this, &MediaPage::OnDiskRowSelected);
}

MediaPage::~MediaPage() = default;

void MediaPage::OnLanguageChanged() {
  lblMediaList_->setText(MessageText("MSG0503"));
  btnLoadImage_->setText(MessageText("MSG0212"));
  btnCreateImage_->setText(MessageText("MSG0213"));
  btnSearchLost_->setText(MessageText("MSG0222"));
  btnRefresh_->setText(MessageText("MSG0232"));
  // Only disk captions are built from language texts, so only those are rewritten here.
  RecaptionDiskRows();
  OnDiskRowSelected();  // rebuilds the labels in the new language
}

bool MediaPage::HasSelection() const { return !diskList_->selectedItems().isEmpty(); }

// The entry's address is stored as a quintptr. Disk rows and the image group row never set
// kEntryRole, so the empty value reads as 0 and the result is nullptr.
SourceEntry* MediaPage::EntryOfRow(const QTreeWidgetItem* row) const {
  if (row == nullptr) return nullptr;
  return reinterpret_cast<SourceEntry*>(row->data(0, kEntryRole).value<quintptr>());
}

void MediaPage::BuildDiskList(bool afterArrival) {
  // The selection is found again by what it shows: its entry may be gone.
  const SourceEntry* was = EntryOfRow(diskList_->currentItem());
  const bool hadSelection = was != nullptr;
  const bool wasImage = hadSelection && was->IsImage();
  const std::string wasImagePath = hadSelection ? was->imagePath : std::string();
  const VolumeEntry wasVolume = hadSelection ? was->volume : VolumeEntry();
  VolumeList list;
  std::vector<VolumeEntry> volumes;
  if (list.Refresh()) list.CopyAll(volumes);
  MergeSystemVolumes(session_, volumes);
  ShowEntries();

  // Only the first volume of each disk is checked. A disk counts as arrived only if it is
  // removable, it was missing from the last build, and that build listed disks at all. The very
  // first build therefore never counts as an arrival. If several disks arrive, the last one listed
  // wins.
  std::set<std::string> disks;
  int arrivedRemovable = -1;
  for (const VolumeEntry& v : volumes) {
    const std::string path = platform::DiskPath(v.diskNumber);
    if (!disks.insert(path).second) continue;
    if (afterArrival && !knownDisks_.empty() && knownDisks_.count(path) == 0 &&
        platform::IsRemovableDisk(v.diskNumber)) {
      arrivedRemovable = v.diskNumber;
    }
  }
  knownDisks_ = disks;
  // Lets BuildCount() show that a rebuild has happened.
  ++builds_;
  if (arrivedRemovable >= 0) {
    // The disk's first partition, as a user who just plugged it in expects.
    SelectFirstVolume(arrivedRemovable, false);
  } else if (hadSelection) {
    // Every matching entry is selected in turn, so if several match, the last one stays selected.
    for (const auto& entry : session_.entries) {
      if (entry->IsImage() == wasImage &&
          (wasImage ? entry->imagePath == wasImagePath : SameRegion(entry->volume, wasVolume))) {
        SelectEntryRow(entry.get());
      }
    }
  }
  // Called even when no selection signal fired, for instance when nothing matched and the removed
  // rows left no current item.
  OnDiskRowSelected();
}

// Disk rows appear in the order their disks first occur among the entries. Image rows are added
// after all disks, so the image group row is always last.
void MediaPage::ShowEntries() {
  diskList_->RemoveAllNodes();
  std::map<int, CListExUI::Node*> diskNodes;
  for (const auto& entry : session_.entries) {
    if (entry->IsImage()) continue;
    // The reference into the map starts out null for a new disk, so the disk row is created only
    // once.
    CListExUI::Node*& diskNode = diskNodes[entry->volume.diskNumber];
    if (diskNode == nullptr) diskNode = AddDiskRow(entry->volume.diskNumber);
    AddVolumeRow(diskNode, entry.get());
  }
  for (const auto& entry : session_.entries) {
    if (entry->IsImage()) AddImageRow(entry.get());
  }
}

// An image disk is captioned by its file name and is never marked removable. kRemovableRole is
// read later by AddVolumeRow and RecaptionDiskRows.
CListExUI::Node* MediaPage::AddDiskRow(int disk) {
  const SkinPackage& skin = SkinPackage::Embedded();
  const std::string path = platform::DiskPath(disk);
  const bool image = platform::IsImageDisk(disk);
  const bool removable = !image && platform::IsRemovableDisk(disk);
  const QString caption = image ? FileNameOf(path) : DiskCaption(removable, disk);
  const char* icon = image ? "image_file.png" : removable ? "removable_drive.png" : "physical_drive.png";
  auto* row = diskList_->AddRow(nullptr, skin.Pixmap(icon), {caption});
  row->setData(0, kDiskRole, disk);
  row->setData(0, kRemovableRole, removable);
  row->setToolTip(0, Text(path));
  return row->GetNode();
}

void MediaPage::AddVolumeRow(CListExUI::Node* diskNode, SourceEntry* entry) {
  const VolumeEntry& v = entry->volume;
  // Taken from the parent disk row, so a volume's icon matches its disk.
  const bool removable = diskNode->row->data(0, kRemovableRole).toBool();
  // The device and the label a user knows it by: "/dev/sdb1 AUDITFAT", or
  // "card.img@2 AUDITFAT" for a volume of an image.
  const std::string disk = platform::DiskPath(v.diskNumber);
  // On an image, only the file name is shown, e.g. "card.img@2". The tooltip carries the full
  // RegionName.
  const QString device = platform::IsImageDisk(v.diskNumber) && v.volumePath.empty()
                             ? QStringLiteral("%1@%2").arg(FileNameOf(disk)).arg(v.letter)
                             : Text(DeviceOf(v));
  // trimmed() drops the space left when the label is empty: "/dev/sdb1 " becomes "/dev/sdb1".
  const QString name = QStringLiteral("%1 %2").arg(device, Text(v.label)).trimmed();
  // A found volume says so where its file system is named: no table vouches for it.
  const QString type = v.found ? QStringLiteral("%1 (%2)").arg(Text(v.fileSystem), MessageText("MSG0223"))
                               : Text(v.fileSystem);
  auto* row =
      diskList_->AddRow(diskNode, SkinPackage::Embedded().Pixmap(removable ? "drive_usb.png" : "drive.png"),
                        {name, type, SizeText(v.totalBytes)});
  row->setData(0, kEntryRole, QVariant::fromValue(reinterpret_cast<quintptr>(entry)));
  // -1 keeps a volume row from being taken for a disk by SelectDiskRow, RecaptionDiskRows and the
  // button logic.
  row->setData(0, kDiskRole, -1);
  row->setToolTip(0, RegionName(v));
}

void MediaPage::AddImageRow(SourceEntry* entry) {
  const SkinPackage& skin = SkinPackage::Embedded();
  CListExUI::Node* parent = nullptr;
  for (const auto& node : diskList_->Root()->children) {
    // The image group row is found by its marker among the top-level rows. It is created with the
    // first image only.
    if (node->row != nullptr && node->row->data(0, kImageParentRole).toString() == kImageFileRow) {
      parent = node.get();
    }
  }
  if (parent == nullptr) {
    auto* row = diskList_->AddRow(nullptr, skin.Pixmap("image_files.png"), {QStringLiteral("Image File")});
    row->setData(0, kImageParentRole, kImageFileRow);
    row->setData(0, kDiskRole, -1);
    parent = row->GetNode();
  }
  auto* row = diskList_->AddRow(
      parent, skin.Pixmap("image_file.png"),
      {FileNameOf(entry->imagePath), FileSystemOfImage(entry->imagePath), SizeText(entry->imageBytes)});
  row->setData(0, kEntryRole, QVariant::fromValue(reinterpret_cast<quintptr>(entry)));
  row->setData(0, kDiskRole, -1);
  row->setToolTip(0, Text(entry->imagePath));
}

// A path already listed returns its existing entry and adds no row. Its size is updated only when
// the file length could be read (GetFileLength returns 0). A new entry gets the first unused
// source id from kFirstImageId upward.
SourceEntry* MediaPage::AddImageEntry(const std::string& path) {
  uint64_t bytes = 0;
  const bool sized = platform::GetFileLength(path, bytes) == 0;
  for (const auto& entry : session_.entries) {
    if (!entry->IsImage() || entry->imagePath != path) continue;
    if (sized) entry->imageBytes = static_cast<int64_t>(bytes);  // a new image may replace an old one
    return entry.get();
  }
  auto entry = std::make_unique<SourceEntry>();
  entry->kind = SourceEntry::Kind::kImage;
  entry->imagePath = path;
  if (sized) entry->imageBytes = static_cast<int64_t>(bytes);
  entry->sourceId = UnusedSourceId(session_, SourceEntry::kFirstImageId, true);
  SourceEntry* added = entry.get();
  session_.entries.push_back(std::move(entry));
  AddImageRow(added);
  return added;
}

void MediaPage::LoadImage(const std::string& path) {
  SourceLocator locator;
  locator.imagePath = path;
  std::vector<VolumeEntry> volumes;
  uint32_t sectorSize = 512;
  std::string scheme;
  // A failed listing, an unknown scheme or an empty region list all fall back to a single image
  // row.
  if (ListSourceEntries(locator, volumes, sectorSize, scheme) != kSuccess || scheme.empty() ||
      volumes.empty()) {
    SelectEntryRow(AddImageEntry(path));
    return;
  }
  // Loaded again, the image is listed anew: it may have been replaced.
  const int disk = volumes.front().diskNumber;
  MergeDiskVolumes(session_, disk, volumes);
  ShowEntries();
  SelectFirstVolume(disk, false);
}

// The disk row is selected first, so currentItem() is that row. The first child that is a volume
// (and was found, if foundOnly) is taken instead. Without foundOnly the first child is the last
// resort. With foundOnly and no found volume, the disk row stays selected.
void MediaPage::SelectFirstVolume(int disk, bool foundOnly) {
  if (!SelectDiskRow(disk)) return;
  QTreeWidgetItem* diskRow = diskList_->currentItem();
  for (int i = 0; i < diskRow->childCount(); ++i) {
    const SourceEntry* entry = EntryOfRow(diskRow->child(i));
    if (entry != nullptr && KindOf(entry->volume) == VolumeKind::kVolume &&
        (entry->volume.found || !foundOnly)) {
      diskList_->setCurrentItem(diskRow->child(i));
      return;
    }
  }
  if (!foundOnly && diskRow->childCount() > 0) diskList_->setCurrentItem(diskRow->child(0));
}

bool MediaPage::SelectEntryRow(const SourceEntry* entry) {
  // Walks every row, children included. A null entry never matches, even though rows without an
  // entry also read as null.
  for (QTreeWidgetItemIterator it(diskList_); *it != nullptr; ++it) {
    if (EntryOfRow(*it) == entry && entry != nullptr) {
      diskList_->setCurrentItem(*it);
      return true;
    }
  }
  return false;
}

bool MediaPage::SelectDiskRow(int disk) {
  for (int i = 0; i < diskList_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = diskList_->topLevelItem(i);
    // For disk -1 the image group row would match the first two tests; its marker excludes it.
    if (row->data(0, kDiskRole).toInt() == disk && EntryOfRow(row) == nullptr &&
        row->data(0, kImageParentRole).toString() != kImageFileRow) {
      diskList_->setCurrentItem(row);
      return true;
    }
  }
  return false;
}

// The first visible leaf row on a removable disk that is not an image wins.
void MediaPage::SelectDefaultRow() {
  // Recovery is most often wanted from a card or stick: its first volume.
  QTreeWidgetItem* first = nullptr;
  for (QTreeWidgetItemIterator it(diskList_); *it != nullptr; ++it) {
    const SourceEntry* entry = EntryOfRow(*it);
    if ((*it)->childCount() == 0 && entry != nullptr && !entry->IsImage() && !(*it)->isHidden() &&
        platform::IsRemovableDisk(entry->volume.diskNumber)) {
      first = *it;
      break;
    }
  }
  // Otherwise the second row in walk order is taken, usually the first volume of the first disk.
  // The top row itself is never selected, so a list of one row keeps its selection.
  if (first == nullptr) {
    QTreeWidgetItemIterator it(diskList_);
    if (*it != nullptr) ++it;
    first = *it;
  }
  if (first != nullptr && first != diskList_->topLevelItem(0)) diskList_->setCurrentItem(first);
}

// Only the first selected row counts. An entry row gives itself. A disk row gives its visible
// children, and the image group row gives all its images.
std::vector<SourceEntry*> MediaPage::EntriesOfSelectedRow() const {
  std::vector<SourceEntry*> entries;
  const QList<QTreeWidgetItem*> selected = diskList_->selectedItems();
  if (selected.isEmpty()) return entries;
  QTreeWidgetItem* row = selected.front();
  if (SourceEntry* entry = EntryOfRow(row)) {
    entries.push_back(entry);
    return entries;
  }
  for (int i = 0; i < row->childCount(); ++i) {
    if (SourceEntry* entry = EntryOfRow(row->child(i)); entry != nullptr && !row->child(i)->isHidden()) {
      entries.push_back(entry);
    }
  }
  return entries;
}

void MediaPage::SetLabel(int number, const QString& text) {
  // Numbers run from 1 to 10; any other number makes at() throw.
  QLabel* label = labels_.at(static_cast<size_t>(number - 1));
  label->setText(text);
  label->setToolTip(text);
}

void MediaPage::ClearEntryLabels() {
  for (int n = 1; n <= 10; ++n) SetLabel(n, QString());
}

void MediaPage::FillEntryLabels(const SourceEntry& entry) {
  // Cleared first so an earlier row's text is not left behind. An image fills labels 1 and 2, a
  // volume up to 8.
  ClearEntryLabels();
  if (entry.IsImage()) {
    SetLabel(1, KeyAndValue("MSG0209", Text(entry.imagePath)));
    SetLabel(2, KeyAndValue("MSG0210", SizeText(entry.imageBytes)));
    return;
  }
  const VolumeEntry& v = entry.volume;
  SetLabel(1, KeyAndValue("MSG0203", Text(DeviceOf(v))));
  SetLabel(2, KeyAndValue("MSG0204", Text(v.label)));
  SetLabel(3, KeyAndValue("MSG0205", Text(v.fileSystem)));
  SetLabel(4, KeyAndValue("MSG0206", SizeText(v.totalBytes)));
  // Only a mounted file system tells how much of it is used: an unmounted
  // one would show everything used and nothing free.
  const bool usageKnown = !v.mountPoint.empty();
  SetLabel(5, KeyAndValue("MSG0207", usageKnown ? SizeText(v.usedBytes) : MessageText("MSG0230")));
  SetLabel(6, KeyAndValue("MSG0208", usageKnown ? SizeText(v.freeBytes) : MessageText("MSG0230")));
  SetLabel(7, RegionName(v));
  if (v.found) SetLabel(8, MessageText("MSG0224"));
}

void MediaPage::RecaptionDiskRows() {
  for (int i = 0; i < diskList_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = diskList_->topLevelItem(i);
    const int disk = row->data(0, kDiskRole).toInt();
    // Image disks keep their file name, and the group row (-1) is skipped.
    if (disk >= 0 && !platform::IsImageDisk(disk))
      row->setText(0, DiskCaption(row->data(0, kRemovableRole).toBool(), disk));
  }
}

void MediaPage::OnDiskRowSelected() {
  QTreeWidgetItem* row = diskList_->currentItem();
  // A current item can remain after the selection is cleared, so both are checked.
  const bool selected = row != nullptr && !diskList_->selectedItems().isEmpty();
  // The search sweeps a disk: the selected one, or the one the selected region lies on.
  btnSearchLost_->setEnabled(selected &&
                             (EntryOfRow(row) != nullptr || row->data(0, kDiskRole).toInt() >= 0));
  // Only a partition or a disk can be copied into an image.
  btnCreateImage_->setEnabled(
      selected &&
      (EntryOfRow(row) != nullptr ? !EntryOfRow(row)->IsImage() : row->data(0, kDiskRole).toInt() >= 0));
  if (!selected) {
    ClearEntryLabels();
    // True when the session holds no entries or only images.
    const bool noDisks = std::none_of(session_.entries.begin(), session_.entries.end(),
                                      [](const auto& entry) { return !entry->IsImage(); });
    // An empty list most often means the disks may not be read.
    SetLabel(1, MessageText(noDisks ? "MSG0231" : "MSG0211"));
    return;
  }
  if (const SourceEntry* entry = EntryOfRow(row)) {
    FillEntryLabels(*entry);
    return;
  }
  // A disk row shows its caption, then its size and path when its length can be read (0 means
  // read). The image group row (-1) shows only its caption.
  ClearEntryLabels();
  SetLabel(1, row->text(0));
  const int disk = row->data(0, kDiskRole).toInt();
  uint64_t bytes = 0;
  if (disk >= 0 && platform::GetDiskLength(disk, bytes) == 0) {
    SetLabel(2, KeyAndValue("MSG0206", SizeText(static_cast<int64_t>(bytes))));
    SetLabel(3, Text(platform::DiskPath(disk)));
  }
}

void MediaPage::StartDeviceMonitor() {
  // The timers are created even when the monitor fails to start. In that case no notifier is made
  // and they never start.
  arrivalTimer_ = new QTimer(this);
  removalTimer_ = new QTimer(this);
  // Each change restarts its kind's timer, so the rebuild waits 5000 ms after the last change. For
  // example, arrivals at 0 ms and 3000 ms give one rebuild at 8000 ms.
  for (QTimer* timer : {arrivalTimer_, removalTimer_}) {
    timer->setSingleShot(true);
    // A coarse timer may fire up to 5 % early, before a medium has settled.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(kDeviceSettleMs);
  }
  connect(arrivalTimer_, &QTimer::timeout, this, [this] { OnDeviceSettled(true); });
  connect(removalTimer_, &QTimer::timeout, this, [this] { OnDeviceSettled(false); });
  deviceMonitor_ = std::make_unique<platform::DeviceMonitor>();
  if (!deviceMonitor_->Start()) return;
  deviceNotifier_ = new QSocketNotifier(deviceMonitor_->Fd(), QSocketNotifier::Read, this);
  connect(deviceNotifier_, &QSocketNotifier::activated, this, &MediaPage::OnDeviceEvents);
}

void MediaPage::OnDeviceEvents() {
  // Every change waiting on the monitor is read. Arrivals and removals time out separately.
  for (const platform::DeviceChange& change : deviceMonitor_->ReadChanges()) {
    (change.kind == platform::DeviceChange::Kind::kArrival ? arrivalTimer_ : removalTimer_)->start();
  }
}

void MediaPage::OnDeviceSettled(bool arrival) {
  // While busy, the rebuild is only noted. An arrival stays noted, so a later removal does not
  // cancel selecting the new disk.
  if (busy_ > 0) {
    rebuildPending_ = true;
    arrivalPending_ = arrivalPending_ || arrival;
    return;
  }
  BuildDiskList(arrival);
}

void MediaPage::ReleaseRebuilds() {
  // With nested holds only the last release rebuilds: at busy_ 2 the first release just returns.
  if (--busy_ > 0 || !rebuildPending_) return;
  rebuildPending_ = false;
  const bool arrival = arrivalPending_;
  arrivalPending_ = false;
  BuildDiskList(arrival);
}

void MediaPage::OnLoadImage() {
  const QString path = Dialogs().chooseImageToLoad(root_);
  // An empty path means the dialog was cancelled.
  if (path.isEmpty()) return;
  LoadImage(path.toStdString());
}

int MediaPage::SelectedDisk(std::vector<VolumeEntry>& entries) const {
  entries.clear();
  const QTreeWidgetItem* row = diskList_->currentItem();
  if (row == nullptr || !HasSelection()) return -1;
  const SourceEntry* selected = EntryOfRow(row);
  // An image is listed anew from its file, and the disk number comes from the first region found.
  if (selected != nullptr && selected->IsImage()) {
    // An image without a table (perhaps the very one that was lost) is swept as a disk.
    SourceLocator locator;
    locator.imagePath = selected->imagePath;
    uint32_t sectorSize = 512;
    std::string scheme;
    if (ListSourceEntries(locator, entries, sectorSize, scheme) != kSuccess || entries.empty()) return -1;
    return entries.front().diskNumber;
  }
  // A volume row gives its disk, a disk row its kDiskRole. The image group row yields -1, so the
  // search is refused.
  const int disk = selected != nullptr ? selected->volume.diskNumber : row->data(0, kDiskRole).toInt();
  for (const auto& entry : session_.entries) {
    if (!entry->IsImage() && entry->volume.diskNumber == disk) entries.push_back(entry->volume);
  }
  return disk;
}

void MediaPage::OnSearchLostVolumes() {
  std::vector<VolumeEntry> entries;
  const int disk = SelectedDisk(entries);
  if (disk < 0) {
    CMessageBox::Show(CMessageBox::kWarning, root_, MessageText("MSG0225"));
    return;
  }
  // The count is kept so that new volumes can be recognised afterwards.
  const size_t listed = entries.size();
  // Entries must not be replaced while the window sweeps the disk. Each hold here is paired with
  // the ReleaseRebuilds below on every path.
  HoldRebuilds();
  int result = 0;
  {
    CLostVolumeSearchWnd window(root_, disk, platform::DiskSectorSize(disk), std::move(entries));
    result = window.exec();
    // Read before the window is destroyed at the end of the block.
    entries = window.Entries();
  }
  if (result == CPopUpWnd::kResultFailed) {
    CMessageBox::Show(CMessageBox::kWarning, root_, MessageText("MSG0225"));
  } else if (entries.size() > listed) {
    MergeDiskVolumes(session_, disk, entries);
    ShowEntries();
    SelectFirstVolume(disk, true);
  } else if (result == CPopUpWnd::kResultOk) {
    CMessageBox::Show(CMessageBox::kInformation, root_, MessageText("MSG0229"));
  }
  // A medium that came or went meanwhile is listed now; the disk found on
  // may have been numbered anew, so what was found on it goes again.
  ReleaseRebuilds();
}

}  // namespace kestrova::ui
