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
#include "sources/VolumeList.h"
#include "ui/controls/CDiskListUI.h"
#include "ui/skin/LanguageTexts.h"
#include "ui/skin/SkinPackage.h"
#include "ui/windows/MainWndRoles.h"
#include "ui/windows/UserDialogs.h"
#include "ui/workflow/RecoverySession.h"

namespace kestrova::ui {

namespace {

const QString kImageFileRow = QStringLiteral("ImageFile");

QString Text(const std::string& text) { return QString::fromStdString(text); }

QString KeyAndValue(const char* key, const QString& value) {
  return value.isEmpty() ? MessageText(key) : MessageText(key) + u' ' + value;
}

QString DiskCaption(bool removable, int disk) {
  return QStringLiteral("%1 %2").arg(MessageText(removable ? "MSG0202" : "MSG0201")).arg(disk + 1);
}

// A volume is known by its block device, which keeps its name when another
// disk comes and the disks are numbered anew; other regions by their disk.
bool SameRegion(const VolumeEntry& a, const VolumeEntry& b) {
  const bool sameDevice = a.volumePath.empty() && b.volumePath.empty() ? a.diskNumber == b.diskNumber
                                                                       : a.volumePath == b.volumePath;
  return sameDevice && a.firstSector == b.firstSector && a.sectorCount == b.sectorCount;
}

std::string DeviceOf(const VolumeEntry& v) {
  return v.volumePath.empty() ? platform::DiskPath(v.diskNumber) : v.volumePath;
}

// "FAT", "NTFS", ... as the engines recognise the image's start; empty when
// they recognise nothing.
QString FileSystemOfImage(const std::string& path) {
  BootArea area;
  if (ReadImageBootArea(path, area) != kSuccess || area.fileSystem == FileSystemClass::Unrecognised)
    return {};
  return QString::fromLatin1(FileSystemClassName(area.fileSystem));
}

}  // namespace

MediaPage::MediaPage(QWidget* root, RecoverySession& session)
    : QObject(root), root_(root), session_(session), controls_(root) {
  diskList_ = controls_.Need<CDiskListUI>(QStringLiteral("DiskList"));
  lblMediaList_ = controls_.Need<QLabel>(QStringLiteral("LblMediaList"));
  controls_.Need<QWidget>(QStringLiteral("PartitionListBar"));
  for (int n = 1; n <= 10; ++n) labels_.push_back(controls_.Need<QLabel>(QStringLiteral("Label%1").arg(n)));
  btnLoadImage_ = controls_.Need<QPushButton>(QStringLiteral("BtnLoadImage"));
  btnCreateImage_ = controls_.Need<QPushButton>(QStringLiteral("BtnCreateImage"));
  btnRefresh_ = controls_.Need<QPushButton>(QStringLiteral("BtnRefresh"));
  connect(btnRefresh_, &QAbstractButton::clicked, this, [this] { BuildDiskList(); });
  diskList_->setColumnWidth(0, 240);
  connect(btnLoadImage_, &QAbstractButton::clicked, this, &MediaPage::OnLoadImage);
  connect(btnCreateImage_, &QAbstractButton::clicked, this, &MediaPage::CreateImageRequested);
  connect(diskList_, &QTreeWidget::itemSelectionChanged, this, &MediaPage::OnDiskRowSelected);
}

MediaPage::~MediaPage() = default;

void MediaPage::OnLanguageChanged() {
  lblMediaList_->setText(MessageText("MSG0503"));
  btnLoadImage_->setText(MessageText("MSG0212"));
  btnCreateImage_->setText(MessageText("MSG0213"));
  btnRefresh_->setText(MessageText("MSG0224"));
  RecaptionDiskRows();
  OnDiskRowSelected();  // rebuilds the labels in the new language
}

bool MediaPage::HasSelection() const { return !diskList_->selectedItems().isEmpty(); }

SourceEntry* MediaPage::EntryOfRow(const QTreeWidgetItem* row) const {
  if (row == nullptr) return nullptr;
  return reinterpret_cast<SourceEntry*>(row->data(0, kEntryRole).value<quintptr>());
}

void MediaPage::MergeVolumes(const std::vector<VolumeEntry>& volumes) {
  // Entries of media that are still there keep their engines and source ids,
  // so results already shown still find the engine that made them.
  std::vector<std::unique_ptr<SourceEntry>> old, images;
  for (auto& entry : session_.entries) (entry->IsImage() ? images : old).push_back(std::move(entry));
  session_.entries.clear();
  std::set<uint16_t> usedIds;
  std::vector<std::unique_ptr<SourceEntry>> fresh;
  for (const VolumeEntry& volume : volumes) {
    auto kept = std::find_if(old.begin(), old.end(),
                             [&](const auto& entry) { return entry && SameRegion(entry->volume, volume); });
    std::unique_ptr<SourceEntry> entry;
    if (kept != old.end()) {
      entry = std::move(*kept);
      usedIds.insert(entry->sourceId);
    } else {
      entry = std::make_unique<SourceEntry>();
      entry->sourceId = 0;
    }
    entry->kind = SourceEntry::Kind::kPartition;
    entry->volume = volume;
    fresh.push_back(std::move(entry));
  }
  for (auto& entry : fresh) {
    if (entry->sourceId != 0) continue;
    uint16_t id = entry->volume.letter;
    while (id == 0 || usedIds.count(id) != 0) id = id + 1 < SourceEntry::kFirstImageId ? id + 1 : 1;
    entry->sourceId = id;
    usedIds.insert(id);
  }
  for (auto& entry : fresh) session_.entries.push_back(std::move(entry));
  for (auto& entry : images) session_.entries.push_back(std::move(entry));
  // Entries of media that went are dropped; the last scan no longer names them.
  std::vector<SourceEntry*> scanned;
  for (SourceEntry* entry : session_.scanned) {
    for (const auto& e : session_.entries) {
      if (e.get() == entry) scanned.push_back(entry);
    }
  }
  session_.scanned = scanned;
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
  MergeVolumes(volumes);

  diskList_->RemoveAllNodes();
  const SkinPackage& skin = SkinPackage::Embedded();
  std::set<std::string> disks;
  std::map<int, CListExUI::Node*> diskNodes;
  int arrivedRemovable = -1;
  for (const auto& entry : session_.entries) {
    if (entry->IsImage()) continue;
    const VolumeEntry& v = entry->volume;
    const bool removable = platform::IsRemovableDisk(v.diskNumber);
    CListExUI::Node*& diskNode = diskNodes[v.diskNumber];
    if (diskNode == nullptr) {
      const QString caption = DiskCaption(removable, v.diskNumber);
      auto* row = diskList_->AddRow(
          nullptr, skin.Pixmap(removable ? "removable_drive.png" : "physical_drive.png"), {caption});
      row->setData(0, kDiskRole, v.diskNumber);
      row->setData(0, kRemovableRole, removable);
      const std::string path = platform::DiskPath(v.diskNumber);
      row->setToolTip(0, Text(path));
      diskNode = row->GetNode();
      disks.insert(path);
      if (afterArrival && removable && !knownDisks_.empty() && knownDisks_.count(path) == 0) {
        arrivedRemovable = v.diskNumber;
      }
    }
    // The device and the label a user knows it by: "/dev/sdb1 AUDITFAT".
    const QString name = QStringLiteral("%1 %2").arg(Text(DeviceOf(v)), Text(v.label)).trimmed();
    auto* row = diskList_->AddRow(diskNode, skin.Pixmap(removable ? "drive_usb.png" : "drive.png"),
                                  {name, Text(v.fileSystem), Text(FormatSize(v.totalBytes))});
    row->setData(0, kEntryRole, QVariant::fromValue(reinterpret_cast<quintptr>(entry.get())));
    row->setData(0, kDiskRole, -1);
    row->setToolTip(0, Text(v.volumePath.empty() ? platform::DiskPath(v.diskNumber) : v.volumePath));
  }
  for (const auto& entry : session_.entries) {
    if (entry->IsImage()) AddImageRow(entry.get());
  }
  knownDisks_ = disks;
  ++builds_;
  if (arrivedRemovable >= 0) {
    SelectDiskRow(arrivedRemovable);
    // The disk's first partition, as a user who just plugged it in expects.
    QTreeWidgetItem* disk = diskList_->currentItem();
    if (disk != nullptr && disk->childCount() > 0) diskList_->setCurrentItem(disk->child(0));
  } else if (hadSelection) {
    for (const auto& entry : session_.entries) {
      if (entry->IsImage() == wasImage &&
          (wasImage ? entry->imagePath == wasImagePath : SameRegion(entry->volume, wasVolume))) {
        SelectEntryRow(entry.get());
      }
    }
  }
  OnDiskRowSelected();
}

void MediaPage::AddImageRow(SourceEntry* entry) {
  const SkinPackage& skin = SkinPackage::Embedded();
  CListExUI::Node* parent = nullptr;
  for (const auto& node : diskList_->Root()->children) {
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
  const QString name = QString::fromStdString(std::filesystem::path(entry->imagePath).filename().string());
  auto* row =
      diskList_->AddRow(parent, skin.Pixmap("image_file.png"),
                        {name, FileSystemOfImage(entry->imagePath), Text(FormatSize(entry->imageBytes))});
  row->setData(0, kEntryRole, QVariant::fromValue(reinterpret_cast<quintptr>(entry)));
  row->setData(0, kDiskRole, -1);
  row->setToolTip(0, Text(entry->imagePath));
}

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
  uint16_t images = 0;
  for (const auto& e : session_.entries) images += e->IsImage() ? 1 : 0;
  entry->sourceId = static_cast<uint16_t>(SourceEntry::kFirstImageId + images);
  SourceEntry* added = entry.get();
  session_.entries.push_back(std::move(entry));
  AddImageRow(added);
  return added;
}

bool MediaPage::SelectEntryRow(const SourceEntry* entry) {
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
    if (row->data(0, kDiskRole).toInt() == disk && EntryOfRow(row) == nullptr &&
        row->data(0, kImageParentRole).toString() != kImageFileRow) {
      diskList_->setCurrentItem(row);
      return true;
    }
  }
  return false;
}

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
  if (first == nullptr) {
    QTreeWidgetItemIterator it(diskList_);
    if (*it != nullptr) ++it;
    first = *it;
  }
  if (first != nullptr && first != diskList_->topLevelItem(0)) diskList_->setCurrentItem(first);
}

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
  QLabel* label = labels_.at(static_cast<size_t>(number - 1));
  label->setText(text);
  label->setToolTip(text);
}

