/*
 * Runs the main frameless window. It loads the skin layout, binds its named controls, and builds
 * the mode bar, media page and results page, which share one session_. The pages sit in the
 * TabPage stack, and Prev/Next, the tabs and the mode bar move between them, while the footer and
 * texts follow the page shown. Language changes, and the scan and search ending, arrive as posted
 * custom events. Problems gathers skin loading errors and missing control names from every part.
 */
#include "ui/windows/CMainWnd.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "core/Format.h"
#include "ui/controls/CDiskListUI.h"
#include "ui/skin/LanguageTexts.h"
#include "ui/skin/SkinLoader.h"
#include "ui/skin/SkinPackage.h"
#include "ui/windows/CMessageBox.h"
#include "ui/windows/MediaPage.h"
#include "ui/windows/ModeBar.h"
#include "ui/windows/ResultsPage.h"
#include "ui/windows/WindowDrag.h"
#include "ui/windows/WindowLayoutMemory.h"
#include "ui/windows/WorkflowEvents.h"
#include "ui/workflow/LocaleText.h"
#include "ui/workflow/MessageFormat.h"

namespace kestrova::ui {

namespace {

// The vendor's pages differ per deployment and language: the language file's
// section "WebPages" names them by menu item. An item without a page is not
// offered, except About, which then shows the version in a box.
constexpr const char* kWebPageItems[] = {"item_help", "item_faq", "item_about", "item_support"};

bool IsAbout(const char* item) { return QLatin1String(item) == QLatin1String("item_about"); }

QString WebPageOf(const char* item) {
  return QString::fromStdString(UiLanguage().Text(UiLanguage().Section("WebPages"), item));
}

}  // namespace

CMainWnd::CMainWnd() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), controls_(this) {
  setObjectName(QStringLiteral("MainWnd"));
  setWindowTitle(QStringLiteral("Kestrova"));
  setWindowIcon(QIcon(SkinPackage::Embedded().Pixmap(QStringLiteral("Icon/app.png"))));
  setAttribute(Qt::WA_StyledBackground);
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  form_ = LoadSkinLayout(QStringLiteral("xml/skin.xml"), this, &problems_);
  // An empty form stands in when the skin fails to load, so form_ is never null and the lookups
  // below record what is missing.
  if (form_ == nullptr) form_ = new QWidget(this);
  fill->addWidget(form_);
  resize(kWidth, kHeight);
  setMinimumSize(kMinWidth, kMinHeight);
  BindControls();
  modes_ = new ModeBar(this);
  media_ = new MediaPage(this, session_);
  // The results page takes the mode bar, so modes_ is created before it.
  results_ = new ResultsPage(this, session_, *modes_);
  BuildAssistMenu();
  ConnectWorkflow();
  // Applies texts to the form, the menu and both pages, so it comes after all of them exist.
  OnLanguageChanged();
  media_->BuildDiskList();
  media_->StartDeviceMonitor();
  ShowStartLayout();
  UpdateSelectionSummary();
  // Restored after the minimum size is set, so the saved geometry is applied within that limit.
  RestoreWindowLayout(*this);
  // The menu's Exit quits without closing the window first.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { SaveWindowLayout(*this); });
}

CMainWnd::~CMainWnd() = default;

QStringList CMainWnd::Problems() const {
  // Skin load errors come first, then the missing names from the main controls, the mode bar, the
  // media page and the results page.
  return problems_ + controls_.Missing() + modes_->Missing() + media_->Missing() + results_->Missing();
}

CDiskListUI* CMainWnd::DiskList() const { return media_->DiskList(); }
bool CMainWnd::SelectEntryRow(const SourceEntry* entry) { return media_->SelectEntryRow(entry); }
bool CMainWnd::SelectDiskRow(int disk) { return media_->SelectDiskRow(disk); }
SourceEntry* CMainWnd::AddImageEntry(const std::string& path) { return media_->AddImageEntry(path); }
int CMainWnd::DiskListBuildCount() const { return media_->BuildCount(); }
// While a dialog from the results page is open, disk list rebuilds are held back; ModalEnded
// releases them.
void CMainWnd::BeginModal() { media_->HoldRebuilds(); }
void CMainWnd::EndModal() { media_->ReleaseRebuilds(); }

