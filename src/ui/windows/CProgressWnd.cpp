/*
 * Runs a progress window's work on one worker thread and relays its updates. The Post calls merge
 * updates into pending_ under pendingLock_ and queue at most one ApplyPending on the
 * user-interface thread, which takes the updates and writes them to controls found by name. The
 * worker ends the window with EndWindow and asks questions with AskFromWorker, while the
 * user-interface side cancels through ConfirmCancel by setting the kind's shared cancel flag.
 * StopWorker joins the thread.
 */
#include "ui/windows/CProgressWnd.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <future>
#include <memory>

#include "ui/skin/LanguageTexts.h"
#include "ui/windows/CMessageBox.h"

namespace kestrova::ui {

CProgressWnd::CProgressWnd(QWidget* owner, const QString& layout, std::string languageSection, QSize size,
                           WorkerKindState& kind)
    : CPopUpWnd(owner, layout, std::move(languageSection), size), kind_(kind) {
  // Without this reset, a previous window's cancel or finished flag would stop or skip this one's
  // worker.
  kind_.Reset();
}

CProgressWnd::~CProgressWnd() { StopWorker(); }

void CProgressWnd::StopWorker() {
  if (!worker_.joinable()) return;
  // Set before joining, so a worker waiting in AskFromWorker returns 2 and can reach its end.
  abandoned_ = true;
  {
    std::lock_guard guard(kind_.lock);
    kind_.cancel = true;
  }
  worker_.join();
}

void CProgressWnd::showEvent(QShowEvent* event) {
  CPopUpWnd::showEvent(event);
  // showEvent can run again when the window is shown again; the thread starts once, and never
  // after the work has finished.
  if (worker_.joinable() || kind_.finished) return;
  worker_ = std::thread([this] {
    try {
      RunWorker();
    } catch (...) {
      // A worker that fails unexpectedly still ends its window, as failed.
      EndWindow(kResultFailed);
    }
  });
}

void CProgressWnd::PostText(const QString& name, const QString& text) {
  std::lock_guard guard(pendingLock_);
  // insert replaces an earlier text for the same name, so the latest one wins.
  pending_.texts.insert(name, text);
  ScheduleApply();
}

void CProgressWnd::PostVisible(const QString& name, bool visible) {
  std::lock_guard guard(pendingLock_);
  pending_.visible.insert(name, visible);
  ScheduleApply();
}

void CProgressWnd::PostProgress(int percent) {
  std::lock_guard guard(pendingLock_);
  // Example: 130 is stored as 100, and -5 as 0.
  pending_.progress = std::clamp(percent, 0, 100);
  ScheduleApply();
}

void CProgressWnd::PostRow(const QString& listName, const QStringList& columns) {
  std::lock_guard guard(pendingLock_);
  // Rows are appended rather than merged, so each posted row appears, in order.
  pending_.rows.append({listName, columns});
  ScheduleApply();
}

// Called with pendingLock_ held: at most one apply is queued at a time.
void CProgressWnd::ScheduleApply() {
  if (applyScheduled_) return;
  applyScheduled_ = true;
  QMetaObject::invokeMethod(
      this, [this] { ApplyPending(); }, Qt::QueuedConnection);
}

void CProgressWnd::ApplyPending() {
  Pending work;
  {
    std::lock_guard guard(pendingLock_);
    // The updates are swapped out under the lock and applied outside it; a post made after the
    // swap queues a new apply.
    std::swap(work, pending_);
    applyScheduled_ = false;
  }
  for (auto it = work.texts.cbegin(); it != work.texts.cend(); ++it) {
    // A text goes to the label of that name, else to a button of that name; a name matching
    // neither is dropped.
    if (auto* label = findChild<QLabel*>(it.key())) {
      label->setText(it.value());
    } else if (auto* button = findChild<QAbstractButton*>(it.key())) {
      button->setText(it.value());
    }
  }
  for (auto it = work.visible.cbegin(); it != work.visible.cend(); ++it) {
    if (auto* widget = findChild<QWidget*>(it.key())) widget->setVisible(it.value());
  }
  if (work.progress) {
    if (auto* bar = findChild<QProgressBar*>(QStringLiteral("progress"))) bar->setValue(*work.progress);
  }
  for (const auto& [listName, columns] : work.rows) {
    if (auto* list = findChild<QTreeWidget*>(listName)) list->addTopLevelItem(new QTreeWidgetItem(columns));
  }
}

void CProgressWnd::EndWindow(int code, std::function<void()> before) {
  // The flag is set at once on the calling thread, before the window actually ends, so
  // WhenWorkerFinished and showEvent see it.
  kind_.finished = true;
  QMetaObject::invokeMethod(
      this,
      [this, code, before = std::move(before)] {
        // The pending updates are applied first, so the last texts are shown before `before` runs
        // and the window ends.
        ApplyPending();
        if (before) before();
        done(code);
      },
      Qt::QueuedConnection);
}

int CProgressWnd::AskFromWorker(int kind, const QString& text, const CMessageBox::Buttons& buttons) {
  // The shared pointer keeps the promise alive for the queued call even when the worker has
  // already returned.
  auto answer = std::make_shared<std::promise<int>>();
  std::future<int> future = answer->get_future();
  QMetaObject::invokeMethod(
      this,
      [this, answer, kind, text, buttons] {
        answer->set_value(CMessageBox::Show(kind, this, text, buttons));
      },
      Qt::QueuedConnection);
  // Polls every 50 ms instead of blocking, so StopWorker's abandoned_ flag can release a waiting
  // worker.
  while (future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (abandoned_) return kResultCancel;
  }
  try {
    return future.get();
  } catch (const std::future_error&) {
    return kResultCancel;
  }
}

bool CProgressWnd::ConfirmCancel(const char* messageKey, const CMessageBox::Buttons& buttons) {
  // Returns false without asking while a question is already open (the modal loop can deliver a
  // second click) or after a cancel was confirmed.
  if (asking_ || cancelConfirmed_) return false;
  asking_ = true;
  // Holding the kind's lock during the modal question blocks the worker callbacks that take the
  // same lock, so the work pauses until the answer.
  std::unique_lock guard(kind_.lock);
  const bool confirmed =
      CMessageBox::Show(CMessageBox::kQuestion, this, MessageText(messageKey), buttons) == kResultOk;
  if (confirmed) kind_.cancel = true;
  guard.unlock();
  asking_ = false;
  cancelConfirmed_ = confirmed;
  return confirmed;
}

void CProgressWnd::WhenWorkerFinished(std::function<void()> then) {
  if (kind_.finished) {
    then();
    return;
  }
  // The timer is a child of the window, so it goes away with the window even if the worker never
  // finishes.
  auto* timer = new QTimer(this);
  timer->setInterval(50);
  connect(timer, &QTimer::timeout, this, [this, timer, then = std::move(then)] {
    if (!kind_.finished) return;
    timer->stop();
    timer->deleteLater();
    then();
  });
  timer->start();
}

}  // namespace kestrova::ui