void MediaPage::ClearEntryLabels() {
  for (int n = 1; n <= 10; ++n) SetLabel(n, QString());
}

void MediaPage::FillEntryLabels(const SourceEntry& entry) {
  ClearEntryLabels();
  if (entry.IsImage()) {
    SetLabel(1, KeyAndValue("MSG0209", Text(entry.imagePath)));
    SetLabel(2, KeyAndValue("MSG0210", Text(FormatSize(entry.imageBytes))));
    return;
  }
  const VolumeEntry& v = entry.volume;
  SetLabel(1, KeyAndValue("MSG0203", Text(DeviceOf(v))));
  SetLabel(2, KeyAndValue("MSG0204", Text(v.label)));
  SetLabel(3, KeyAndValue("MSG0205", Text(v.fileSystem)));
  SetLabel(4, KeyAndValue("MSG0206", Text(FormatSize(v.totalBytes))));
  // Only a mounted file system tells how much of it is used: an unmounted
  // one would show everything used and nothing free.
  const bool usageKnown = !v.mountPoint.empty();
  SetLabel(5, KeyAndValue("MSG0207", usageKnown ? Text(FormatSize(v.usedBytes)) : MessageText("MSG0222")));
  SetLabel(6, KeyAndValue("MSG0208", usageKnown ? Text(FormatSize(v.freeBytes)) : MessageText("MSG0222")));
}