void CMainWnd::BindControls() {
  tabPage_ = controls_.Need<QStackedWidget>(QStringLiteral("TabPage"));
  btnAssist_ = controls_.Need<QPushButton>(QStringLiteral("BtnAssist"));
  auto* minBtn = controls_.Need<QPushButton>(QStringLiteral("minbtn"));
  maxBtn_ = controls_.Need<QPushButton>(QStringLiteral("maxbtn"));
  restoreBtn_ = controls_.Need<QPushButton>(QStringLiteral("restorebtn"));
  auto* closeBtn = controls_.Need<QPushButton>(QStringLiteral("closebtn"));
  productName_ = controls_.Need<QLabel>(QStringLiteral("LblProductName"));
  subBar1_ = controls_.Need<QWidget>(QStringLiteral("SubBar1"));
  subBar2_ = controls_.Need<QWidget>(QStringLiteral("SubBar2"));
  toolBar2_ = controls_.Need<QWidget>(QStringLiteral("ToolBar2"));
  toolBar3_ = controls_.Need<QWidget>(QStringLiteral("ToolBar3"));
  toolBar2Logo_ = controls_.Need<QLabel>(QStringLiteral("ToolBar2Logo"));
  txt1_ = controls_.Need<QLabel>(QStringLiteral("Txt1"));
  txt2_ = controls_.Need<QLabel>(QStringLiteral("Txt2"));
  selectedFileInfo_ = controls_.Need<QLabel>(QStringLiteral("SelectedFileInfo"));
  tabScan_ = controls_.Need<QPushButton>(QStringLiteral("TabScan"));
  tabRecover_ = controls_.Need<QPushButton>(QStringLiteral("TabRecover"));
  btnPrev_ = controls_.Need<QPushButton>(QStringLiteral("BtnPrev"));
  btnNext_ = controls_.Need<QPushButton>(QStringLiteral("BtnNext"));
  toolBtn_ = controls_.Need<QPushButton>(QStringLiteral("ToolBtn"));
  btnScan_ = controls_.Need<QPushButton>(QStringLiteral("BtnScan"));
  btnRecover_ = controls_.Need<QPushButton>(QStringLiteral("BtnRecover"));
  chkKeepFolders_ = controls_.Need<QCheckBox>(QStringLiteral("ChkKeepFolders"));
  connect(minBtn, &QAbstractButton::clicked, this, &QWidget::showMinimized);
  connect(maxBtn_, &QAbstractButton::clicked, this, &QWidget::showMaximized);
  connect(restoreBtn_, &QAbstractButton::clicked, this, &QWidget::showNormal);
  connect(closeBtn, &QAbstractButton::clicked, this, &QWidget::close);
  // Sets which of maximise and restore is shown to match the starting state.
  UpdateMaximiseButtons();
}

void CMainWnd::ConnectWorkflow() {
  // Choosing a mode selects the media list's default row before the media page is shown.
  connect(modes_, &ModeBar::ModeChosen, this, [this] {
    media_->SelectDefaultRow();
    ShowMediaPage();
  });
  connect(media_, &MediaPage::CreateImageRequested, this, &CMainWnd::OnCreateImage);
  connect(results_, &ResultsPage::CheckedChanged, this, &CMainWnd::UpdateSelectionSummary);
  connect(results_, &ResultsPage::ModalStarted, this, &CMainWnd::BeginModal);
  connect(results_, &ResultsPage::ModalEnded, this, &CMainWnd::EndModal);
  connect(tabScan_, &QAbstractButton::clicked, this, [this] { ShowMediaPage(); });
  connect(tabRecover_, &QAbstractButton::clicked, this, [this] { ShowResultsPage(); });
  connect(btnPrev_, &QAbstractButton::clicked, this, &CMainWnd::OnPrev);
  connect(btnNext_, &QAbstractButton::clicked, this, &CMainWnd::OnNext);
  connect(btnScan_, &QAbstractButton::clicked, this, &CMainWnd::OnScan);
  // The tool button and the scan button both start a scan.
  connect(toolBtn_, &QAbstractButton::clicked, this, &CMainWnd::OnScan);
  connect(btnRecover_, &QAbstractButton::clicked, this, &CMainWnd::OnRecover);
  // The recover controls appear only on the results page, through ShowFooterFor.
  btnRecover_->hide();
  chkKeepFolders_->hide();
  connect(chkKeepFolders_, &QCheckBox::toggled, this, [this](bool keep) { session_.keepFolders = keep; });
  btnRecover_->setEnabled(false);
  // ShowResultsPage refuses to switch while the recover tab is disabled.
  tabRecover_->setEnabled(false);
}

