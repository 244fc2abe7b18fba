#pragma once
// Asks where recovered files go, as both the main window and the preview
// window do: a folder without its trailing separator, confirmed when it lies
// on a medium that was scanned (writing there could overwrite what is being
// recovered).
class QWidget;

namespace kestrova::ui {

class RecoverySession;

// True with session.outputFolder set when the user chose (and, for a
// scanned medium, confirmed) a folder; false when they cancelled.
bool ChooseRecoverFolder(QWidget* owner, RecoverySession& session);

}  // namespace kestrova::ui
