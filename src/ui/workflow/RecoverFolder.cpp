#include "ui/workflow/RecoverFolder.h"

#include "platform/BlockDevices.h"
#include "ui/skin/LanguageTexts.h"
#include "ui/windows/CMessageBox.h"
#include "ui/windows/UserDialogs.h"
#include "ui/workflow/RecoverySession.h"

namespace kestrova::ui {

namespace {

bool LiesOnScannedMedium(const std::string& folder, const RecoverySession& session) {
  for (const SourceEntry* entry : session.scanned) {
    if (entry == nullptr || entry->IsImage()) continue;
    const VolumeEntry& v = entry->volume;
    if (platform::PathLiesOnDiskRange(folder, v.diskNumber, v.firstSector, v.sectorCount)) return true;
  }
  return false;
}

}  // namespace

bool ChooseRecoverFolder(QWidget* owner, RecoverySession& session) {
  QString folder = Dialogs().chooseFolder(owner, QStringLiteral("Select location for recovery"));
  if (folder.isEmpty()) return false;
  if (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\'))) folder.chop(1);
  const std::string path = folder.toStdString();
  if (LiesOnScannedMedium(path, session) &&
      CMessageBox::Show(CMessageBox::kConfirm, owner, MessageText("MSG0805")) != CPopUpWnd::kResultOk) {
    return false;
  }
  session.outputFolder = path;
  return true;
}

}  // namespace kestrova::ui