void CMainWnd::BuildAssistMenu() {
  QStringList problems;
  // The menu is loaded from a separate skin file, and its problems join the window's.
  QWidget* loaded = LoadSkinLayout(QStringLiteral("menu_assist.xml"), this, &problems);
  problems_ << problems;
  assistMenu_ = qobject_cast<QMenu*>(loaded);
  if (assistMenu_ == nullptr) {
    // A loaded widget that is not a menu is discarded, and an empty menu takes its place, so
    // assistMenu_ is never null.
    delete loaded;
    problems_ << QStringLiteral("menu_assist.xml: not a menu");
    assistMenu_ = new QMenu(this);
  }
  languageMenu_ = assistMenu_->findChild<QMenu*>(QStringLiteral("item_language"));
  if (languageMenu_ == nullptr) {
    problems_ << QStringLiteral("menu_assist.xml: no item_language menu");
    // An untitled submenu stands in, so FillLanguageMenu always has a menu to fill.
    languageMenu_ = assistMenu_->addMenu(QString());
  }
  for (const char* name : kWebPageItems) {
    if (QAction* item = assistMenu_->findChild<QAction*>(QString::fromLatin1(name))) {
      // `name` points to a string literal, so capturing the pointer is enough. The page is looked
      // up at each click, so it follows the current language.
      connect(item, &QAction::triggered, this, [this, name] {
        if (const QString page = WebPageOf(name); !page.isEmpty()) {
          QDesktopServices::openUrl(QUrl(page));
        } else if (IsAbout(name)) {
          // The version shows even where a language lacks the sentence for it.
          QString version =
              QString::fromStdString(FillIn(MessageText("MSG1210").toStdString(), {KESTROVA_VERSION}));
          // If the filled sentence lacks the version, for example because the language gives no
          // placeholder, the bare version is shown.
          if (!version.contains(QStringLiteral(KESTROVA_VERSION))) version = QStringLiteral(KESTROVA_VERSION);
          CMessageBox::Show(CMessageBox::kInformation, this, MessageText("MSG1209") + u'\n' + version);
        }
      });
    }
  }
  if (QAction* exit = assistMenu_->findChild<QAction*>(QStringLiteral("item_exit"))) {
    // Queued, so quitting happens from the event loop after the action's trigger has been handled.
    connect(exit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  }
  connect(btnAssist_, &QAbstractButton::clicked, this, [this] {
    // Aligns the menu's right edge with the button's right edge, just below it. For example, a
    // 120-pixel button and a 200-pixel menu put it at x = -80.
    assistMenu_->popup(btnAssist_->mapToGlobal(
        QPoint(btnAssist_->width() - assistMenu_->sizeHint().width(), btnAssist_->height())));
  });
}

void CMainWnd::FillLanguageMenu() {
  // Rebuilt on each language change, so display texts and the check mark follow the current
  // language.
  languageMenu_->clear();
  const std::string& current = UiLanguage().CurrentLanguage();
  for (const LanguageEntry& language : UiLanguage().Languages()) {
    QAction* item = languageMenu_->addAction(QString::fromStdString(language.displayText));
    item->setObjectName(QString::fromStdString(language.name));
    item->setCheckable(true);
    item->setChecked(language.name == current);
    const QString name = QString::fromStdString(language.name);
    // The name is captured by value and outlives this loop.
    connect(item, &QAction::triggered, this, [this, name] { ChooseLanguage(name); });
  }
}

void CMainWnd::ChooseLanguage(const QString& name) {
  UiLanguage().SetLanguage(name.toStdString());
  // Texts are re-read once the menu has closed.
  QCoreApplication::postEvent(this, new QEvent(kLanguageChangedEvent));
}

void CMainWnd::customEvent(QEvent* event) {
  // Dispatches the window's own posted events; any other type goes to the base.
  if (event->type() == kScanFinishedEvent) {
    RunSearchStep();
  } else if (event->type() == kSearchFinishedEvent) {
    ShowResults();
  } else if (event->type() == kLanguageChangedEvent) {
    OnLanguageChanged();
  } else {
    QWidget::customEvent(event);
  }
}

void CMainWnd::OnLanguageChanged() {
  ApplyLanguageSection(form_, "MainWnd");
  ApplyLanguageSection(assistMenu_, "MenuWnd");
  productName_->setText(MessageText("MSG1209"));
  FillLanguageMenu();
  for (const char* name : kWebPageItems) {
    if (QAction* item = assistMenu_->findChild<QAction*>(QString::fromLatin1(name))) {
      // About stays visible without a page, since it then shows a box; the other items need a page
      // in the current language.
      item->setVisible(IsAbout(name) || !WebPageOf(name).isEmpty());
    }
  }
  results_->OnLanguageChanged();
  media_->OnLanguageChanged();
  // Comes after the pages have updated, because the results headline reads their shown count.
  RefreshPageTexts();
  UpdateSelectionSummary();
}

void CMainWnd::RefreshPageTexts() {
  switch (CurrentPage()) {
    case kPageMedia:
      txt1_->setText(MessageText("MSG0501"));
      txt2_->setText(MessageText("MSG0502"));
      break;
    case kPageFileTypes:
      txt1_->setText(MessageText("MSG0601"));
      txt2_->setText(MessageText("MSG0602"));
      break;
    case kPageResults:
      txt1_->setText(ResultsHeadline());
      // The second line appears only when more files were counted than are shown. For example,
      // 1200 counted against 500 shown fills MSG0825 with 1200, while equal counts leave it empty.
      txt2_->setText(filesCounted_ > results_->ShownCount()
                         ? QString::fromStdString(
                               FillIn(MessageText("MSG0825").toStdString(), {std::to_string(filesCounted_)}))
                         : QString());
      break;
    default: break;
  }
}

void CMainWnd::ShowMediaPage() {
  ShowPage(kPageMedia);
  subBar1_->hide();
  subBar2_->show();
  toolBar2_->show();
  toolBar3_->show();
  txt1_->show();
  txt2_->show();
  tabScan_->setChecked(true);
  toolBar2_->setProperty("skinImage", QStringLiteral("banner_bg.png"));
  toolBar2Logo_->setPixmap(SkinPackage::Embedded().Pixmap(QStringLiteral("scan_files.png")));
  toolBtn_->setIcon(QIcon(SkinPackage::Embedded().Pixmap(QStringLiteral("btn_scan.png"))));
  ShowFooterFor(kPageMedia);
  RefreshPageTexts();
}

// "Scan complete: 500 files found", or, for a scan the user stopped, that
// the results are partial; the number stands out.
QString CMainWnd::ResultsHeadline() const {
  const size_t found = results_->ShownCount();
  // Picks a stopped or complete message, in its singular or plural form. For example, a stopped
  // scan with 1 file uses MSG0824.
  const char* key =
      scanStopped_ ? (found == 1 ? "MSG0824" : "MSG0823") : (found == 1 ? "MSG0822" : "MSG0821");
  // The count goes in as a marker. Escaping the text first keeps the message's characters from
  // being read as markup, and the marker survives escaping, so only the count gets the span.
  const QString marker = QStringLiteral("\x01");
  const QString text = QString::fromStdString(FillIn(MessageText(key).toStdString(), {"\x01"}));
  return text.toHtmlEscaped().replace(
      marker, QStringLiteral("<span style='color:#316D1E; font-weight:bold'>%1</span>").arg(found));
}

void CMainWnd::ShowFileTypesPage() {
  ShowPage(kPageFileTypes);
  tabScan_->setChecked(true);
  ShowFooterFor(kPageFileTypes);
  RefreshPageTexts();
}

void CMainWnd::ShowResultsPage() {
  // Tabs and Next cannot reach results until the recover tab has been enabled.
  if (!tabRecover_->isEnabled()) return;
  ShowPage(kPageResults);
  subBar1_->hide();
  subBar2_->show();
  toolBar2_->show();
  toolBar3_->show();
  tabRecover_->setChecked(true);
  ShowFooterFor(kPageResults);
  RefreshPageTexts();
}

void CMainWnd::ShowFooterFor(int page) {
  // Non-results pages show Next and the scan buttons, and the results page shows the recover
  // button, the keep-folders box and the selection summary.
  const bool results = page == kPageResults;
  btnNext_->setVisible(!results);
  toolBtn_->setVisible(!results);
  btnScan_->setVisible(!results);
  btnRecover_->setVisible(results);
  chkKeepFolders_->setVisible(results);
  selectedFileInfo_->setVisible(results);
}

void CMainWnd::ShowStartLayout() {
  // The start page hides the sub-bar, the tool bars and both texts that the other pages show.
  ShowPage(kPageCategories);
  subBar1_->show();
  subBar2_->hide();
  toolBar2_->hide();
  toolBar3_->hide();
  txt1_->hide();
  txt2_->hide();
}

void CMainWnd::OnPrev() {
  switch (CurrentPage()) {
    case kPageMedia: ShowStartLayout(); break;
    case kPageFileTypes: ShowMediaPage(); break;
    // Back to the page the scan was started from.
    case kPageResults: scanStartedFromFileTypes_ ? ShowFileTypesPage() : ShowMediaPage(); break;
    default: break;
  }
}

void CMainWnd::OnNext() {
  switch (CurrentPage()) {
    case kPageMedia:
      // A medium must be selected before the file types page is shown.
      if (!media_->HasSelection()) {
        CMessageBox::Show(CMessageBox::kInformation, this, MessageText("MSG0505"));
        return;
      }
      ShowFileTypesPage();
      break;
    // Goes to results only if the recover tab is enabled; otherwise ShowResultsPage does nothing.
    case kPageFileTypes: ShowResultsPage(); break;
    default: break;
  }
}

void CMainWnd::ShowPage(int index) {
  // An index outside the skin's stack leaves the current page as it is.
  if (index >= 0 && index < tabPage_->count()) tabPage_->setCurrentIndex(index);
}

int CMainWnd::CurrentPage() const { return tabPage_->currentIndex(); }

void CMainWnd::UpdateMaximiseButtons() {
  maxBtn_->setVisible(!isMaximized());
  restoreBtn_->setVisible(isMaximized());
}

void CMainWnd::closeEvent(QCloseEvent* event) {
  // Closing saves the layout here, and the quit hook in the constructor covers Exit.
  SaveWindowLayout(*this);
  QWidget::closeEvent(event);
}

void CMainWnd::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Runs after the base handling, so the buttons follow every state change, including double
  // clicks and the system's own.
  if (event->type() == QEvent::WindowStateChange) UpdateMaximiseButtons();
}

void CMainWnd::mousePressEvent(QMouseEvent* event) {
  // StartWindowDrag returns true when it has taken the press; otherwise the base handles it.
  if (!StartWindowDrag(this, event)) QWidget::mousePressEvent(event);
}

void CMainWnd::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click on the caption area toggles between maximised and normal.
  if (event->button() == Qt::LeftButton && event->position().y() < 44) {
    isMaximized() ? showNormal() : showMaximized();
    return;
  }
  QWidget::mouseDoubleClickEvent(event);
}

void CMainWnd::UpdateSelectionSummary() {
  // With nothing checked, recover is disabled and the empty-selection text is shown.
  if (session_.checked.empty()) {
    btnRecover_->setEnabled(false);
    selectedFileInfo_->setText(MessageText("MSG0803"));
    return;
  }
  btnRecover_->setEnabled(true);
  const std::string size = SizeText(static_cast<int64_t>(session_.CheckedBytes())).toStdString();
  // MSG0804 is filled with the size text first and then the number of checked files.
  selectedFileInfo_->setText(QString::fromStdString(
      FillIn(MessageText("MSG0804").toStdString(), {size, std::to_string(session_.checked.size())})));
}

}  // namespace kestrova::ui
