#pragma once
// Skinned windows draw their own caption; a press on the window that no
// control took (a label, a bar, the background) moves the window.
class QMouseEvent;
class QWidget;

namespace kestrova::ui {

// True when the window manager took over the move.
bool StartWindowDrag(QWidget* window, QMouseEvent* event);

}  // namespace kestrova::ui
