#pragma once
// The application's main window, built from "xml/skin.xml" and its four
// pages. This is the frame the recovery workflow is built into: the skinned
// caption with its buttons, the page stack, the assistance menu with the
// language choice, and the window texts of the current language.
#include <QWidget>

#include "ui/skin/ControlMap.h"

class QPushButton;
class QLabel;
class QMenu;
class QStackedWidget;

namespace kestrova::ui {

class CMainWnd : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 500;

  CMainWnd();

  // Shows page 0 (categories), 1 (media), 2 (file types) or 3 (results).
  void ShowPage(int index);
  int CurrentPage() const;
  QMenu* AssistMenu() const { return assistMenu_; }
  QStringList Problems() const { return problems_ + controls_.Missing(); }

  // Re-reads every text of the window from the current language.
  void OnLanguageChanged();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BindControls();
  void BuildAssistMenu();
  void FillLanguageMenu();
  void ChooseLanguage(const QString& name);
  void ShowStartLayout();
  void UpdateMaximiseButtons();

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
};

}  // namespace kestrova::ui
