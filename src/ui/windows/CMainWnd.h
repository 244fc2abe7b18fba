#pragma once
// The application's main window, built from "xml/skin.xml" and its four
// pages, and the conductor of a recovery run: the file categories, the media
// list, the scan and search steps, the type tree and file list of the
// results, the checked files and their recovery, loading and creating disk
// images. Long work runs in the progress windows; this window only reacts
// to their results and the events they post.
#include <QWidget>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ui/skin/ControlMap.h"
#include "ui/workflow/FileListOrder.h"
#include "ui/workflow/RecoverySession.h"
#include "ui/workflow/ResultTypes.h"

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QSocketNotifier;
class QStackedWidget;
class QTextEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace kestrova::platform {
class DeviceMonitor;
}

namespace kestrova::ui {

class CDiskListUI;
class CFileTreeUI;
class CPaginationUI;

class CMainWnd : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 500;
  static constexpr int kPageCategories = 0;
  static constexpr int kPageMedia = 1;
  static constexpr int kPageFileTypes = 2;
  static constexpr int kPageResults = 3;
  // A medium that came or went is listed this long after the last change,
  // when the system has settled its partitions and mounts.
  static constexpr int kDeviceSettleMs = 5000;

  CMainWnd();
  ~CMainWnd() override;

  // Shows page 0 (categories), 1 (media), 2 (file types) or 3 (results).
  void ShowPage(int index);
  int CurrentPage() const;
  QMenu* AssistMenu() const { return assistMenu_; }
  QStringList Problems() const { return problems_ + controls_.Missing(); }

  // Re-reads every text of the window from the current language.
  void OnLanguageChanged();

  // The media, engines, results and checked files of this window.
  RecoverySession& Session() { return session_; }
  CDiskListUI* DiskList() const { return diskList_; }
  // Selects the media-list row of an entry; false when it has none.
  bool SelectEntryRow(const SourceEntry* entry);
  // Selects the parent row of disk `disk`; false when it is not listed.
  bool SelectDiskRow(int disk);
  // Adds an image file to the media list (or finds it there) and returns its entry.
  SourceEntry* AddImageEntry(const std::string& path);
  // How often the media list was built, so a change can be waited for.
  int DiskListBuildCount() const { return diskListBuilds_; }

 protected:
  void customEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Frame, pages and navigation (CMainWnd.cpp).
  void BindControls();
  void BindPageControls();
  void ConnectWorkflow();
  void BuildAssistMenu();
  void FillLanguageMenu();
  void ChooseLanguage(const QString& name);
  void ShowStartLayout();
  void UpdateMaximiseButtons();
  void OnCategoryToggled(QCheckBox* box, bool checked);
  void OnRecoverAllClicked(bool checked);
  void UpdateStartButton();
  void OnModeButton(int deep, int mode);
  void ShowMediaPage();
  void ShowResultsPage();
  void ShowFooterFor(int page);
  void OnPrev();
  void OnNext();
  void RefreshPageTexts();
  std::vector<std::string> ChosenExtensions() const;

  // Media list (MainWndDisks.cpp).
  void BuildDiskList(bool afterArrival = false);
  void OnDeviceSettled(bool arrival);
  void BeginModal() { ++busy_; }
  void EndModal();
  void MergeVolumes(const std::vector<VolumeEntry>& volumes);
  void AddImageRow(SourceEntry* entry);
  void ShowImageRows(bool shown);
  void SelectDefaultRow();
  void OnDiskRowSelected();
  void RecaptionDiskRows();
  void FillEntryLabels(const SourceEntry& entry);
  void ClearEntryLabels();
  void SetLabel(int number, const QString& text);
  SourceEntry* EntryOfRow(const QTreeWidgetItem* row) const;
  std::vector<SourceEntry*> EntriesOfSelectedRow() const;
  void StartDeviceMonitor();
  void OnDeviceEvents();
  void OnLoadImage();

  // Scan, search and recovery (MainWndScan.cpp).
  void OnScan();
  void ReleaseLastScan();
  void RunSearchStep();
  void ForgetResults();
  void OnRecover();
  bool ReportMissingAccess(const std::vector<SourceEntry*>& entries);

