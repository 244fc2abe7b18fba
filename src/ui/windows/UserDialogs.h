#pragma once
// The system dialogs the workflow asks the user with: a folder for recovered
// files, an image file to load, a place for a new image. Tests replace them
// with answers of their own, since a native dialog cannot be driven offscreen.
#include <QString>
#include <functional>

class QWidget;

namespace kestrova::ui {

struct UserDialogs {
  // A folder (empty when cancelled); `title` is the dialog's caption.
  std::function<QString(QWidget* owner, const QString& title)> chooseFolder;
  // An existing image file to load (empty when cancelled).
  std::function<QString(QWidget* owner)> chooseImageToLoad;
  // Where to write a new image; `suggestedName` is offered (empty when cancelled).
  std::function<QString(QWidget* owner, const QString& suggestedName)> chooseImageDestination;
};

// The dialogs in use: the system's unless a test set others.
const UserDialogs& Dialogs();
// Replaces the dialogs (tests); an empty function keeps the system's one.
void SetDialogsForTesting(UserDialogs dialogs);
void ResetDialogs();

}  // namespace kestrova::ui
