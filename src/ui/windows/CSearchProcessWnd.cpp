/*
 * Runs the search window's worker. Each engine is given OnSearchProgress as its handler, in order,
 * and appends the records matching the pattern to the one shared result vector. The handler runs
 * under the search kind's lock: after a cancel it answers STOP_BY_USER, and otherwise it posts the
 * percent. After the loop, whether cancelled or not, the owner gets the search-finished event so
 * it can show what was collected.
 */
#include "ui/windows/CSearchProcessWnd.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include "ui/skin/LanguageTexts.h"
#include "ui/windows/StageText.h"
#include "ui/windows/WorkflowEvents.h"
#include "ui/workflow/MessageFormat.h"

namespace kestrova::ui {

namespace {

// One lock and cancel flag for every search window, reached by the static handler without an
// instance.
WorkerKindState& SearchKind() {
  static WorkerKindState state;
  return state;
}

}  // namespace

CSearchProcessWnd::CSearchProcessWnd(QWidget* owner, std::vector<IFileRecoveryParse*> engines,
                                     std::string pattern, std::vector<FoundItemRecord>* results)
    : CProgressWnd(owner, QStringLiteral("xml/SearchProcessWnd.xml"), "SearchProcessWnd", QSize(450, 220),
                   SearchKind()),
      engines_(std::move(engines)),
      pattern_(std::move(pattern)),
      results_(results) {
  Controls().Need<QLabel>(QStringLiteral("stage"));
  Controls().Need<QLabel>(QStringLiteral("percent"));
  Controls().Need<QProgressBar>(QStringLiteral("progress"))->setRange(0, 100);
  Controls().Need<QPushButton>(QStringLiteral("cancelbtn"));
  Controls().Need<QPushButton>(QStringLiteral("closebtn"));
}

CSearchProcessWnd::~CSearchProcessWnd() { StopWorker(); }

bool CSearchProcessWnd::OnClick(const QString& name) {
  if (name != QLatin1String("closebtn") && name != QLatin1String("cancelbtn")) return false;
  ConfirmCancel("MSG1205");
  return true;
}

// Names the medium when a non-null source is set at that index. Otherwise it fills MSG1202 with
// the 1-based position, so index 0 gives "1".
QString CSearchProcessWnd::Stage(size_t index) const {
  if (index < sources_.size() && sources_[index] != nullptr)
    return StageText(*sources_[index], "MSG1202", "MSG1203");
  const std::string format = MessageText("MSG1202").toStdString();
  return QString::fromStdString(FillIn(format, {std::to_string(index + 1)}));
}

void CSearchProcessWnd::RunWorker() {
  // Nothing was scanned, or an engine is missing: there is nothing to show.
  if (engines_.empty() || results_ == nullptr) {
    EndWindow(kResultOk);
    return;
  }
  for (size_t i = 0; i < engines_.size(); ++i) {
    IFileRecoveryParse* engine = engines_[i];
    // A null engine ends the window OK at once, without the finished event; records from earlier
    // engines stay in the vector.
    if (engine == nullptr) {
      EndWindow(kResultOk);
      return;
    }
    if (Kind().Cancelled()) break;
    PostText(QStringLiteral("stage"), Stage(i));
    engine->SetSearchCallback(&CSearchProcessWnd::OnSearchProgress, this);
    // Results of all engines go into the same vector, in engine order.
    engine->Search(pattern_, *results_);
    // Engines end a search early when the handler answers a cancel.
    if (Kind().Cancelled()) break;
  }
  QPointer<QWidget> owner = parentWidget();
  EndWindow(kResultOk, [owner] {
    if (owner) QCoreApplication::postEvent(owner, new QEvent(kSearchFinishedEvent));
  });
}

// The third report value is not used.
int32_t CSearchProcessWnd::OnSearchProgress(void* user, int32_t percent, int32_t) {
  auto* self = static_cast<CSearchProcessWnd*>(user);
  std::lock_guard guard(SearchKind().lock);
  if (SearchKind().cancel) return STOP_BY_USER;
  self->PostProgress(percent);
  self->PostText(QStringLiteral("percent"), PercentText("MSG1204", percent));
  return 0;
}

}  // namespace kestrova::ui
