#pragma once
// Remembers a window's geometry and the sizes of its named splitters across
// runs, in a settings file beside the user's language choice.
#include <QString>

class QWidget;

namespace kestrova::ui {

// The file the layout is kept in.
QString WindowLayoutFile();

// Writes the geometry of `window` and the sizes of every named splitter in
// it under the window's object name.
void SaveWindowLayout(const QWidget& window);

// Gives `window` and its named splitters what SaveWindowLayout last wrote;
// leaves what has nothing saved (or unreadable) as it is.
void RestoreWindowLayout(QWidget& window);

}  // namespace kestrova::ui
