/*
 * Forwards hover changes of the button as signals. The base class handles each event first, and
 * the signal goes out only while the button is enabled.
 */
#include "ui/controls/CButtonExUI.h"

#include <QEnterEvent>

namespace kestrova::ui {

CButtonExUI::CButtonExUI(QWidget* parent) : QPushButton(parent) {}

void CButtonExUI::enterEvent(QEnterEvent* event) {
  QPushButton::enterEvent(event);
  if (isEnabled()) emit OnHot(event->globalPosition().toPoint());
}

void CButtonExUI::leaveEvent(QEvent* event) {
  QPushButton::leaveEvent(event);
  if (isEnabled()) emit OffHot();
}

}  // namespace kestrova::ui
