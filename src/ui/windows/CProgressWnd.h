#pragma once
// The common part of the progress windows: a worker thread started when the
// window is first shown, control updates that the worker hands to the
// user-interface thread, the cancel question, and the window's end.
//
// Workers never touch widgets. They record updates (texts, visibility, the
// progress bar, list rows) which the user-interface thread applies; updates
// made in quick succession are applied together, the latest text winning.
#include <QHash>
#include <QList>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "ui/windows/CMessageBox.h"
#include "ui/windows/CPopUpWnd.h"
#include "ui/windows/WorkerKindState.h"

namespace kestrova::ui {

class CProgressWnd : public CPopUpWnd {
  Q_OBJECT
 public:
  ~CProgressWnd() override;

 protected:
  // Resets the kind's flags: each window starts uncancelled.
  CProgressWnd(QWidget* owner, const QString& layout, std::string languageSection, QSize size,
               WorkerKindState& kind);

  // The work itself, on the worker thread. It ends the window with EndWindow
  // (or leaves that to the user, as the recover window does).
  virtual void RunWorker() = 0;

  // Every subclass calls this first in its destructor: it cancels a worker
  // that still runs and waits for it, so no worker outlives its window.
  void StopWorker();

  WorkerKindState& Kind() { return kind_; }

  // Worker side; safe from any thread.
  void PostText(const QString& name, const QString& text);
  void PostVisible(const QString& name, bool visible);
  void PostProgress(int percent);
  void PostRow(const QString& listName, const QStringList& columns);
  // Sets the finished flag and ends the window with `code` on the
  // user-interface thread, after the pending updates and `before`.
  void EndWindow(int code, std::function<void()> before = {});
  // Asks a message box on the user-interface thread and waits for the
  // answer (2 when the window goes away first).
  int AskFromWorker(int kind, const QString& text, const CMessageBox::Buttons& buttons = {});

  // User-interface side. Asks the cancel question `messageKey` while holding
  // the kind's lock; on OK sets the cancel flag. True when confirmed.
  bool ConfirmCancel(const char* messageKey, const CMessageBox::Buttons& buttons = {});
  bool CancelConfirmed() const { return cancelConfirmed_; }
  // Runs `then` once the worker has finished, checking every 50 ms.
  void WhenWorkerFinished(std::function<void()> then);

  void showEvent(QShowEvent* event) override;

 private:
  struct Pending {
    QHash<QString, QString> texts;
    QHash<QString, bool> visible;
    std::optional<int> progress;
    QList<QPair<QString, QStringList>> rows;
  };
  void ScheduleApply();
  void ApplyPending();

  WorkerKindState& kind_;
  std::thread worker_;
  std::atomic<bool> abandoned_{false};
  bool cancelConfirmed_ = false;
  bool asking_ = false;
  std::mutex pendingLock_;
  Pending pending_;
  bool applyScheduled_ = false;
};

}  // namespace kestrova::ui
