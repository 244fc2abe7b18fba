#pragma once
// The media page of the main window: disks with their partitions and the
// image files, the details of the selected row, loading an image (one with a
// partition table as a disk with its volumes), the search for lost
// partitions, and rebuilding the list when a medium comes or goes. While a
// progress window uses the entries, a rebuild waits until it has ended.
#include <QObject>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sources/VolumeList.h"
#include "ui/controls/CListExUI.h"
#include "ui/skin/ControlMap.h"

class QAbstractButton;
class QLabel;
class QSocketNotifier;
class QTimer;
class QTreeWidgetItem;
class QWidget;

namespace kestrova::platform {
class DeviceMonitor;
}

namespace kestrova::ui {

class CDiskListUI;
class RecoverySession;
struct SourceEntry;

class MediaPage : public QObject {
  Q_OBJECT
 public:
  // A medium that came or went is listed this long after the last change,
  // when the system has settled its partitions and mounts.
  static constexpr int kDeviceSettleMs = 5000;

  // Binds the controls found under `root`; the entries live in `session`.
  MediaPage(QWidget* root, RecoverySession& session);
  ~MediaPage() override;

  CDiskListUI* DiskList() const { return diskList_; }
  const QStringList& Missing() const { return controls_.Missing(); }

  // Lists the media anew; after an arrival, a new removable disk is selected.
  void BuildDiskList(bool afterArrival = false);
  // Starts watching for media that come and go.
  void StartDeviceMonitor();
  // How often the list was built, so a change can be waited for.
  int BuildCount() const { return builds_; }

  // Selects the row of an entry; false when it has none.
  bool SelectEntryRow(const SourceEntry* entry);
  // Selects the parent row of disk `disk`; false when it is not listed.
  bool SelectDiskRow(int disk);
  // Selects the first volume of a removable disk, else the first row below the top.
  void SelectDefaultRow();
  bool HasSelection() const;
  // Adds an image file to the list (or finds it there) and returns its entry.
  SourceEntry* AddImageEntry(const std::string& path);
  // Lists an image file as the user loads it: one with a partition table as
  // a disk with its regions under it (its first volume selected), else as
  // one image row (selected).
  void LoadImage(const std::string& path);
  // The entries of the selected row: a partition or image, or a disk's partitions.
  std::vector<SourceEntry*> EntriesOfSelectedRow() const;
  SourceEntry* EntryOfRow(const QTreeWidgetItem* row) const;

  // A progress window starts or ends using the entries.
  void HoldRebuilds() { ++busy_; }
  void ReleaseRebuilds();

  // Re-reads the page's texts from the current language.
  void OnLanguageChanged();

 signals:
  void CreateImageRequested();

 private:
  void OnDeviceSettled(bool arrival);
  void ShowEntries();
  CListExUI::Node* AddDiskRow(int disk);
  void AddVolumeRow(CListExUI::Node* diskNode, SourceEntry* entry);
  void AddImageRow(SourceEntry* entry);
  void SelectFirstVolume(int disk, bool foundOnly);
  void OnDiskRowSelected();
  void RecaptionDiskRows();
  void FillEntryLabels(const SourceEntry& entry);
  void ClearEntryLabels();
  void SetLabel(int number, const QString& text);
  void OnDeviceEvents();
  void OnLoadImage();
  void OnSearchLostVolumes();
  // The disk the selected row shows or lies on (an image without a table is
  // taken as a disk), with its entries; -1 when the row has none or the
  // image cannot be read.
  int SelectedDisk(std::vector<VolumeEntry>& entries) const;

  QWidget* root_;
  RecoverySession& session_;
  ControlMap controls_;
  CDiskListUI* diskList_ = nullptr;
  QLabel* lblMediaList_ = nullptr;
  std::vector<QLabel*> labels_;  // Label1 .. Label10, the details of the selected row
  QAbstractButton* btnLoadImage_ = nullptr;
  QAbstractButton* btnCreateImage_ = nullptr;
  QAbstractButton* btnSearchLost_ = nullptr;
  QAbstractButton* btnRefresh_ = nullptr;

  int builds_ = 0;
  int busy_ = 0;
  bool rebuildPending_ = false;
  bool arrivalPending_ = false;
  std::set<std::string> knownDisks_;  // device paths of the disks listed last

  std::unique_ptr<platform::DeviceMonitor> deviceMonitor_;
  QSocketNotifier* deviceNotifier_ = nullptr;
  QTimer* arrivalTimer_ = nullptr;
  QTimer* removalTimer_ = nullptr;
};

}  // namespace kestrova::ui
