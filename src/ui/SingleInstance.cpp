#include "ui/SingleInstance.h"

#include <QDebug>
#include <QDir>
#include <QLocalSocket>
#include <QThread>

#include "app/WorkingFolder.h"
#include "platform/Paths.h"

namespace kestrova::ui {

namespace {

constexpr char kRaiseRequest[] = "raise\n";
constexpr char kRaiseAnswer[] = "ok\n";
// The running instance may still be starting up; it gets this long to listen.
constexpr int kConnectAttempts = 20;
constexpr int kConnectPauseMs = 100;
constexpr int kAnswerTimeoutMs = 3000;

}  // namespace

QString SingleInstance::DefaultFolder() {
  const std::string runtime = platform::RuntimeDir();
  return QString::fromStdString(runtime.empty() ? WorkingFolder() : runtime);
}

SingleInstance::SingleInstance(QString folder) {
  QDir().mkpath(folder);
  lockPath_ = QDir(folder).filePath(QStringLiteral("kestrova.lock"));
  socketPath_ = QDir(folder).filePath(QStringLiteral("kestrova.socket"));
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::Serve);
}

SingleInstance::Outcome SingleInstance::Start() {
  switch (lock_.Acquire(lockPath_.toStdString())) {
    case platform::InstanceLock::State::kHeldElsewhere:
      return AskRunningToRaise() ? Outcome::kRaisedRunning : Outcome::kRunningNoAnswer;
    case platform::InstanceLock::State::kFailed:
      // Without a lock file the program still runs; it only cannot tell
      // whether it is the first.
      qWarning().noquote() << "Cannot take the single-instance lock" << lockPath_;
      return Outcome::kPrimary;
    case platform::InstanceLock::State::kAcquired: break;
  }
  // A socket left by an instance that crashed is stale: the lock says so.
  QLocalServer::removeServer(socketPath_);
  if (!server_.listen(socketPath_)) {
    qWarning().noquote() << "Cannot listen on" << socketPath_ << server_.errorString();
  }
  return Outcome::kPrimary;
}

bool SingleInstance::AskRunningToRaise() {
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (socket.waitForConnected(kConnectPauseMs)) {
      socket.write(kRaiseRequest);
      socket.flush();
      while (!socket.canReadLine() && socket.waitForReadyRead(kAnswerTimeoutMs)) {
      }
      return socket.readLine() == kRaiseAnswer;
    }
    QThread::msleep(kConnectPauseMs);
  }
  return false;
}

void SingleInstance::Serve() {
  while (QLocalSocket* client = server_.nextPendingConnection()) {
    connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    connect(client, &QLocalSocket::readyRead, this, [this, client] {
      if (!client->canReadLine()) {
        // A request is one short line; anything longer is not ours to buffer.
        if (client->bytesAvailable() > 64) client->abort();
        return;
      }
      if (client->readLine() == kRaiseRequest) {
        emit RaiseRequested();
        client->write(kRaiseAnswer);
        client->flush();
      }
      client->disconnectFromServer();
    });
  }
}

}  // namespace kestrova::ui
