#pragma once
// The recover window: copies the checked files (or one given file) into
// category folders under the session's output folder, one status row per
// file in its detail list.
#include <optional>

#include "ui/windows/CPopUpWnd.h"
#include "ui/workflow/RecoverySession.h"

namespace kestrova::ui {

class CRecoverProcessWnd : public CPopUpWnd {
  Q_OBJECT
 public:
  // Batch mode: every checked file of `session`. Single mode: `single` only.
  CRecoverProcessWnd(QWidget* owner, RecoverySession& session, std::optional<FoundItemRecord> single = {});
  ~CRecoverProcessWnd() override;
};

}  // namespace kestrova::ui
