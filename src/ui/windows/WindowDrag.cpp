/*
 * Starts the window manager's own move of the window on a left press, unless the window is
 * maximized; false when no move began.
 */
#include "ui/windows/WindowDrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace kestrova::ui {

bool StartWindowDrag(QWidget* window, QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || window->isMaximized()) return false;
  QWindow* handle = window->windowHandle();
  return handle != nullptr && handle->startSystemMove();
}

}  // namespace kestrova::ui
