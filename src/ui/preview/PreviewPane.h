#pragma once
// Shows a found file in a preview pane: a folder gets a note, anything else is
// extracted through the preparation window and shown by its kind (picture,
// document text, archive listing, media player, data as text).
#include "core/FoundItemRecord.h"
#include "ui/workflow/RecoverySession.h"

class QTextEdit;
class QWidget;

namespace kestrova::ui {

void PreviewInPane(QWidget* owner, QTextEdit* pane, RecoverySession& session, const FoundItemRecord& record);

}  // namespace kestrova::ui
