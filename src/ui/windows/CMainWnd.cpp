#include "ui/windows/CMainWnd.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/DeviceMonitor.h"
#include "ui/controls/CDiskListUI.h"
#include "ui/controls/CFileTreeUI.h"
#include "ui/controls/CPaginationUI.h"
#include "ui/skin/LanguageTexts.h"
#include "ui/skin/SkinLoader.h"
#include "ui/skin/SkinPackage.h"
#include "ui/windows/CMessageBox.h"
#include "ui/windows/WindowDrag.h"
#include "ui/windows/WorkflowEvents.h"

namespace kestrova::ui {

namespace {

struct CategoryNames {
  const char* box;
  const char* group;
};

constexpr CategoryNames kCategories[] = {{"ChkPhoto", "FileTypePhoto"}, {"ChkMusic", "FileTypeAudio"},
                                         {"ChkVideo", "FileTypeVideo"}, {"ChkOffice", "FileTypeOffice"},
                                         {"ChkArchive", "FileTypeZip"}, {"ChkOther", "FileTypeOther"}};

// The vendor's pages differ per deployment and language: the language file's
// section "WebPages" names them by menu item. An item without a page is
// offered disabled.
constexpr const char* kWebPageItems[] = {"item_help", "item_faq", "item_about", "item_support"};

QString WebPageOf(const char* item) {
  return QString::fromStdString(UiLanguage().Text(UiLanguage().Section("WebPages"), item));
}

void SetOptionsOf(QGroupBox* group, bool checked) {
  for (QCheckBox* option : group->findChildren<QCheckBox*>()) option->setChecked(checked);
}

}  // namespace

CMainWnd::CMainWnd() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), controls_(this) {
  setWindowTitle(QStringLiteral("Kestrova"));
  setWindowIcon(QIcon(SkinPackage::Embedded().Pixmap(QStringLiteral("Icon/app.png"))));
  setAttribute(Qt::WA_StyledBackground);
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  form_ = LoadSkinLayout(QStringLiteral("xml/skin.xml"), this, &problems_);
  if (form_ == nullptr) form_ = new QWidget(this);
  fill->addWidget(form_);
  resize(kWidth, kHeight);
  setMinimumSize(kWidth, kHeight);
  BindControls();
  BindPageControls();
  BuildAssistMenu();
  ConnectWorkflow();
  OnLanguageChanged();
  BuildDiskList();
  StartDeviceMonitor();
  ShowStartLayout();
  UpdateSelectionSummary();
}

CMainWnd::~CMainWnd() = default;

void CMainWnd::BindControls() {
  tabPage_ = controls_.Need<QStackedWidget>(QStringLiteral("TabPage"));
  btnAssist_ = controls_.Need<QPushButton>(QStringLiteral("BtnAssist"));
  minBtn_ = controls_.Need<QPushButton>(QStringLiteral("minbtn"));
  maxBtn_ = controls_.Need<QPushButton>(QStringLiteral("maxbtn"));
  restoreBtn_ = controls_.Need<QPushButton>(QStringLiteral("restorebtn"));
  closeBtn_ = controls_.Need<QPushButton>(QStringLiteral("closebtn"));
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
  connect(minBtn_, &QAbstractButton::clicked, this, &QWidget::showMinimized);
  connect(maxBtn_, &QAbstractButton::clicked, this, &QWidget::showMaximized);
  connect(restoreBtn_, &QAbstractButton::clicked, this, &QWidget::showNormal);
  connect(closeBtn_, &QAbstractButton::clicked, this, &QWidget::close);
  UpdateMaximiseButtons();
}

