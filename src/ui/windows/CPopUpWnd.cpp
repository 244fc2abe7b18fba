/*
 * Base of the skinned modal pop-ups: the constructor loads a layout into a frameless dialog, sends
 * every button's click through one dispatch by object name, and applies the language texts.
 * Clicks, Escape and outside close requests all pass through Click, where a subclass's OnClick can
 * act first before the default ends the window with 1 or 2.
 */
#include "ui/windows/CPopUpWnd.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/skin/LanguageTexts.h"
#include "ui/skin/SkinLoader.h"
#include "ui/windows/WindowDrag.h"

namespace kestrova::ui {

CPopUpWnd::CPopUpWnd(QWidget* owner, const QString& layout, std::string languageSection, QSize size)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint),
      section_(std::move(languageSection)),
      controls_(this) {
  setModal(true);
  setAttribute(Qt::WA_StyledBackground);
  setProperty("role", "popup");
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(1, 1, 1, 1);  // leaves the frame's border visible
  fill->setSpacing(0);
  // Loader problems go into problems_, which Problems reports together with the missing controls.
  form_ = LoadSkinLayout(layout, this, &problems_);
  if (form_ == nullptr) form_ = new QWidget(this);  // an empty window rather than none
  fill->addWidget(form_);
  setObjectName(form_->objectName());
  setFixedSize(size);
  // Only buttons present in the loaded form are connected; each click passes the button's object
  // name as it is at click time.
  for (QAbstractButton* button : form_->findChildren<QAbstractButton*>()) {
    connect(button, &QAbstractButton::clicked, this, [this, button] { Click(button->objectName()); });
  }
  ApplyTexts();
}

void CPopUpWnd::ApplyTexts() {
  if (!section_.empty()) ApplyLanguageSection(form_, section_);
}

void CPopUpWnd::Click(const QString& name) {
  if (OnClick(name)) return;
  if (name == QLatin1String("closebtn") || name == QLatin1String("cancelbtn")) {
    // done sets a non-zero result, so the close that follows passes closeEvent's check.
    done(kResultCancel);
  } else if (name == QLatin1String("okbtn")) {
    done(kResultOk);
  }
}

bool CPopUpWnd::OnClick(const QString&) { return false; }

void CPopUpWnd::reject() { Click(QStringLiteral("closebtn")); }

void CPopUpWnd::closeEvent(QCloseEvent* event) {
  // Only the window's own end (done) closes it; a close request from outside
  // is a click on "closebtn", which a progress window may turn down.
  if (isVisible() && result() == 0) {
    event->ignore();
    Click(QStringLiteral("closebtn"));
    return;
  }
  QDialog::closeEvent(event);
}

void CPopUpWnd::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  QRect area;
  // The box is centred on the owner's window when that is visible, otherwise on the primary
  // screen; with neither it is not moved.
  if (QWidget* owner = parentWidget(); owner != nullptr && owner->isVisible()) {
    area = owner->window()->frameGeometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  if (area.isValid()) move(area.center() - rect().center());
}

void CPopUpWnd::mousePressEvent(QMouseEvent* event) {
  // A press that StartWindowDrag does not take goes to QDialog as usual.
  if (!StartWindowDrag(this, event)) QDialog::mousePressEvent(event);
}

}  // namespace kestrova::ui
