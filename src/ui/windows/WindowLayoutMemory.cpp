#include "ui/windows/WindowLayoutMemory.h"

#include <QSettings>
#include <QSplitter>
#include <QWidget>

#include "platform/Paths.h"

namespace kestrova::ui {

namespace {

QString GroupOf(const QWidget& window) {
  return window.objectName().isEmpty() ? QStringLiteral("Window") : window.objectName();
}

}  // namespace

QString WindowLayoutFile() {
  // The language choice lives in config.ini of this folder; that file is
  // written line by line by the app's own profile writer, so the layout keeps
  // a file of its own rather than have QSettings rewrite the other.
  return QString::fromStdString(platform::UserConfigDir() + "/kestrova/layout.ini");
}

void SaveWindowLayout(const QWidget& window) {
  QSettings settings(WindowLayoutFile(), QSettings::IniFormat);
  settings.beginGroup(GroupOf(window));
  settings.setValue(QStringLiteral("geometry"), window.saveGeometry());
  for (const QSplitter* splitter : window.findChildren<QSplitter*>()) {
    if (splitter->objectName().isEmpty()) continue;
    settings.setValue(splitter->objectName(), splitter->saveState());
  }
  settings.endGroup();
  settings.sync();
}

void RestoreWindowLayout(QWidget& window) {
  QSettings settings(WindowLayoutFile(), QSettings::IniFormat);
  settings.beginGroup(GroupOf(window));
  if (const QByteArray geometry = settings.value(QStringLiteral("geometry")).toByteArray();
      !geometry.isEmpty()) {
    window.restoreGeometry(geometry);
  }
  for (QSplitter* splitter : window.findChildren<QSplitter*>()) {
    if (splitter->objectName().isEmpty()) continue;
    const QByteArray state = settings.value(splitter->objectName()).toByteArray();
    if (!state.isEmpty()) splitter->restoreState(state);
  }
  settings.endGroup();
}

}  // namespace kestrova::ui
