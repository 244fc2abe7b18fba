/*
 * Clears the pane, then shows either a note for a folder or, once the preparation window has
 * filled a state, the extracted file by its kind.
 */
#include "ui/preview/PreviewPane.h"

#include <QTextEdit>

#include "ui/preview/PreviewDisplay.h"
#include "ui/skin/LanguageTexts.h"
#include "ui/windows/CPopUpWnd.h"

namespace kestrova::ui {

void PreviewInPane(QWidget* owner, QTextEdit* pane, RecoverySession& session, const FoundItemRecord& record) {
  pane->clear();
  if (record.isFolder) {
    pane->setPlainText(MessageText("MSG0904"));
    return;
  }
  PreviewState state;
  // On cancel, the cleared pane stays empty.
  if (PreparePreview(owner, record, session.EngineOf(record), state) != CPopUpWnd::kResultOk) return;
  ShowPreparedPreview(owner, pane, state, MessageText("MSG0905"));
}

}  // namespace kestrova::ui
