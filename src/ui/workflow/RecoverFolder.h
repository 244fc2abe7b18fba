#pragma once
// Asks where recovered files go, as both the main window and the preview
// window do: a folder without its trailing separator that can be written to
// and has room for the files, confirmed when it lies on a medium that was
// scanned (writing there could overwrite what is being recovered).
#include <cstdint>

class QWidget;

namespace kestrova::ui {

class RecoverySession;

// True with session.outputFolder set when the user chose (and, for a
// scanned medium, confirmed) a folder; false when they cancelled or the
// folder cannot take `bytesNeeded` (the user was told why).
bool ChooseRecoverFolder(QWidget* owner, RecoverySession& session, uint64_t bytesNeeded);

}  // namespace kestrova::ui
