#include "ui/windows/CRecoverProcessWnd.h"

#include <QDesktopServices>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>
#include <exception>
#include <vector>

#include "core/RecordState.h"
#include "core/RecoverDestination.h"
#include "engines/RecoveredFile.h"
#include "platform/FileTimes.h"
#include "ui/skin/LanguageTexts.h"
#include "ui/skin/SkinPackage.h"
#include "ui/windows/StageText.h"
#include "ui/workflow/FailureText.h"
#include "ui/workflow/MessageFormat.h"

namespace kestrova::ui {

namespace {

WorkerKindState& RecoverKind() {
  static WorkerKindState state;
  return state;
}

const QString kDetailList = QStringLiteral("DetailList");

QString StatusText(Result code) {
  return code == kSuccess ? QStringLiteral("Success") : PlainFailureText(code);
}

}  // namespace

CRecoverProcessWnd::CRecoverProcessWnd(QWidget* owner, RecoverySession& session,
                                       std::optional<FoundItemRecord> single)
    : CProgressWnd(owner, QStringLiteral("xml/RecoverProcessWnd.xml"), "RecoverProcessWnd", QSize(500, 250),
                   RecoverKind()),
      session_(session),
      single_(std::move(single)),
      layoutSize_(500, 250) {
  for (const char* name : {"current", "recovered", "percent"})
    Controls().Need<QLabel>(QString::fromLatin1(name));
  Controls().Need<QProgressBar>(QStringLiteral("progress"))->setRange(0, 100);
  Controls().Need<QTreeWidget>(kDetailList)->hide();
  for (const char* name : {"OpenBtn", "DetailBtn", "CancelBtn", "closebtn"})
    Controls().Need<QPushButton>(QString::fromLatin1(name));
  Controls().Need<QPushButton>(QStringLiteral("FinishBtn"))->hide();
}

CRecoverProcessWnd::~CRecoverProcessWnd() { StopWorker(); }

bool CRecoverProcessWnd::OnClick(const QString& name) {
  if (name == QLatin1String("OpenBtn")) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(session_.outputFolder)));
  } else if (name == QLatin1String("DetailBtn")) {
    ToggleDetails();
  } else if (name == QLatin1String("FinishBtn")) {
    done(kResultOk);
  } else if (name == QLatin1String("closebtn") || name == QLatin1String("CancelBtn")) {
    if (CancelConfirmed()) return true;  // already waiting for the current file
    if (Kind().finished) {
      done(kResultOk);
    } else if (ConfirmCancel("MSG1103")) {
      WhenWorkerFinished([this] { done(kResultCancel); });
    }
  } else {
    return false;
  }
  return true;
}

void CRecoverProcessWnd::ToggleDetails() {
  auto* list = findChild<QTreeWidget*>(kDetailList);
  const bool show = list != nullptr && list->isHidden();
  if (list != nullptr) list->setVisible(show);
  setFixedSize(show ? layoutSize_ + QSize(150, 300) : layoutSize_);
  // The path takes most of the row; the status keeps room for a reason.
  if (show) list->setColumnWidth(0, (layoutSize_.width() + 150) * 11 / 20);
}

void CRecoverProcessWnd::RunWorker() {
  std::vector<FoundItemRecord> records;
  if (single_) {
    records.push_back(*single_);
  } else {
    for (const auto& [key, record] : session_.checked) records.push_back(record);
  }
  {
    std::lock_guard guard(Kind().lock);
    done_ = failed_ = 0;
    total_ = static_cast<int>(records.size());
  }
  const int32_t rootSeparators = CountPathSeparators(session_.outputFolder);
  for (const FoundItemRecord& record : records) {
    IFileRecoveryParse* engine = session_.EngineOf(record);
    if (engine != nullptr &&
        engine->SetCallbacks(nullptr, &CRecoverProcessWnd::OnCopyProgress, this, 100) != 0)
      break;
    // A confirmed cancel lets the current file finish, then stops here: no
    // file is left half written.
    if (RecoverOne(record, rootSeparators) == STOP_BY_USER || Kind().Cancelled()) {
      Kind().finished = true;
      return;
    }
  }
  PostOutcome();
  PostVisible(QStringLiteral("FinishBtn"), true);
  PostVisible(QStringLiteral("CancelBtn"), false);
  Kind().finished = true;
}

