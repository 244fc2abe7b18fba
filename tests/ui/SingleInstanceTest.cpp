// Two real starts of the desktop app: the second one raises the first and
// ends with 0; the first ends cleanly when asked and removes "tmp.avi".
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QThread>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/InstanceLock.h"
#include "ui/SingleInstance.h"
#include "unit/TestSupport.h"

namespace kestrova::ui {
namespace {

// Runs the GUI binary at KESTROVA_GUI_PATH on the offscreen platform, with its runtime, data and
// config folders all inside the given temporary home. Two processes made from the same home
// therefore look for the socket and the lock in the same places.
class GuiProcess {
 public:
  explicit GuiProcess(const test::TempDir& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(home / "run"));
    env.insert("KESTROVA_HOME", QString::fromStdString(home / "data"));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(home / "config"));
    process_.setProcessEnvironment(env);
    process_.setProgram(QStringLiteral(KESTROVA_GUI_PATH));
  }
  // If an assertion ends the test early, a process that is still running is killed and given up to
  // 5 s to finish, so no app outlives the test.
  ~GuiProcess() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  QProcess& process() { return process_; }

 private:
  QProcess process_;
};

// Polls every 50 ms until `ready` is true or `ms` has passed, then checks once more so that a
// condition that became true during the last sleep still counts; with 15000 that is 300 polls plus
// the final one.
bool WaitFor(const std::function<bool()>& ready, int ms) {
  for (int waited = 0; waited < ms; waited += 50) {
    if (ready()) return true;
    QThread::msleep(50);
  }
  return ready();
}

TEST(SingleInstance, SecondStartRaisesTheFirstAndEnds) {
  test::TempDir home;
  std::filesystem::create_directories(home / "run");
  GuiProcess first(home);
  first.process().start();
  ASSERT_TRUE(first.process().waitForStarted(10000));
  // The socket file in the runtime folder shows that the first start is listening; the second
  // start is launched only after this, so it finds a listener to ask.
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(home / "run/kestrova.socket"); }, 15000))
      << "the first start never listened";

  // The temporary is created only after the first start is up, so the check at the end is about
  // what the first start does when it exits.
  const std::string working = home / "data/KestrovaRecovery/ScanLog";
  std::filesystem::create_directories(working);
  std::ofstream(working + "/tmp.avi") << "preview";

  GuiProcess second(home);
  second.process().start();
  ASSERT_TRUE(second.process().waitForFinished(20000)) << "the second start did not end";
  EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.process().exitCode(), 0);
  EXPECT_EQ(first.process().state(), QProcess::Running) << "only one window: the first start keeps running";
  // Gives the first process up to 2 s to write its log line; the result is ignored because the
  // EXPECT below reports a missing line.
  first.process().waitForReadyRead(2000);
  const QByteArray log = first.process().readAllStandardError();
  EXPECT_TRUE(log.contains("a second start asked for this window")) << log.toStdString();

  first.process().terminate();  // SIGTERM: the normal shutdown runs
  ASSERT_TRUE(first.process().waitForFinished(10000));
  EXPECT_EQ(first.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.process().exitCode(), 0);
  EXPECT_FALSE(std::filesystem::exists(working + "/tmp.avi")) << "the preview temporary is removed at exit";

  // With the first gone, the next start is the running instance again.
  GuiProcess third(home);
  third.process().start();
  ASSERT_TRUE(third.process().waitForStarted(10000));
  // A false result after 1.5 s means the third start is still running: it became the primary
  // instead of handing off and ending.
  EXPECT_FALSE(third.process().waitForFinished(1500));
  third.process().terminate();
  EXPECT_TRUE(third.process().waitForFinished(10000));
}

// The lock is held by an InstanceLock in this process with nothing listening, so Start must report
// a running instance that gave no answer, not become the primary.
TEST(SingleInstance, LockHeldWithoutAnAnsweringWindowIsReported) {
  test::TempDir folder;
  platform::InstanceLock other;
  ASSERT_EQ(other.Acquire(folder / "kestrova.lock"), platform::InstanceLock::State::kAcquired);
  SingleInstance instance(QString::fromStdString(folder.path()));
  EXPECT_EQ(instance.Start(), SingleInstance::Outcome::kRunningNoAnswer);
}

// Once Start reports kPrimary, another InstanceLock on the same file is refused, which shows the
// instance holds the lock while it lives.
TEST(SingleInstance, FirstStartTakesTheLock) {
  test::TempDir folder;
  SingleInstance instance(QString::fromStdString(folder.path()));
  EXPECT_EQ(instance.Start(), SingleInstance::Outcome::kPrimary);
  platform::InstanceLock other;
  EXPECT_EQ(other.Acquire(folder / "kestrova.lock"), platform::InstanceLock::State::kHeldElsewhere);
}

}  // namespace
}  // namespace kestrova::ui
