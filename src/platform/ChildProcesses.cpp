/*
 * Keeps one mutex-guarded list of started helper processes, each held by a pidfd opened when it is
 * registered. Register opens the pidfd and appends it, and Forget closes and drops the matching
 * entries. TerminateAll takes the whole list out under the lock, then signals and waits without
 * holding it, so a Register call made meanwhile goes into a fresh list. Ending a process goes
 * SIGTERM, one shared grace wait, SIGKILL for any that survive, then a non-blocking reap and close
 * of every pidfd.
 */
#include "platform/ChildProcesses.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

// glibc 2.36 declares these without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

namespace kestrova::platform {

namespace {

bool HasExited(int pidfd) {
  pollfd entry{pidfd, POLLIN, 0};
  // A pidfd polls readable once its process has ended; the zero timeout makes this a check that
  // never waits.
  return ::poll(&entry, 1, 0) > 0;
}

// Waits until every pidfd reports its process ended, or `timeout` passes.
void WaitForExit(const std::vector<int>& pidfds, std::chrono::milliseconds timeout) {
  // One deadline covers the whole list: with 500 ms of grace and a first process that takes 300
  // ms, the rest share the remaining 200 ms instead of getting 500 ms each.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (int pidfd : pidfds) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd entry{pidfd, POLLIN, 0};
    // A negative remainder is clamped to 0, so once the deadline has passed the remaining pidfds
    // are only checked; an EINTR retry reuses the same timeout.
    while (::poll(&entry, 1, static_cast<int>(std::max<int64_t>(left.count(), 0))) < 0 && errno == EINTR) {
    }
  }
}

}  // namespace

ChildProcesses& ChildProcesses::Instance() {
  static ChildProcesses registry;
  return registry;
}

ChildProcesses::~ChildProcesses() {
  for (const Child& child : children_) ::close(child.pidfd);
}

bool ChildProcesses::Register(pid_t pid) {
  if (pid <= 0) return false;
  // Fails when the process no longer exists, and then nothing is added.
  const int pidfd = ::pidfd_open(pid, 0);
  if (pidfd < 0) return false;
  std::lock_guard lock(mutex_);
  children_.push_back({pid, pidfd});
  return true;
}

void ChildProcesses::Forget(pid_t pid) {
  std::lock_guard lock(mutex_);
  // Closes the pidfd of every entry with this pid, duplicates included, before erase drops them.
  const auto gone = std::remove_if(children_.begin(), children_.end(), [&](const Child& child) {
    if (child.pid != pid) return false;
    ::close(child.pidfd);
    return true;
  });
  children_.erase(gone, children_.end());
}

size_t ChildProcesses::Count() const {
  std::lock_guard lock(mutex_);
  return children_.size();
}

void ChildProcesses::TerminateAll(std::chrono::milliseconds grace) {
  std::vector<Child> children;
  {
    std::lock_guard lock(mutex_);
    // Swapping empties the registry at once, so a later Forget or Count sees none of these
    // entries.
    children.swap(children_);
  }
  std::vector<int> running;
  for (const Child& child : children) {
    // Only processes that were running and accepted SIGTERM join the grace wait; every entry is
    // still checked again below.
    if (!HasExited(child.pidfd) && ::pidfd_send_signal(child.pidfd, SIGTERM, nullptr, 0) == 0) {
      running.push_back(child.pidfd);
    }
  }
  WaitForExit(running, grace);
  for (const Child& child : children) {
    if (!HasExited(child.pidfd)) {
      ::pidfd_send_signal(child.pidfd, SIGKILL, nullptr, 0);
      // Each survivor gets up to five seconds of its own after SIGKILL.
      WaitForExit({child.pidfd}, std::chrono::seconds(5));
    }
    // Reaps our own child; a process that is not our child answers ECHILD.
    siginfo_t info{};
    while (::waitid(P_PIDFD, static_cast<id_t>(child.pidfd), &info, WEXITED | WNOHANG) < 0 &&
           errno == EINTR) {
    }
    ::close(child.pidfd);
  }
}

}  // namespace kestrova::platform