// A run with failures must not look like success: the window says how many
// files failed and why the first one did, and its icon and bar turn to
// warning colours.
void CRecoverProcessWnd::PostOutcome() {
  int failed = 0, total = 0;
  QString reason;
  {
    std::lock_guard guard(Kind().lock);
    failed = failed_;
    total = total_;
    reason = firstFailure_;
  }
  const QString title = MessageText(failed > 0 ? "MSG1106" : "MSG1107");
  const QString summary =
      failed > 0
          ? QString::fromStdString(
                FillIn(MessageText("MSG1105").toStdString(),
                       {std::to_string(failed), std::to_string(total), reason.toStdString()}))
          : QString::fromStdString(FillIn(MessageText("MSG1104").toStdString(), {std::to_string(total)}));
  PostText(QStringLiteral("percent"), title);
  PostText(QStringLiteral("current"), summary);
  if (failed == 0) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        failedShown_ = true;
        if (auto* icon = findChild<QLabel*>(QStringLiteral("windowIcon")))
          icon->setPixmap(SkinPackage::Embedded().Pixmap(QStringLiteral("MessageBox/warning.png")));
        if (auto* bar = findChild<QProgressBar*>(QStringLiteral("progress"))) {
          bar->setProperty("failed", true);
          bar->style()->unpolish(bar);
          bar->style()->polish(bar);
        }
      },
      Qt::QueuedConnection);
}

// The file's place under the output folder: its category folder, or with
// "keep folder structure" the folders it had on the medium (each name made
// safe, so none leads outside the output folder). Files without a folder
// (found by their content) keep going into their category folder.
std::string CRecoverProcessWnd::DestinationOf(const FoundItemRecord& record,
                                              IFileRecoveryParse* engine) const {
  std::string folders;
  if (!session_.keepFolders || engine == nullptr || StateOf(record).origin == RecordOrigin::kCarved ||
      engine->GetFolderPath(&record, folders) != kSuccess) {
    return BuildRecoverDestination(session_.outputFolder, record.Name());
  }
  std::string path = session_.outputFolder;
  size_t start = 0;
  while (start < folders.size()) {
    size_t end = folders.find('/', start);
    if (end == std::string::npos) end = folders.size();
    if (end > start) path = JoinSafe(path, std::string_view(folders).substr(start, end - start));
    start = end + 1;
  }
  return JoinSafe(path, record.Name());
}

Result CRecoverProcessWnd::RecoverOne(const FoundItemRecord& record, int32_t rootSeparators) {
  IFileRecoveryParse* engine = session_.EngineOf(record);
  const std::string destination = UniqueDestination(DestinationOf(record, engine));
  {
    std::lock_guard guard(Kind().lock);
    lastCompleted_.clear();
  }
  Result result = kErrorNotReady;  // the medium's engine is gone
  QString failure;
  if (engine != nullptr) {
    try {
      result = engine->Recover(&record, destination, rootSeparators);
    } catch (const std::exception& e) {
      failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
      failure = QStringLiteral("Unexpected error");
    }
  }
  if (result == STOP_BY_USER) return result;
  // The times the medium recorded, so the file sorts and reads as it did.
  if (result == kSuccess && record.isFolder == 0)
    platform::SetFileTimes(destination, record.writeTime, record.accessTime);
  std::lock_guard guard(Kind().lock);
  // Engines report each finished file; one that did not (it failed before
  // it began, or threw) is counted here so every file gets its row.
  if (lastCompleted_.empty()) {
    CompleteFile(destination, failure.isEmpty() ? StatusText(result) : failure, result != kSuccess);
    PostCounters(100, destination);
  }
  return result;
}

void CRecoverProcessWnd::CompleteFile(const std::string& path, const QString& status, bool failed) {
  lastCompleted_ = path;
  PostRow(kDetailList, {QString::fromStdString(path), status});
  if (failed && failed_ == 0) firstFailure_ = status;
  if (failed) ++failed_;
  ++done_;
}

void CRecoverProcessWnd::PostCounters(int percent, const std::string& path) {
  PostProgress(percent);
  PostText(QStringLiteral("current"), QString::fromStdString(path));
  PostText(QStringLiteral("percent"), PercentText("MSG1101", percent));
  const std::string format = MessageText("MSG1102").toStdString();
  PostText(
      QStringLiteral("recovered"),
      QString::fromStdString(FillIn(format, {std::to_string(done_), std::to_string(total_),
                                             std::to_string(done_ - failed_), std::to_string(failed_)})));
}

int32_t CRecoverProcessWnd::OnCopyProgress(void* user, int32_t percent, int32_t weightPercent, int32_t result,
                                           const char* destinationPath) {
  auto* self = static_cast<CRecoverProcessWnd*>(user);
  // Waits while the cancel question is open; a confirmed cancel takes
  // effect between files (see RunWorker).
  std::lock_guard guard(RecoverKind().lock);
  const auto p = static_cast<int>(int64_t{percent} * weightPercent / 100);
  const std::string path = destinationPath != nullptr ? destinationPath : "";
  if (p == 100 && path != self->lastCompleted_)
    self->CompleteFile(path, StatusText(result), result != kSuccess);
  self->PostCounters(p, path);
  return 0;
}

}  // namespace kestrova::ui
