#pragma once
// The preview window: the chosen file shown large, stepping through the
// pictures of the list it was opened from, and recovering the shown file.
#include <vector>

#include "ui/preview/PreviewState.h"
#include "ui/windows/CPopUpWnd.h"
#include "ui/workflow/RecoverySession.h"

class QTextEdit;

namespace kestrova::ui {

class CPreviewWnd : public CPopUpWnd {
  Q_OBJECT
 public:
  CPreviewWnd(QWidget* owner, RecoverySession& session, std::vector<FoundItemRecord> list,
              const FoundItemRecord& current);
  ~CPreviewWnd() override;

  const FoundItemRecord& Current() const { return current_; }
  // Previews the current record again (the window does so when first shown).
  void ShowCurrent();
  // Steps to the next (+1) or previous (-1) picture of the list, wrapping
  // around; nothing changes when the list holds no other picture.
  void Step(int direction);

 protected:
  bool OnClick(const QString& name) override;
  void showEvent(QShowEvent* event) override;

 private:
  void RecoverCurrent();

  RecoverySession& session_;
  std::vector<FoundItemRecord> list_;
  FoundItemRecord current_;
  PreviewState state_;
  QTextEdit* edit_;
  QWidget* prevBar_;
  QWidget* nextBar_;
  bool shown_ = false;
};

// The index of the next picture in `list` from `current` in `direction`,
// wrapping around and stopping before `current` again; -1 when none.
int NextPictureIndex(const std::vector<FoundItemRecord>& list, const FoundItemRecord& current, int direction);

}  // namespace kestrova::ui
