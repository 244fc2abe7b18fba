#pragma once
// The application's main window, built from "xml/skin.xml" and its four
// pages, and the conductor of a recovery run. The mode bar (categories and
// file types), the media page and the results page keep their own controls;
// this window moves between the pages and runs the scan and search steps,
// the recovery of the checked files and the creation of disk images. Long
// work runs in the progress windows; this window only reacts to their
// results and the events they post.
#include <QWidget>
#include <string>
#include <vector>

#include "ui/skin/ControlMap.h"
#include "ui/workflow/RecoverySession.h"

class QCheckBox;
class QCloseEvent;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace kestrova::ui {

class CDiskListUI;
class MediaPage;
class ModeBar;
class ResultsPage;

class CMainWnd : public QWidget {
  Q_OBJECT
 public:
  // The first size shows every column of the results on a 1366 x 768
  // screen; the window may be made as small as the minimum.
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 720;
  static constexpr int kMinWidth = 800;
  static constexpr int kMinHeight = 500;
  static constexpr int kPageCategories = 0;
  static constexpr int kPageMedia = 1;
  static constexpr int kPageFileTypes = 2;
  static constexpr int kPageResults = 3;

  CMainWnd();
  ~CMainWnd() override;

  // Shows page 0 (categories), 1 (media), 2 (file types) or 3 (results).
  void ShowPage(int index);
  int CurrentPage() const;
  QMenu* AssistMenu() const { return assistMenu_; }
  QStringList Problems() const;

  // Re-reads every text of the window from the current language.
  void OnLanguageChanged();

  // The media, engines, results and checked files of this window.
  RecoverySession& Session() { return session_; }
  MediaPage& Media() const { return *media_; }
  CDiskListUI* DiskList() const;
  // Selects the media-list row of an entry; false when it has none.
  bool SelectEntryRow(const SourceEntry* entry);
  // Selects the parent row of disk `disk`; false when it is not listed.
  bool SelectDiskRow(int disk);
  // Adds an image file to the media list (or finds it there) and returns its entry.
  SourceEntry* AddImageEntry(const std::string& path);
  // How often the media list was built, so a change can be waited for.
  int DiskListBuildCount() const;

 protected:
  void customEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Remembers the window's size and place and its splitters for the next run.
  void closeEvent(QCloseEvent* event) override;

 private:
  // Frame, pages and navigation (CMainWnd.cpp).
  void BindControls();
  void ConnectWorkflow();
  void BuildAssistMenu();
  void FillLanguageMenu();
  void ChooseLanguage(const QString& name);
  void ShowStartLayout();
  void UpdateMaximiseButtons();
  void ShowMediaPage();
  void ShowFileTypesPage();
  void ShowResultsPage();
  QString ResultsHeadline() const;
  void ShowFooterFor(int page);
  void OnPrev();
  void OnNext();
  void RefreshPageTexts();
  void UpdateSelectionSummary();
  void BeginModal();
  void EndModal();

  // Scan, search and recovery (MainWndScan.cpp).
  void OnScan();
  void ReleaseLastScan();
  void RunSearchStep();
  void ShowResults();
  void ForgetResults();
  void OnRecover();
  bool ReportMissingAccess(const std::vector<SourceEntry*>& entries);

  // Disk images (MainWndCreateImage.cpp).
  void OnCreateImage();

  QWidget* form_ = nullptr;
  QStringList problems_;
  ControlMap controls_;
  QMenu* assistMenu_ = nullptr;
  QMenu* languageMenu_ = nullptr;

  QStackedWidget* tabPage_ = nullptr;
  QPushButton* btnAssist_ = nullptr;
  QPushButton* maxBtn_ = nullptr;
  QPushButton* restoreBtn_ = nullptr;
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
  QCheckBox* chkKeepFolders_ = nullptr;

  RecoverySession session_;
  ModeBar* modes_ = nullptr;
  MediaPage* media_ = nullptr;
  ResultsPage* results_ = nullptr;
  bool scanStartedFromFileTypes_ = false;
  // What the last scan window said: stopped by the user, and the files its
  // engines counted.
  bool scanStopped_ = false;
  uint64_t filesCounted_ = 0;
};

}  // namespace kestrova::ui
