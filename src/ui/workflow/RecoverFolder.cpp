/*
 * Asks for a recovery folder through a chain of checks, each of which can end it with false: the
 * dialog, a confirmation when the folder lies on a scanned medium, a test that files can be
 * created there, and a free-space check. Only when all of them pass is session.outputFolder set,
 * so a false return leaves the folder chosen before in place.
 */
#include "ui/workflow/RecoverFolder.h"

#include "core/Format.h"
#include "platform/BlockDevices.h"
#include "platform/FolderAccess.h"
#include "platform/ImageFiles.h"
#include "ui/skin/LanguageTexts.h"
#include "ui/windows/CMessageBox.h"
#include "ui/windows/UserDialogs.h"
#include "ui/workflow/LocaleText.h"
#include "ui/workflow/MessageFormat.h"
#include "ui/workflow/RecoverySession.h"

namespace kestrova::ui {

namespace {

bool LiesOnScannedMedium(const std::string& folder, const RecoverySession& session) {
  for (const SourceEntry* entry : session.scanned) {
    // Image entries are skipped: only the disk range of each scanned system volume is checked.
    if (entry == nullptr || entry->IsImage()) continue;
    const VolumeEntry& v = entry->volume;
    if (platform::PathLiesOnDiskRange(folder, v.diskNumber, v.firstSector, v.sectorCount)) return true;
  }
  return false;
}

}  // namespace

bool ChooseRecoverFolder(QWidget* owner, RecoverySession& session, uint64_t bytesNeeded) {
  QString folder = Dialogs().chooseFolder(owner, QStringLiteral("Select location for recovery"));
  if (folder.isEmpty()) return false;
  // Drops one trailing separator but keeps a lone "/" whole, since the size must be above 1.
  if (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\'))) folder.chop(1);
  const std::string path = folder.toStdString();
  // Saving onto the scanned medium is the dangerous answer: it is not the
  // default, and the box warns.
  if (LiesOnScannedMedium(path, session) &&
      CMessageBox::Show(CMessageBox::kConfirm, owner, MessageText("MSG0805"),
                        {MessageText("MSG0826"), MessageText("MSG0827"), true}) != CPopUpWnd::kResultOk) {
    return false;
  }
  // Found out before the first file, not as a list of failures after the last.
  if (!platform::CanCreateFilesIn(path)) {
    CMessageBox::Show(CMessageBox::kWarning, owner, MessageText("MSG1117"));
    return false;
  }
  // When the volume cannot be queried or its free space is unknown, the folder is accepted; only a
  // known shortfall is refused.
  if (platform::PathVolume volume; platform::QueryPathVolume(path, volume) == kSuccess && volume.freeKnown &&
                                   volume.freeBytes < bytesNeeded) {
    CMessageBox::Show(
        CMessageBox::kWarning, owner,
        QString::fromStdString(FillIn(MessageText("MSG1118").toStdString(),
                                      {SizeText(static_cast<int64_t>(volume.freeBytes)).toStdString(),
                                       SizeText(static_cast<int64_t>(bytesNeeded)).toStdString()})));
    return false;
  }
  session.outputFolder = path;
  return true;
}

}  // namespace kestrova::ui
