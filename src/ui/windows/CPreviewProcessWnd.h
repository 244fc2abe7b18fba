#pragma once
// The preview-preparation window: extracts one file through its engine into
// the preview temporary file (or into memory) and fills the preview state.
// Ends with 1, or 2 when the user cancelled. The document viewer for the
// file is made by the preview itself once this window has ended.
#include "engines/IFileRecoveryParse.h"
#include "ui/preview/PreviewState.h"
#include "ui/windows/CProgressWnd.h"

namespace kestrova::ui {

class CPreviewProcessWnd : public CProgressWnd {
  Q_OBJECT
 public:
  // Bytes handed back when the engine previews a file from memory.
  static constexpr uint32_t kMemoryPreviewBytes = 64 * 1024;

  CPreviewProcessWnd(QWidget* owner, const FoundItemRecord& record, IFileRecoveryParse* engine,
                     PreviewState& state);
  ~CPreviewProcessWnd() override;

 protected:
  bool OnClick(const QString& name) override;
  void RunWorker() override;

 private:
  static int32_t OnPreviewProgress(void* user, int32_t percent, int32_t result);
  void SetKind();

  FoundItemRecord record_;
  IFileRecoveryParse* engine_;
  PreviewState& state_;
};

}  // namespace kestrova::ui
