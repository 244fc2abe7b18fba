// Copying the selected partition or disk into an image file: the
// destination is checked before the copy starts, and afterwards the user may
// scan the image instead of the medium.
#include <QDate>
#include <QThread>
#include <filesystem>
#include <optional>

#include "core/Format.h"
#include "platform/BlockDevices.h"
#include "platform/ImageDisks.h"
#include "sources/ImageDestination.h"
#include "ui/controls/CDiskListUI.h"
#include "ui/skin/LanguageTexts.h"
#include "ui/windows/CCreateImageProcessWnd.h"
#include "ui/windows/CMainWnd.h"
#include "ui/windows/CMessageBox.h"
#include "ui/windows/MainWndRoles.h"
#include "ui/windows/MediaPage.h"
#include "ui/windows/UserDialogs.h"
#include "ui/workflow/ImageName.h"

namespace kestrova::ui {

namespace {

// Today's date in ISO form, year-month-day, for the suggested image name.
std::string Today() { return QDate::currentDate().toString(Qt::ISODate).toStdString(); }

}  // namespace

void CMainWnd::OnCreateImage() {
  CDiskListUI* diskList = media_->DiskList();
  QTreeWidgetItem* row = diskList->currentItem();
  const SourceEntry* entry = media_->EntryOfRow(row);
  // A selected row without a source entry is a whole-disk row carrying its disk number in
  // kDiskRole; otherwise disk is -1.
  const int disk = row != nullptr && entry == nullptr ? row->data(0, kDiskRole).toInt() : -1;
  // Refused when nothing is selected, when a disk row has no number, or when the row is already an
  // image.
  if (row == nullptr || diskList->selectedItems().isEmpty() || (entry == nullptr && disk < 0) ||
      (entry != nullptr && entry->IsImage())) {
    CMessageBox::Show(CMessageBox::kInformation, this, MessageText("MSG0216"));
    return;
  }
  std::optional<VolumeEntry> partition;
  int64_t imageBytes = 0;
  QString suggested;
  if (entry != nullptr) {
    partition = entry->volume;
    imageBytes = ImageBytesOf(entry->volume);
    const std::string device = entry->volume.volumePath.empty() ? platform::DiskPath(entry->volume.diskNumber)
                                                                : entry->volume.volumePath;
    suggested =
        QString::fromStdString(SuggestedImageName(device, entry->volume.fileSystem, imageBytes, Today()));
  } else {
    uint64_t bytes = 0;
    // When the length can't be read, imageBytes stays 0 for both the check and the name.
    if (platform::GetDiskLength(disk, bytes) == 0) imageBytes = static_cast<int64_t>(bytes);
    suggested = QString::fromStdString(SuggestedImageName(platform::DiskPath(disk), {}, imageBytes, Today()));
  }
  const std::string sourceVolume = partition ? partition->volumePath : std::string();
  QString path;
  // Asks again until CheckImageOfDisk accepts the path or the dialog is cancelled with an empty
  // path; each refusal is a message key that is shown to the user.
  for (;;) {
    path = Dialogs().chooseImageDestination(this, suggested);
    if (path.isEmpty()) return;
    const std::string refusal = CheckImageOfDisk(
        path.toStdString(), partition ? partition->diskNumber : disk, partition ? partition->firstSector : 0,
        partition ? partition->sectorCount : 0, sourceVolume, imageBytes);
    if (refusal.empty()) break;
    CMessageBox::Show(CMessageBox::kInformation, this, MessageText(refusal.c_str()));
  }
  BeginModal();
  int result = 0;
  {
    // A partition copy passes -1 for the disk, and a whole-disk copy passes no partition.
    CCreateImageProcessWnd window(this, path.toStdString(), partition, partition ? -1 : disk);
    result = window.exec();
  }
  EndModal();
  // After a failed copy the message comes first, but the question about scanning the image is
  // still asked.
  if (result == CPopUpWnd::kResultFailed) {
    QThread::msleep(100);
    CMessageBox::Show(CMessageBox::kInformation, this, MessageText("MSG0217"));
  }
  if (CMessageBox::Show(CMessageBox::kQuestion, this, MessageText("MSG0214")) != CPopUpWnd::kResultOk) return;
  // On yes the image becomes the medium shown and is scanned at once.
  media_->LoadImage(path.toStdString());
  ShowMediaPage();
  OnScan();  // the answer was yes: scan the image now
}

}  // namespace kestrova::ui
