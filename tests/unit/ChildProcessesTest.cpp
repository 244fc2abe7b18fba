/*
 * Checks the child-process registry against real shells that are spawned, registered, and then
 * ended by TerminateAll, dropped by Forget, or refused by Register. Each check ends with waitpid,
 * so a pass means the process was both stopped and reaped.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/ChildProcesses.h"

extern char** environ;

namespace kestrova::platform {
namespace {

pid_t StartShell(const char* script) {
  const char* argv[] = {"/bin/sh", "-c", script, nullptr};
  pid_t pid = -1;
  // posix_spawn reports failure through its return value, so any nonzero result becomes -1, which
  // ASSERT_GT rejects.
  if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
  return pid;
}

// True once the process is gone and reaped: waitpid no longer knows it.
bool Reaped(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD; }

TEST(ChildProcesses, EndsRegisteredHelpersAndReapsThem) {
  struct Case {
    const char* name;
    const char* script;
  };
  const Case cases[] = {
      {"ends on SIGTERM", "exec sleep 30"},
      {"ignores SIGTERM and is killed", "trap '' TERM; while :; do sleep 1; done"},
      {"already exited", "exit 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildProcesses registry;
    const pid_t pid = StartShell(c.script);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(registry.Register(pid));
    // Without this pause SIGTERM could arrive before the trap is set, and the second case would
    // behave like the first.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // lets the trap be installed
    const auto start = std::chrono::steady_clock::now();
    registry.TerminateAll(std::chrono::milliseconds(300));
    // The trapping shell never ends by itself, so this bound shows TerminateAll does not simply
    // wait for it to answer SIGTERM.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_EQ(registry.Count(), 0u);
    EXPECT_TRUE(Reaped(pid));
  }
}

TEST(ChildProcesses, LeavesUnregisteredAndForgottenProcessesAlone) {
  ChildProcesses registry;
  const pid_t mine = StartShell("exec sleep 30");
  const pid_t forgotten = StartShell("exec sleep 30");
  ASSERT_GT(mine, 0);
  ASSERT_GT(forgotten, 0);
  ASSERT_TRUE(registry.Register(mine));
  ASSERT_TRUE(registry.Register(forgotten));
  registry.Forget(forgotten);
  EXPECT_EQ(registry.Count(), 1u);
  registry.TerminateAll(std::chrono::milliseconds(300));
  EXPECT_TRUE(Reaped(mine));
  // Signal 0 only checks that the pid still exists; the next two lines stop and reap it so no
  // stray child is left.
  EXPECT_EQ(::kill(forgotten, 0), 0) << "a forgotten process must keep running";
  ::kill(forgotten, SIGKILL);
  ::waitpid(forgotten, nullptr, 0);
}

TEST(ChildProcesses, RefusesProcessesThatAreGone) {
  ChildProcesses registry;
  EXPECT_FALSE(registry.Register(0));
  EXPECT_FALSE(registry.Register(-1));
  const pid_t pid = StartShell("exit 0");
  ASSERT_GT(pid, 0);
  ::waitpid(pid, nullptr, 0);
  // Once reaped, the pid is no longer this process's child, so Register must refuse it just like 0
  // and -1.
  EXPECT_FALSE(registry.Register(pid));
  EXPECT_EQ(registry.Count(), 0u);
}

}  // namespace
}  // namespace kestrova::platform