  // Results (MainWndResults.cpp).
  void ShowResults();
  void BuildTypeTree();
  void SetGroupCaptions();
  QCheckBox* OptionForType(const std::string& typeKey) const;
  void OnTypeNodeSelected();
  void ListRecordsOf(QTreeWidgetItem* node);
  void ShowListPage(int page);
  void OnListItemChanged(QTreeWidgetItem* row, int column);
  void OnTypeNodeChecked(QTreeWidgetItem* node, bool checked);
  void OnAllListRowsClicked(bool checked);
  void OnHeaderClicked(int section);
  void OnFileRowSelected();
  void OnFileRowActivated(QTreeWidgetItem* row);
  void RefreshListChecks();
  void UpdateSelectionSummary();
  std::string PathOf(ListedFile& file);

  // Disk images (MainWndCreateImage.cpp).
  void OnCreateImage();

  QWidget* form_ = nullptr;
  QStringList problems_;
  ControlMap controls_;
  QMenu* assistMenu_ = nullptr;
  QMenu* languageMenu_ = nullptr;

  QStackedWidget* tabPage_ = nullptr;
  QPushButton* btnAssist_ = nullptr;
  QPushButton* minBtn_ = nullptr;
  QPushButton* maxBtn_ = nullptr;
  QPushButton* restoreBtn_ = nullptr;
  QPushButton* closeBtn_ = nullptr;
  QLabel* productName_ = nullptr;
  QWidget* subBar1_ = nullptr;
  QWidget* subBar2_ = nullptr;
  QWidget* toolBar2_ = nullptr;
  QWidget* toolBar3_ = nullptr;
  QLabel* toolBar2Logo_ = nullptr;
  QLabel* txt1_ = nullptr;
  QLabel* txt2_ = nullptr;
  QLabel* selectedFileInfo_ = nullptr;
  QPushButton* tabScan_ = nullptr;
  QPushButton* tabRecover_ = nullptr;
  QPushButton* btnPrev_ = nullptr;
  QPushButton* btnNext_ = nullptr;
  QPushButton* toolBtn_ = nullptr;
  QPushButton* btnScan_ = nullptr;
  QPushButton* btnRecover_ = nullptr;
  QPushButton* btnStart_ = nullptr;
  QCheckBox* chkRecoverAll_ = nullptr;
  QCheckBox* checkAll_ = nullptr;
  // Category box -> its group of options on the file-type page.
  std::vector<std::pair<QCheckBox*, QGroupBox*>> categories_;
  QCheckBox* otherOption_ = nullptr;
  CDiskListUI* diskList_ = nullptr;
  QLabel* lblMediaList_ = nullptr;
  QWidget* partitionListBar_ = nullptr;
  QAbstractButton* btnLoadImage_ = nullptr;    // when the layout has one
  QAbstractButton* btnCreateImage_ = nullptr;  // when the layout has one
  CFileTreeUI* typeTree_ = nullptr;
  QTreeWidget* fileList_ = nullptr;
  QCheckBox* chkAllListSel_ = nullptr;
  CPaginationUI* filePages_ = nullptr;
  QTextEdit* previewEdit_ = nullptr;

  RecoverySession session_;
  int deep_ = 1;
  int mode_ = 0;  // 0 recovery, 1 image creation
  bool scanning_ = false;
  bool scanStartedFromFileTypes_ = false;
  int diskListBuilds_ = 0;
  // While a progress window runs, its worker uses the entries: a media
  // change is listed once it has ended.
  int busy_ = 0;
  bool rebuildPending_ = false;
  bool arrivalPending_ = false;
  std::set<std::string> knownDisks_;  // device paths of the disks listed last

  std::unique_ptr<platform::DeviceMonitor> deviceMonitor_;
  QSocketNotifier* deviceNotifier_ = nullptr;
  QTimer* arrivalTimer_ = nullptr;
  QTimer* removalTimer_ = nullptr;

  TypeMap typeMap_;
  std::vector<ListedFile> listed_;  // the files of the selected tree node
  ListColumn sortColumn_ = ListColumn::kFileName;
  bool sortAscending_ = true;
  bool sorted_ = false;
  int listPage_ = 1;
  bool fillingList_ = false;
};

}  // namespace kestrova::ui
