/*
 * Prepares one found file for preview on a worker thread. RunWorker shows the file name, sorts its
 * extension into the shared PreviewState, stops the running players and deletes the last preview
 * file, then has the engine extract to a temporary path or into a 64 KiB buffer. The progress
 * callback posts the percent and checks the preview kind's cancel flag under its lock. A confirmed
 * cancel therefore makes the callback return STOP_BY_USER, and the window ends with 2.
 */
#include "ui/windows/CPreviewProcessWnd.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <chrono>
#include <thread>

#include "core/Categories.h"
#include "core/Text.h"
#include "engines/PreviewTempFile.h"
#include "ui/preview/MediaPlayer.h"
#include "ui/skin/LanguageTexts.h"
#include "ui/windows/StageText.h"

namespace kestrova::ui {

namespace {

// One state shared by every preview window; each new window's CProgressWnd constructor resets it.
WorkerKindState& PreviewKind() {
  static WorkerKindState state;
  return state;
}

}  // namespace

CPreviewProcessWnd::CPreviewProcessWnd(QWidget* owner, const FoundItemRecord& record,
                                       IFileRecoveryParse* engine, PreviewState& state)
    : CProgressWnd(owner, QStringLiteral("xml/PreviewProcessWnd.xml"), "PreviewProcessWnd", QSize(450, 250),
                   PreviewKind()),
      record_(record),
      engine_(engine),
      state_(state) {
  // Need records each name, so a control the layout lacks shows up in Problems.
  for (const char* name : {"FileName", "stage", "percent"})
    Controls().Need<QLabel>(QString::fromLatin1(name));
  Controls().Need<QProgressBar>(QStringLiteral("progress"))->setRange(0, 100);
  Controls().Need<QPushButton>(QStringLiteral("cancelbtn"));
  Controls().Need<QPushButton>(QStringLiteral("closebtn"));
}

// Joins the worker before the members it uses are destroyed.
CPreviewProcessWnd::~CPreviewProcessWnd() { StopWorker(); }

bool CPreviewProcessWnd::OnClick(const QString& name) {
  if (name != QLatin1String("closebtn") && name != QLatin1String("cancelbtn")) return false;
  // Always handled, so the default end with 2 is skipped; the window ends only when the worker
  // sees the cancel and calls EndWindow.
  ConfirmCancel("MSG0903");
  return true;
}

// Entries of the lists are matched whole, so "mp" is not taken for "mp3".
void CPreviewProcessWnd::SetKind() {
  // Example: "Clip.MP3" gives "mp3", so audio and media are true and document is false.
  const std::string ext = ToLowerAscii(ExtensionOf(record_.Name()));
  state_.extension = ext;
  state_.audio = ListHasExtension(kAudioList, ext);
  state_.media = state_.audio || ListHasExtension(kVideoList, ext);
  state_.document = ListHasExtension(kPreviewDocumentList, ext);
  // pdf is true only when "pdf" is also in the document list.
  state_.pdf = state_.document && ext == "pdf";
}

void CPreviewProcessWnd::RunWorker() {
  const QString name = QString::fromStdString(std::string(record_.Name()));
  PostText(QStringLiteral("FileName"), name);
  PostText(QStringLiteral("stage"), MessageText("MSG0902") + u' ' + name);
  // The state is refilled from scratch, so no path or data of an earlier preview remains.
  state_.record = record_;
  state_.tempPath.clear();
  state_.data.clear();
  SetKind();
  StopStartedPlayers();
  // A player that was just ended may still hold the media temporary file.
  if (state_.media) std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  DeleteLastPreviewFile();
  // Without an engine the result stays kErrorNotReady and the window still ends with 1.
  Result result = kErrorNotReady;
  if (engine_ != nullptr) {
    state_.data.resize(kMemoryPreviewBytes);
    uint32_t bytes = kMemoryPreviewBytes;
    result = engine_->ExtractForPreview(&record_, state_.tempPath, state_.data.data(), bytes,
                                        &CPreviewProcessWnd::OnPreviewProgress, this);
    // The data is cut to the count left in bytes, never beyond 64 KiB.
    state_.data.resize(std::min(bytes, kMemoryPreviewBytes));
    state_.data.shrink_to_fit();
  }
  state_.result = result;
  // Also a partial file of a cancelled extraction, so the next preview removes it.
  if (!state_.tempPath.empty()) RememberPreviewFile(state_.tempPath);
  // Every result but STOP_BY_USER, failures included, ends with 1; the caller reads state_.result.
  EndWindow(result == STOP_BY_USER ? kResultCancel : kResultOk);
}

int32_t CPreviewProcessWnd::OnPreviewProgress(void* user, int32_t percent, int32_t) {
  auto* self = static_cast<CPreviewProcessWnd*>(user);
  // While ConfirmCancel's question is open it holds this lock, so the extraction waits here until
  // the user answers.
  std::lock_guard guard(PreviewKind().lock);
  if (PreviewKind().cancel) return STOP_BY_USER;
  const QString name = QString::fromStdString(std::string(self->record_.Name()));
  // PostProgress clamps the percent to 0..100.
  self->PostProgress(percent);
  self->PostText(QStringLiteral("percent"), PercentText("MSG0901", percent));
  self->PostText(QStringLiteral("FileName"), name);
  self->PostText(QStringLiteral("stage"), MessageText("MSG0902") + u' ' + name);
  return 0;
}

}  // namespace kestrova::ui
