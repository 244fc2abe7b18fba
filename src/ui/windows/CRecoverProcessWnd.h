#pragma once
// The recover window: copies the checked files (or one given file) into
// category folders under the session's output folder, one status row per
// file in its detail list.
#include <optional>
#include <string>

#include "ui/windows/CProgressWnd.h"
#include "ui/workflow/RecoverySession.h"

namespace kestrova::ui {

class CRecoverProcessWnd : public CProgressWnd {
  Q_OBJECT
 public:
  // Batch mode: every checked file of `session`. Single mode: `single` only.
  CRecoverProcessWnd(QWidget* owner, RecoverySession& session, std::optional<FoundItemRecord> single = {});
  ~CRecoverProcessWnd() override;

  // After the run: whether it ended with failed files, shown as such.
  bool ShowsFailure() const { return failedShown_; }

 protected:
  bool OnClick(const QString& name) override;
  void RunWorker() override;

 private:
  static int32_t OnCopyProgress(void* user, int32_t percent, int32_t weightPercent, int32_t result,
                                const char* destinationPath);
  std::string DestinationOf(const FoundItemRecord& record, IFileRecoveryParse* engine) const;
  // The engine's result for one file (STOP_BY_USER ends the batch).
  Result RecoverOne(const FoundItemRecord& record, int32_t rootSeparators);
  // One finished file: its row and the counters. Called under the kind's lock.
  void CompleteFile(const std::string& path, const QString& status, bool failed);
  void PostCounters(int percent, const std::string& path);
  void PostOutcome();
  void ToggleDetails();

  RecoverySession& session_;
  std::optional<FoundItemRecord> single_;
  QSize layoutSize_;
  // Worker state, guarded by the kind's lock while a copy reports.
  int done_ = 0;
  int failed_ = 0;
  int total_ = 0;
  std::string lastCompleted_;  // path of the file last counted, per record
  QString firstFailure_;       // why the first failed file failed
  bool failedShown_ = false;
};

}  // namespace kestrova::ui
