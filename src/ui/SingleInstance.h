#pragma once
// Keeps Kestrova to one running instance per user. The first start takes a
// lock and listens on a local socket beside it; a later start finds the lock
// taken and asks the running instance, through the socket, to bring its
// window to the front.
#include <QLocalServer>
#include <QObject>
#include <QString>

#include "platform/InstanceLock.h"

namespace kestrova::ui {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  enum class Outcome {
    kPrimary,          // this is the running instance now
    kRaisedRunning,    // another instance runs and raised its window
    kRunningNoAnswer,  // another instance holds the lock but did not answer
  };

  // Lock and socket live in `folder`: $XDG_RUNTIME_DIR, else the working folder.
  explicit SingleInstance(QString folder = DefaultFolder());
  static QString DefaultFolder();

  Outcome Start();

 signals:
  // A second start asked this instance to show its window.
  void RaiseRequested();

 private:
  bool AskRunningToRaise();
  void Serve();

  QString lockPath_;
  QString socketPath_;
  platform::InstanceLock lock_;
  QLocalServer server_;
};

}  // namespace kestrova::ui
