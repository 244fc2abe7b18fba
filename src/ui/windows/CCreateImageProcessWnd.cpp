/*
 * Shows the progress of copying a partition, or a whole disk, into an image file, and lets the
 * user stop the copy. The base window runs RunWorker on a worker thread. RunWorker hands
 * OnImageProgress to the copy as its callback, with `this` as the user pointer. Each report takes
 * this kind's shared lock and checks the cancel flag before posting label and bar updates. The
 * copy's result picks the code the window ends with.
 */
#include "ui/windows/CCreateImageProcessWnd.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "core/Format.h"
#include "sources/ImageCopyJob.h"
#include "ui/skin/LanguageTexts.h"
#include "ui/windows/StageText.h"

namespace kestrova::ui {

namespace {

// Holds the lock and cancel flag shared by every window of this kind; it is built on first use and
// handed to the base window.
WorkerKindState& CreateImageKind() {
  static WorkerKindState state;
  return state;
}

}  // namespace

CCreateImageProcessWnd::CCreateImageProcessWnd(QWidget* owner, std::string imagePath,
                                               std::optional<VolumeEntry> partition, int32_t disk)
    : CProgressWnd(owner, QStringLiteral("xml/CreateImageProcessWnd.xml"), "CreateImageWnd", QSize(450, 250),
                   CreateImageKind()),
      imagePath_(std::move(imagePath)),
      partition_(std::move(partition)),
      disk_(disk) {
  for (const char* name : {"stage", "percent", "time", "sectors"})
    Controls().Need<QLabel>(QString::fromLatin1(name));
  // The range matches the 0–100 percent that OnImageProgress posts.
  Controls().Need<QProgressBar>(QStringLiteral("progress"))->setRange(0, 100);
  Controls().Need<QPushButton>(QStringLiteral("cancelbtn"));
  Controls().Need<QPushButton>(QStringLiteral("closebtn"));
}

// The worker reads imagePath_ and partition_ and calls back through `this`, so it is stopped
// before those members go away.
CCreateImageProcessWnd::~CCreateImageProcessWnd() { StopWorker(); }

bool CCreateImageProcessWnd::OnClick(const QString& name) {
  // Close and cancel both lead to the same question; any other name goes back to the base with
  // false.
  if (name != QLatin1String("closebtn") && name != QLatin1String("cancelbtn")) return false;
  // The copy pauses at its next report while the question is open; on OK it
  // stops there and the worker ends the window with 2, keeping the partial image.
  ConfirmCancel("MSG0306");
  return true;
}

void CCreateImageProcessWnd::RunWorker() {
  PostText(QStringLiteral("stage"), MessageText("MSG0302") + u' ' + QString::fromStdString(imagePath_));
  ImageCopyJob job;
  job.progress = &CCreateImageProcessWnd::OnImageProgress;
  // The user already agreed to replace an existing file when choosing it.
  job.overwriteExisting = true;
  // With no partition, the disk is copied from sector 0 with a count of 0, which here stands for
  // the whole disk.
  const Result result = partition_ ? CopyDeviceToImage(job, partition_->diskNumber, partition_->firstSector,
                                                       partition_->sectorCount, imagePath_, this)
                                   : CopyDeviceToImage(job, disk_, 0, 0, imagePath_, this);
  // STOP_BY_USER is tested before the general non-success case, so a user stop ends as cancel and
  // not as failure.
  EndWindow(result == STOP_BY_USER ? kResultCancel : result != kSuccess ? kResultFailed : kResultOk);
}

int32_t CCreateImageProcessWnd::OnImageProgress(void* user, int32_t percent, uint64_t sectorsCopied,
                                                uint64_t totalSectors, int32_t remainingSeconds) {
  // `user` is the `this` passed to CopyDeviceToImage in RunWorker.
  auto* self = static_cast<CCreateImageProcessWnd*>(user);
  std::lock_guard guard(CreateImageKind().lock);
  // Returning STOP_BY_USER ends the copy; returning 0 below lets it go on.
  if (CreateImageKind().cancel) return STOP_BY_USER;
  self->PostText(QStringLiteral("percent"), PercentText("MSG0301", percent));
  self->PostProgress(percent);
  // A remaining time of -1 gets its own message instead of a formatted duration.
  self->PostText(QStringLiteral("time"), remainingSeconds == -1
                                             ? MessageText("MSG0304")
                                             : MessageText("MSG0305") + u' ' +
                                                   QString::fromStdString(FormatDuration(remainingSeconds)));
  self->PostText(
      QStringLiteral("sectors"),
      QStringLiteral("%1 %2 / %3").arg(MessageText("MSG0303")).arg(sectorsCopied).arg(totalSectors));
  return 0;
}

}  // namespace kestrova::ui
