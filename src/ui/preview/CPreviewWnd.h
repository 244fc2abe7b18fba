#pragma once
// The preview window: the chosen file shown large, stepping through the
// pictures of the list it was opened from, and recovering the shown file.
#include <vector>

#include "ui/preview/PreviewState.h"
#include "ui/windows/CPopUpWnd.h"
#include "ui/workflow/RecoverySession.h"

class QLabel;
class QPushButton;
class QSize;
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
  // Steps to the next (+1) or previous (-1) picture of the list; nothing
  // changes past the first or the last one.
  void Step(int direction);

 protected:
  bool OnClick(const QString& name) override;
  void showEvent(QShowEvent* event) override;

 private:
  void RecoverCurrent();
  void ShowTitle(const QSize& pictureSize);

  RecoverySession& session_;
  std::vector<FoundItemRecord> list_;
  FoundItemRecord current_;
  PreviewState state_;
  QTextEdit* edit_;
  QWidget* prevBar_;
  QWidget* nextBar_;
  QPushButton* prevBtn_ = nullptr;
  QPushButton* nextBtn_ = nullptr;
  QLabel* title_ = nullptr;
  bool shown_ = false;
};

// The index of the next picture in `list` from `current` in `direction`;
// -1 past the first or the last picture.
int NextPictureIndex(const std::vector<FoundItemRecord>& list, const FoundItemRecord& current, int direction);

}  // namespace kestrova::ui
