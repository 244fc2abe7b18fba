#pragma once
// The search window: collects the records matching the chosen file types out
// of each scanned engine into the main window's result list, then posts the
// search-finished event to its owner.
#include <string>
#include <vector>

#include "engines/IFileRecoveryParse.h"
#include "ui/windows/CProgressWnd.h"
#include "ui/workflow/SourceEntry.h"

namespace kestrova::ui {

class CSearchProcessWnd : public CProgressWnd {
  Q_OBJECT
 public:
  // `pattern` is the engines' name pattern (see BuildSearchPattern).
  CSearchProcessWnd(QWidget* owner, std::vector<IFileRecoveryParse*> engines, std::string pattern,
                    std::vector<FoundItemRecord>* results);
  ~CSearchProcessWnd() override;

  // The media the engines belong to, in the same order, for the line that
  // says which one is being collected; without them the engines are named
  // by their position.
  void SetSources(std::vector<const SourceEntry*> sources) { sources_ = std::move(sources); }

 protected:
  bool OnClick(const QString& name) override;
  void RunWorker() override;

 private:
  static int32_t OnSearchProgress(void* user, int32_t percent, int32_t reserved);
  QString Stage(size_t index) const;

  std::vector<IFileRecoveryParse*> engines_;
  std::string pattern_;
  std::vector<FoundItemRecord>* results_;
  std::vector<const SourceEntry*> sources_;
};

}  // namespace kestrova::ui
