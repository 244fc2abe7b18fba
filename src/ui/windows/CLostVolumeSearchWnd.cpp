/*
 * Shows the progress of a sweep of one disk for volumes missing from its partition table, and lets
 * the user stop it. RunWorker runs on the base window's worker thread and passes AppendLostVolumes
 * a lambda that forwards each report to OnSweepProgress. That method takes this kind's shared
 * lock, checks the cancel flag and posts updates. AppendLostVolumes adds what it finds to
 * entries_, so that vector belongs to the worker until the window has ended.
 */
#include "ui/windows/CLostVolumeSearchWnd.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "engines/LostVolumeSearch.h"
#include "platform/BlockDevices.h"
#include "ui/skin/LanguageTexts.h"
#include "ui/windows/StageText.h"

namespace kestrova::ui {

namespace {

// Holds the lock and cancel flag shared by all sweep windows; it is built on first use.
WorkerKindState& LostVolumeKind() {
  static WorkerKindState state;
  return state;
}

}  // namespace

CLostVolumeSearchWnd::CLostVolumeSearchWnd(QWidget* owner, int32_t disk, uint32_t sectorSize,
                                           std::vector<VolumeEntry> entries)
    : CProgressWnd(owner, QStringLiteral("xml/LostVolumeSearchWnd.xml"), "LostVolumeSearchWnd",
                   QSize(450, 220), LostVolumeKind()),
      disk_(disk),
      sectorSize_(sectorSize),
      entries_(std::move(entries)) {
  for (const char* name : {"stage", "percent", "sectors"}) Controls().Need<QLabel>(QString::fromLatin1(name));
  Controls().Need<QProgressBar>(QStringLiteral("progress"))->setRange(0, 100);
  Controls().Need<QPushButton>(QStringLiteral("cancelbtn"));
  Controls().Need<QPushButton>(QStringLiteral("closebtn"));
}

// The worker writes entries_ and calls back through `this`, so it is stopped before they are
// destroyed.
CLostVolumeSearchWnd::~CLostVolumeSearchWnd() { StopWorker(); }

bool CLostVolumeSearchWnd::OnClick(const QString& name) {
  if (name != QLatin1String("closebtn") && name != QLatin1String("cancelbtn")) return false;
  // The sweep pauses at its next report while the question is open; on OK
  // it stops there, and what it found so far is listed.
  ConfirmCancel("MSG0228");
  return true;
}

void CLostVolumeSearchWnd::RunWorker() {
  PostText(QStringLiteral("stage"),
           MessageText("MSG0226") + u' ' + QString::fromStdString(platform::DiskPath(disk_)));
  const Result result =
      AppendLostVolumes(disk_, sectorSize_, entries_,
                        [this](uint64_t swept, uint64_t total) { return OnSweepProgress(swept, total); });
  // A stop still lets the sweep return kSuccess, so cancel is told apart by the kind's flag, after
  // a read failure has been ruled out.
  EndWindow(result != kSuccess ? kResultFailed : Kind().Cancelled() ? kResultCancel : kResultOk);
}

bool CLostVolumeSearchWnd::OnSweepProgress(uint64_t swept, uint64_t total) {
  std::lock_guard guard(LostVolumeKind().lock);
  // Returning false tells the sweep to stop at this report.
  if (LostVolumeKind().cancel) return false;
  // An empty total counts as done. For example, 512 of 2048 sectors gives 512 * 100 / 2048 = 25.
  const int percent = total == 0 ? 100 : static_cast<int>(swept * 100 / total);
  PostText(QStringLiteral("percent"), PercentText("MSG0227", percent));
  PostProgress(percent);
  PostText(QStringLiteral("sectors"),
           QStringLiteral("%1 %2 / %3").arg(MessageText("MSG0303")).arg(swept).arg(total));
  return true;
}

}  // namespace kestrova::ui
