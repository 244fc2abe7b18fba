#pragma once
// The scan window: scans the chosen media one after another on a worker
// thread, shows the engines' progress, and on its end posts the scan-finished
// event to its owner so the search step collects what was found (also after
// a cancel). Ends with 1, or 3 when no engine could be made for a medium.
#include <vector>

#include "ui/windows/CPopUpWnd.h"
#include "ui/workflow/SourceEntry.h"

namespace kestrova::ui {

class CScanProcessWnd : public CPopUpWnd {
  Q_OBJECT
 public:
  // Each entry receives the engine of its new scan (the entries outlive the window).
  CScanProcessWnd(QWidget* owner, std::vector<SourceEntry*> entries, bool deep);
  ~CScanProcessWnd() override;
};

}  // namespace kestrova::ui