void CMainWnd::BindPageControls() {
  btnStart_ = controls_.Need<QPushButton>(QStringLiteral("BtnStart"));
  chkRecoverAll_ = controls_.Need<QCheckBox>(QStringLiteral("ChkRecoverAll"));
  checkAll_ = controls_.Need<QCheckBox>(QStringLiteral("CheckAll"));
  for (const CategoryNames& names : kCategories) {
    categories_.emplace_back(controls_.Need<QCheckBox>(QString::fromLatin1(names.box)),
                             controls_.Need<QGroupBox>(QString::fromLatin1(names.group)));
  }
  otherOption_ = controls_.Need<QCheckBox>(QStringLiteral("OptOtherFileItem"));
  diskList_ = controls_.Need<CDiskListUI>(QStringLiteral("DiskList"));
  lblMediaList_ = controls_.Need<QLabel>(QStringLiteral("LblMediaList"));
  partitionListBar_ = controls_.Need<QWidget>(QStringLiteral("PartitionListBar"));
  for (int n = 1; n <= 10; ++n) controls_.Need<QLabel>(QStringLiteral("Label%1").arg(n));
  btnLoadImage_ = findChild<QAbstractButton*>(QStringLiteral("BtnLoadImage"));
  btnCreateImage_ = findChild<QAbstractButton*>(QStringLiteral("BtnCreateImage"));
  typeTree_ = controls_.Need<CFileTreeUI>(QStringLiteral("TypeTree"));
  fileList_ = controls_.Need<QTreeWidget>(QStringLiteral("FileList"));
  chkAllListSel_ = controls_.Need<QCheckBox>(QStringLiteral("ChkAllListSel"));
  filePages_ = controls_.Need<CPaginationUI>(QStringLiteral("FilePages"));
  previewEdit_ = controls_.Need<QTextEdit>(QStringLiteral("PreviewEdit"));
  // Room for a whole date and time; names and paths take what is left.
  const int widths[] = {150, 76, 140, 140, 120};
  for (int column = 0; column < static_cast<int>(std::size(widths)); ++column) {
    fileList_->setColumnWidth(column, widths[column]);
  }
  diskList_->setColumnWidth(0, 240);
}

void CMainWnd::ConnectWorkflow() {
  for (auto& [box, group] : categories_) {
    QCheckBox* category = box;
    connect(category, &QCheckBox::toggled, this,
            [this, category](bool checked) { OnCategoryToggled(category, checked); });
  }
  connect(chkRecoverAll_, &QCheckBox::clicked, this, &CMainWnd::OnRecoverAllClicked);
  connect(checkAll_, &QCheckBox::clicked, this, [this](bool checked) {
    for (auto& [box, group] : categories_) SetOptionsOf(group, checked);
  });
  connect(btnStart_, &QAbstractButton::clicked, this, [this] { OnModeButton(1, 0); });
  // Deep flag -1: the image-creation mode keeps the scan depth chosen before.
  const struct {
    const char* name;
    int deep;
    int mode;
  } modes[] = {{"BtnDeletedRecovery", 0, 0},
               {"BtnFormattedRecovery", 1, 0},
               {"BtnDeepRecovery", 1, 0},
               {"BtnCreateImageMode", -1, 1}};
  for (const auto& m : modes) {
    if (auto* button = findChild<QAbstractButton*>(QString::fromLatin1(m.name))) {
      const int deep = m.deep;
      const int mode = m.mode;
      connect(button, &QAbstractButton::clicked, this, [this, deep, mode] { OnModeButton(deep, mode); });
    }
  }
  connect(tabScan_, &QAbstractButton::clicked, this, [this] { ShowMediaPage(); });
  connect(tabRecover_, &QAbstractButton::clicked, this, [this] { ShowResultsPage(); });
  connect(btnPrev_, &QAbstractButton::clicked, this, &CMainWnd::OnPrev);
  connect(btnNext_, &QAbstractButton::clicked, this, &CMainWnd::OnNext);
  connect(btnScan_, &QAbstractButton::clicked, this, &CMainWnd::OnScan);
  connect(toolBtn_, &QAbstractButton::clicked, this, &CMainWnd::OnScan);
  connect(btnRecover_, &QAbstractButton::clicked, this, &CMainWnd::OnRecover);
  if (btnLoadImage_ != nullptr)
    connect(btnLoadImage_, &QAbstractButton::clicked, this, &CMainWnd::OnLoadImage);
  if (btnCreateImage_ != nullptr) {
    connect(btnCreateImage_, &QAbstractButton::clicked, this, &CMainWnd::OnCreateImage);
  }
  connect(diskList_, &QTreeWidget::itemSelectionChanged, this, &CMainWnd::OnDiskRowSelected);
  connect(typeTree_, &QTreeWidget::itemSelectionChanged, this, &CMainWnd::OnTypeNodeSelected);
  connect(typeTree_, &CFileTreeUI::CheckBoxSelectChanged, this, &CMainWnd::OnTypeNodeChecked);
  connect(fileList_, &QTreeWidget::itemChanged, this, &CMainWnd::OnListItemChanged);
  connect(fileList_, &QTreeWidget::itemSelectionChanged, this, &CMainWnd::OnFileRowSelected);
  connect(fileList_, &QTreeWidget::itemDoubleClicked, this, &CMainWnd::OnFileRowActivated);
  connect(chkAllListSel_, &QCheckBox::clicked, this, &CMainWnd::OnAllListRowsClicked);
  connect(fileList_->header(), &QHeaderView::sectionClicked, this, &CMainWnd::OnHeaderClicked);
  connect(filePages_, &CPaginationUI::UpdatePage, this, &CMainWnd::ShowListPage);
  btnRecover_->hide();
  btnRecover_->setEnabled(false);
  tabRecover_->setEnabled(false);
}

