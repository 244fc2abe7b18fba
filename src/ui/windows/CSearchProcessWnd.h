#pragma once
// The search window: collects the records matching the chosen file types out
// of each scanned engine into the main window's result list, then posts the
// search-finished event to its owner.
#include <string>
#include <vector>

#include "engines/IFileRecoveryParse.h"
#include "ui/windows/CPopUpWnd.h"

namespace kestrova::ui {

class CSearchProcessWnd : public CPopUpWnd {
  Q_OBJECT
 public:
  // `pattern` is the engines' name pattern (see BuildSearchPattern).
  CSearchProcessWnd(QWidget* owner, std::vector<IFileRecoveryParse*> engines, std::string pattern,
                    std::vector<FoundItemRecord>* results);
  ~CSearchProcessWnd() override;
};

}  // namespace kestrova::ui
