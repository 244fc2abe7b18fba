/*
 * Provides the file dialogs as replaceable functions. SystemDialogs fills a UserDialogs with
 * lambdas over QFileDialog, Current holds one process-wide instance created on first use, and
 * Dialogs hands that instance out read-only. SetDialogsForTesting installs the given functions,
 * falling back to the system ones for any left empty, and ResetDialogs restores all three.
 */
#include "ui/windows/UserDialogs.h"

#include <QFileDialog>

namespace kestrova::ui {

namespace {

// Disk images go by many names; anything else may be one too.
const QString kImageFilter = QStringLiteral(
    "Disk images (*.img *.IMG *.dd *.DD *.raw *.RAW *.bin *.BIN *.iso *.ISO *.001);;All files (*)");

UserDialogs SystemDialogs() {
  UserDialogs d;
  d.chooseFolder = [](QWidget* owner, const QString& title) {
    return QFileDialog::getExistingDirectory(owner, title, QString(), QFileDialog::ShowDirsOnly);
  };
  d.chooseImageToLoad = [](QWidget* owner) {
    QFileDialog dialog(owner, QString(), QString(), kImageFilter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(900, 560);  // room for the name, size, type and date columns
    // Cancelling, or accepting with no file chosen, yields an empty string.
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().front()
               : QString();
  };
  d.chooseImageDestination = [](QWidget* owner, const QString& suggestedName) {
    QFileDialog dialog(owner, QString(), suggestedName, QStringLiteral("Image Files (*.img)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets ".img" appended, and selectFile preselects the suggested
    // name.
    dialog.setDefaultSuffix(QStringLiteral("img"));
    dialog.selectFile(suggestedName);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().front()
               : QString();
  };
  return d;
}

UserDialogs& Current() {
  // As a function-local static, this is built once on first call, and that initialization is
  // thread-safe in C++11.
  static UserDialogs dialogs = SystemDialogs();
  return dialogs;
}

}  // namespace

const UserDialogs& Dialogs() { return Current(); }

void SetDialogsForTesting(UserDialogs dialogs) {
  // Built fresh each time, so any function left empty falls back to the system version rather than
  // to whatever was installed before.
  const UserDialogs system = SystemDialogs();
  Current().chooseFolder = dialogs.chooseFolder ? dialogs.chooseFolder : system.chooseFolder;
  Current().chooseImageToLoad =
      dialogs.chooseImageToLoad ? dialogs.chooseImageToLoad : system.chooseImageToLoad;
  Current().chooseImageDestination =
      dialogs.chooseImageDestination ? dialogs.chooseImageDestination : system.chooseImageDestination;
}

void ResetDialogs() { Current() = SystemDialogs(); }

}  // namespace kestrova::ui
