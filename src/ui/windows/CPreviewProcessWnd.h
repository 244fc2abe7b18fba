#pragma once
// The preview-preparation window: extracts one file through its engine into
// the preview temporary file (or into memory) and fills the preview state.
// Ends with 1, or 2 when the user cancelled.
#include "engines/IFileRecoveryParse.h"
#include "ui/preview/PreviewState.h"
#include "ui/windows/CPopUpWnd.h"

namespace kestrova::ui {

class CPreviewProcessWnd : public CPopUpWnd {
  Q_OBJECT
 public:
  CPreviewProcessWnd(QWidget* owner, const FoundItemRecord& record, IFileRecoveryParse* engine,
                     PreviewState& state);
  ~CPreviewProcessWnd() override;
};

}  // namespace kestrova::ui
