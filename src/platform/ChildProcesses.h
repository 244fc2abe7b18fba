#pragma once
// The helper processes (media players and the like) that Kestrova started
// itself. Ending "the players" means ending these and nothing else: a user's
// own process of the same name is never touched.
//
// A process is held through a pidfd taken when it is registered, so a
// signal can never reach an unrelated process that reused the id.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <mutex>
#include <vector>

namespace kestrova::platform {

class ChildProcesses {
 public:
  static ChildProcesses& Instance();

  ChildProcesses() = default;
  ~ChildProcesses();
  ChildProcesses(const ChildProcesses&) = delete;
  ChildProcesses& operator=(const ChildProcesses&) = delete;

  // Registers a process this program started; call it right after the start.
  // False when the process is already gone.
  bool Register(pid_t pid);
  // Drops a process whose owner saw it end (and reaped it).
  void Forget(pid_t pid);
  size_t Count() const;

  // Ends every registered process: SIGTERM, then SIGKILL for those still
  // running after `grace`. Each ended child of this process is reaped; the
  // registry is empty afterwards.
  void TerminateAll(std::chrono::milliseconds grace = std::chrono::milliseconds(500));

 private:
  struct Child {
    pid_t pid;
    int pidfd;
  };

  mutable std::mutex mutex_;
  std::vector<Child> children_;
};

}  // namespace kestrova::platform
