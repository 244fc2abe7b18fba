#pragma once
// A skinned modal pop-up built from a layout of the skin package: message
// boxes, progress windows, the preview window. exec() returns the code the
// window ended with: 1 finished (OK), 2 cancelled or closed, 3 failed.
#include <QDialog>
#include <QStringList>
#include <string>

#include "ui/skin/ControlMap.h"

namespace kestrova::ui {

class CPopUpWnd : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kResultOk = 1;
  static constexpr int kResultCancel = 2;
  static constexpr int kResultFailed = 3;

  // Builds the window from `layout` ("xml/ScanProcessWnd.xml"), owned by
  // `owner`, with the fixed `size`, and applies the language section
  // `languageSection` (none when empty).
  CPopUpWnd(QWidget* owner, const QString& layout, std::string languageSection, QSize size);

  QWidget* Form() const { return form_; }
  // Names the window asked for that its layout lacks, and loader problems.
  QStringList Problems() const { return problems_ + controls_.Missing(); }

  // Applies the window's language section again.
  void ApplyTexts();

 protected:
  ControlMap& Controls() { return controls_; }
  // A click on a named control. The default: "closebtn" and "cancelbtn" end
  // the window with 2, "okbtn" with 1. Return true when handled.
  virtual bool OnClick(const QString& name);
  // Escape and the window manager's close ask like "closebtn" does.
  void reject() override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void Click(const QString& name);

  QWidget* form_ = nullptr;
  std::string section_;
  QStringList problems_;
  ControlMap controls_;
};

}  // namespace kestrova::ui
