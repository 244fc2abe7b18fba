#include "ui/windows/CMainWnd.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ui/skin/LanguageTexts.h"
#include "ui/skin/SkinLoader.h"
#include "ui/skin/SkinPackage.h"
#include "ui/windows/WindowDrag.h"

namespace kestrova::ui {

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
  BuildAssistMenu();
  OnLanguageChanged();
  ShowStartLayout();
}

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
  connect(minBtn_, &QAbstractButton::clicked, this, &QWidget::showMinimized);
  connect(maxBtn_, &QAbstractButton::clicked, this, &QWidget::showMaximized);
  connect(restoreBtn_, &QAbstractButton::clicked, this, &QWidget::showNormal);
  connect(closeBtn_, &QAbstractButton::clicked, this, &QWidget::close);
  UpdateMaximiseButtons();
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
  // Texts are re-read once the menu has closed, as a posted message would.
  QMetaObject::invokeMethod(this, &CMainWnd::OnLanguageChanged, Qt::QueuedConnection);
}

void CMainWnd::OnLanguageChanged() {
  ApplyLanguageSection(form_, "MainWnd");
  ApplyLanguageSection(assistMenu_, "MenuWnd");
  productName_->setText(MessageText("MSG1209"));
  FillLanguageMenu();
}

void CMainWnd::ShowStartLayout() {
  ShowPage(0);
  subBar1_->show();
  subBar2_->hide();
  toolBar2_->hide();
  toolBar3_->hide();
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
