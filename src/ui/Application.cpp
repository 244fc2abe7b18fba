/*
 * Runs the desktop app from start to exit. The look is applied first, then SingleInstance decides
 * whether this process is the first; a later start asks the first one to raise its window and
 * exits with 0. The first instance hooks termination signals to quit the event loop, shows the
 * main window and runs the loop, then releases the skin, ends child processes and deletes the
 * preview file.
 */
#include "ui/Application.h"

#include <unistd.h>

#include <QApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <filesystem>

#include "app/WorkingFolder.h"
#include "platform/ChildProcesses.h"
#include "platform/TerminationSignals.h"
#include "ui/SingleInstance.h"
#include "ui/skin/SkinPackage.h"
#include "ui/windows/CMainWnd.h"
#include "ui/windows/CMessageBox.h"

namespace kestrova::ui {

namespace {

// SIGTERM and friends leave the event loop, so the shutdown below still runs.
void QuitOnTerminationSignals(QApplication& app) {
  const int fd = platform::TerminationSignalFd();
  // A negative descriptor means no signal channel, and the app then runs without this hook.
  if (fd < 0) return;
  auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [fd] {
    char drain[16];
    // Drains the pending bytes so the notifier does not fire again for the same signals; quitting
    // makes exec return, so Shutdown still runs.
    while (::read(fd, drain, sizeof drain) > 0) {
    }
    QCoreApplication::quit();
  });
}

void CentreOnScreen(QWidget& window) {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // Uses the window's size before it is shown; with no primary screen the position is left as it
    // is.
    window.move(screen->availableGeometry().center() - window.rect().center());
  }
}

void BringToFront(QWidget& window) {
  // showNormal also restores a minimized window before it is raised and activated.
  window.showNormal();
  window.raise();
  window.activateWindow();
  qInfo().noquote() << "Kestrova: a second start asked for this window; it is shown.";
}

void Shutdown() {
  SkinPackage::Embedded().Release();
  platform::ChildProcesses::Instance().TerminateAll();
  std::error_code ignored;
  // The error_code overload does not throw, and a missing file is not treated as an error.
  std::filesystem::remove(WorkingFolder() + "tmp.avi", ignored);
}

}  // namespace

void ApplySkinStyle(QApplication& app) {
  app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSizeF(9.0);
  font.setHintingPreference(QFont::PreferNoHinting);
  app.setFont(font);
  app.setStyleSheet(SkinPackage::Embedded().StyleSheet());
}

int RunApplication(QApplication& app) {
  app.setApplicationName(QStringLiteral("Kestrova"));
  app.setQuitOnLastWindowClosed(true);
  // The look is set before the instance check, so the message box a second start may show is
  // already styled.
  ApplySkinStyle(app);

  SingleInstance instance;
  switch (instance.Start()) {
    case SingleInstance::Outcome::kRaisedRunning: return 0;
    case SingleInstance::Outcome::kRunningNoAnswer:
      CMessageBox::Show(CMessageBox::kInformation, nullptr, QStringLiteral("Kestrova is running."));
      return 0;
    case SingleInstance::Outcome::kPrimary: break;
  }
  QuitOnTerminationSignals(app);
  {
    CMainWnd window;
    for (const QString& problem : window.Problems()) qCritical().noquote() << "Main window:" << problem;
    QObject::connect(&instance, &SingleInstance::RaiseRequested, &window,
                     [&window] { BringToFront(window); });
    CentreOnScreen(window);
    window.show();
    window.activateWindow();
    window.setFocus();
    app.exec();
  }
  Shutdown();
  return 0;
}

}  // namespace kestrova::ui
