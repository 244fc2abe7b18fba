#pragma once
// The preview window: the chosen file shown large, stepping through the
// pictures of the list it was opened from, and recovering the shown file.
#include <vector>

#include "ui/windows/CPopUpWnd.h"
#include "ui/workflow/RecoverySession.h"

namespace kestrova::ui {

class CPreviewWnd : public CPopUpWnd {
  Q_OBJECT
 public:
  CPreviewWnd(QWidget* owner, RecoverySession& session, std::vector<FoundItemRecord> list,
              const FoundItemRecord& current);
  ~CPreviewWnd() override;
};

}  // namespace kestrova::ui
