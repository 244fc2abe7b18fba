#pragma once
// The scan window: scans the chosen media one after another on a worker
// thread, shows the engines' progress, and on its end posts the scan-finished
// event to its owner so the search step collects what was found (also after
// a cancel). Ends with 1, or 3 when no engine could be made for a medium.
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "ui/windows/CProgressWnd.h"
#include "ui/workflow/SourceEntry.h"

namespace kestrova::ui {

class CScanProcessWnd : public CProgressWnd {
  Q_OBJECT
 public:
  // Each entry receives the engine of its new scan (the entries outlive the window).
  CScanProcessWnd(QWidget* owner, std::vector<SourceEntry*> entries, bool deep);
  ~CScanProcessWnd() override;

  // Tests scan with engines of their own: while a maker is set it is asked
  // instead of the engine factory (on the worker thread).
  using EngineMaker = std::function<std::unique_ptr<IFileRecoveryParse>(const SourceEntry& entry, bool deep)>;
  static void SetEngineMakerForTesting(EngineMaker maker);

  // After the window ended: whether the user stopped the scan (what was found
  // is partial), and how many files the engines counted while scanning.
  bool Stopped() const { return stopped_; }
  uint64_t FilesCounted() const;

 protected:
  bool OnClick(const QString& name) override;
  void RunWorker() override;

 private:
  static int32_t OnScanProgress(void* user, int32_t progress, int32_t weightPercent, int32_t remainingSeconds,
                                uint64_t doneSectors, uint64_t totalSectors, uint64_t filesFound);
  // False when no engine could be made for the entry.
  bool OpenEngine(SourceEntry& entry);
  // Settles a saved scan of the medium (continue it or start over) or gives
  // a quick scan its new scan folder.
  void PrepareScanFolder(SourceEntry& entry);

  std::vector<SourceEntry*> entries_;
  bool deep_;
  bool stopped_ = false;
  // Per entry scanned so far: the last count its engine reported (guarded by
  // the kind's lock).
  std::vector<uint64_t> counted_;
  // For the speed and the elapsed time: when the run and the current
  // medium's scan began, and that medium's size (0 when unknown).
  std::chrono::steady_clock::time_point runStart_, entryStart_;
  int64_t entryBytes_ = 0;
};

}  // namespace kestrova::ui