void CMainWnd::BuildAssistMenu() {
  QStringList problems;
  QWidget* loaded = LoadSkinLayout(QStringLiteral("menu_assist.xml"), this, &problems);
  problems_ << problems;
  assistMenu_ = qobject_cast<QMenu*>(loaded);
  if (assistMenu_ == nullptr) {
    delete loaded;
    problems_ << QStringLiteral("menu_assist.xml: not a menu");
    assistMenu_ = new QMenu(this);
  }
  languageMenu_ = assistMenu_->findChild<QMenu*>(QStringLiteral("item_language"));
  if (languageMenu_ == nullptr) {
    problems_ << QStringLiteral("menu_assist.xml: no item_language menu");
    languageMenu_ = assistMenu_->addMenu(QString());
  }
  for (const char* name : kWebPageItems) {
    if (QAction* item = assistMenu_->findChild<QAction*>(QString::fromLatin1(name))) {
      connect(item, &QAction::triggered, this, [name] { QDesktopServices::openUrl(QUrl(WebPageOf(name))); });
    }
  }
  if (QAction* exit = assistMenu_->findChild<QAction*>(QStringLiteral("item_exit"))) {
    connect(exit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  }
  connect(btnAssist_, &QAbstractButton::clicked, this, [this] {
    assistMenu_->popup(btnAssist_->mapToGlobal(
        QPoint(btnAssist_->width() - assistMenu_->sizeHint().width(), btnAssist_->height())));
  });
}

void CMainWnd::FillLanguageMenu() {
  languageMenu_->clear();
  const std::string& current = UiLanguage().CurrentLanguage();
  for (const LanguageEntry& language : UiLanguage().Languages()) {
    QAction* item = languageMenu_->addAction(QString::fromStdString(language.displayText));
    item->setObjectName(QString::fromStdString(language.name));
    item->setCheckable(true);
    item->setChecked(language.name == current);
    const QString name = QString::fromStdString(language.name);
    connect(item, &QAction::triggered, this, [this, name] { ChooseLanguage(name); });
  }
}

void CMainWnd::ChooseLanguage(const QString& name) {
  UiLanguage().SetLanguage(name.toStdString());
  // Texts are re-read once the menu has closed.
  QCoreApplication::postEvent(this, new QEvent(kLanguageChangedEvent));
}

void CMainWnd::customEvent(QEvent* event) {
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
      item->setEnabled(!WebPageOf(name).isEmpty());
    }
  }
  SetGroupCaptions();
  RefreshPageTexts();
  UpdateSelectionSummary();
  RecaptionDiskRows();
  OnDiskRowSelected();  // rebuilds the labels in the new language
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
      txt1_->setText(QStringLiteral("%1 <span style='color:#316D1E; font-weight:bold'>%2</span> %3")
                         .arg(MessageText("MSG0801").toHtmlEscaped())
                         .arg(session_.results.size())
                         .arg(MessageText("MSG0802").toHtmlEscaped()));
      txt2_->clear();
      break;
    default: break;
  }
  lblMediaList_->setText(MessageText("MSG0503"));
  if (btnLoadImage_ != nullptr) btnLoadImage_->setText(MessageText("MSG0212"));
  if (btnCreateImage_ != nullptr) btnCreateImage_->setText(MessageText("MSG0213"));
}

