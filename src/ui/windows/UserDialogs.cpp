#include "ui/windows/UserDialogs.h"

#include <QFileDialog>

namespace kestrova::ui {

namespace {

const QString kImageFilter = QStringLiteral("Image Files (*.img);;All Files(*.*)");

UserDialogs SystemDialogs() {
  UserDialogs d;
  d.chooseFolder = [](QWidget* owner, const QString& title) {
    return QFileDialog::getExistingDirectory(owner, title, QString(), QFileDialog::ShowDirsOnly);
  };
  d.chooseImageToLoad = [](QWidget* owner) {
    return QFileDialog::getOpenFileName(owner, QString(), QString(), kImageFilter);
  };
  d.chooseImageDestination = [](QWidget* owner, const QString& suggestedName) {
    QFileDialog dialog(owner, QString(), suggestedName, QStringLiteral("Image Files (*.img)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("img"));
    dialog.selectFile(suggestedName);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().front()
               : QString();
  };
  return d;
}

UserDialogs& Current() {
  static UserDialogs dialogs = SystemDialogs();
  return dialogs;
}

}  // namespace

const UserDialogs& Dialogs() { return Current(); }

void SetDialogsForTesting(UserDialogs dialogs) {
  const UserDialogs system = SystemDialogs();
  Current().chooseFolder = dialogs.chooseFolder ? dialogs.chooseFolder : system.chooseFolder;
  Current().chooseImageToLoad =
      dialogs.chooseImageToLoad ? dialogs.chooseImageToLoad : system.chooseImageToLoad;
  Current().chooseImageDestination =
      dialogs.chooseImageDestination ? dialogs.chooseImageDestination : system.chooseImageDestination;
}

void ResetDialogs() { Current() = SystemDialogs(); }

}  // namespace kestrova::ui