void MediaPage::RecaptionDiskRows() {
  for (int i = 0; i < diskList_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = diskList_->topLevelItem(i);
    const int disk = row->data(0, kDiskRole).toInt();
    if (disk >= 0) row->setText(0, DiskCaption(row->data(0, kRemovableRole).toBool(), disk));
  }
}

void MediaPage::OnDiskRowSelected() {
  QTreeWidgetItem* row = diskList_->currentItem();
  // Only a partition or a disk can be copied into an image.
  btnCreateImage_->setEnabled(
      row != nullptr && !diskList_->selectedItems().isEmpty() &&
      (EntryOfRow(row) != nullptr ? !EntryOfRow(row)->IsImage() : row->data(0, kDiskRole).toInt() >= 0));
  if (row == nullptr || diskList_->selectedItems().isEmpty()) {
    ClearEntryLabels();
    const bool noDisks = std::none_of(session_.entries.begin(), session_.entries.end(),
                                      [](const auto& entry) { return !entry->IsImage(); });
    // An empty list most often means the disks may not be read.
    SetLabel(1, MessageText(noDisks ? "MSG0223" : "MSG0211"));
    return;
  }
  if (const SourceEntry* entry = EntryOfRow(row)) {
    FillEntryLabels(*entry);
    return;
  }
  ClearEntryLabels();
  SetLabel(1, row->text(0));
  const int disk = row->data(0, kDiskRole).toInt();
  uint64_t bytes = 0;
  if (disk >= 0 && platform::GetDiskLength(disk, bytes) == 0) {
    SetLabel(2, KeyAndValue("MSG0206", Text(FormatSize(static_cast<int64_t>(bytes)))));
    SetLabel(3, Text(platform::DiskPath(disk)));
  }
}

void MediaPage::StartDeviceMonitor() {
  arrivalTimer_ = new QTimer(this);
  removalTimer_ = new QTimer(this);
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
  for (const platform::DeviceChange& change : deviceMonitor_->ReadChanges()) {
    (change.kind == platform::DeviceChange::Kind::kArrival ? arrivalTimer_ : removalTimer_)->start();
  }
}

void MediaPage::OnDeviceSettled(bool arrival) {
  if (busy_ > 0) {
    rebuildPending_ = true;
    arrivalPending_ = arrivalPending_ || arrival;
    return;
  }
  BuildDiskList(arrival);
}

void MediaPage::ReleaseRebuilds() {
  if (--busy_ > 0 || !rebuildPending_) return;
  rebuildPending_ = false;
  const bool arrival = arrivalPending_;
  arrivalPending_ = false;
  BuildDiskList(arrival);
}

void MediaPage::OnLoadImage() {
  const QString path = Dialogs().chooseImageToLoad(root_);
  if (path.isEmpty()) return;
  SelectEntryRow(AddImageEntry(path.toStdString()));
}

}  // namespace kestrova::ui