void CMainWnd::OnCategoryToggled(QCheckBox* box, bool checked) {
  for (auto& [category, group] : categories_) {
    if (category == box) SetOptionsOf(group, checked);
  }
  bool all = true;
  for (auto& [category, group] : categories_) all = all && category->isChecked();
  chkRecoverAll_->setChecked(all);
  UpdateStartButton();
}

void CMainWnd::OnRecoverAllClicked(bool checked) {
  for (auto& [category, group] : categories_) {
    category->setChecked(checked);
    SetOptionsOf(group, checked);  // also when the box already had that state
  }
  UpdateStartButton();
}

void CMainWnd::UpdateStartButton() {
  bool any = false;
  for (auto& [category, group] : categories_) any = any || category->isChecked();
  btnStart_->setEnabled(any);
}

std::vector<std::string> CMainWnd::ChosenExtensions() const {
  std::vector<std::string> chosen;
  for (const auto& [category, group] : categories_) {
    for (QCheckBox* option : group->findChildren<QCheckBox*>()) {
      if (!option->isChecked()) continue;
      for (const QString& ext : option->property("userdata").toString().split(u'|', Qt::SkipEmptyParts)) {
        chosen.push_back(ext.toStdString());
      }
    }
  }
  return chosen;
}

void CMainWnd::OnModeButton(int deep, int mode) {
  if (deep >= 0) deep_ = deep;
  mode_ = mode;
  ShowImageRows(mode_ == 0);
  SelectDefaultRow();
  ShowMediaPage();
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
  toolBtn_->setIcon(QIcon(SkinPackage::Embedded().Pixmap(
      mode_ == 0 ? QStringLiteral("btn_scan.png") : QStringLiteral("btn_create_image.png"))));
  ShowFooterFor(kPageMedia);
  RefreshPageTexts();
}

void CMainWnd::ShowResultsPage() {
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
  const bool results = page == kPageResults;
  btnNext_->setVisible(!results);
  toolBtn_->setVisible(!results);
  btnScan_->setVisible(!results);
  btnRecover_->setVisible(results);
  selectedFileInfo_->setVisible(results);
}

void CMainWnd::ShowStartLayout() {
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
    case kPageResults:
      if (!scanStartedFromFileTypes_) ShowMediaPage();
      break;
    default: break;
  }
}

void CMainWnd::OnNext() {
  switch (CurrentPage()) {
    case kPageMedia:
      if (diskList_->selectedItems().isEmpty()) {
        CMessageBox::Show(CMessageBox::kInformation, this, MessageText("MSG0505"));
        return;
      }
      ShowPage(kPageFileTypes);
      ShowFooterFor(kPageFileTypes);
      RefreshPageTexts();
      break;
    case kPageFileTypes: ShowResultsPage(); break;
    default: break;
  }
}

void CMainWnd::ShowPage(int index) {
  if (index >= 0 && index < tabPage_->count()) tabPage_->setCurrentIndex(index);
}

int CMainWnd::CurrentPage() const { return tabPage_->currentIndex(); }

void CMainWnd::UpdateMaximiseButtons() {
  maxBtn_->setVisible(!isMaximized());
  restoreBtn_->setVisible(isMaximized());
}

void CMainWnd::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) UpdateMaximiseButtons();
}

void CMainWnd::mousePressEvent(QMouseEvent* event) {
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

}  // namespace kestrova::ui
