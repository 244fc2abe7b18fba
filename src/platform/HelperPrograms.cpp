/*
 * Finds and runs helper programs with posix_spawn, giving each one its own process group, stdin
 * from /dev/null, and stdout and stderr merged into one pipe. StartProgram returns the pid and the
 * read end of that pipe. The caller then either streams the output with FollowOutputToExit, or
 * uses RunProgram, which collects output up to a cap before a deadline, kills the group on timeout
 * and reaps the child. EndProgramGroup depends on the group id being the leader's pid, which holds
 * only while that leader is unreaped.
 */
#include "platform/HelperPrograms.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

// Passed to the spawned program so that it inherits this process's environment.
extern char** environ;

namespace kestrova::platform {

namespace {

bool IsExecutableFile(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// Waits for the started program and gives its exit code (-1 for a signal or
// when it was reaped elsewhere).
int Reap(pid_t pid) {
  int status = 0;
  // Blocks until the program ends; any error other than EINTR, such as a child already reaped,
  // gives -1.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True once the program has ended (it is left for Reap).
bool HasExited(pid_t pid) {
  siginfo_t info{};
  // WNOWAIT leaves the child waitable for Reap; a waitid error counts as ended so that callers
  // stop waiting, and while the child runs si_pid stays at its zeroed 0.
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
  return info.si_pid != 0;
}

}  // namespace

std::string FindProgram(const std::string& name) {
  if (name.empty()) return {};
  // A name containing a slash is checked as given, with no PATH search.
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t from = 0;
  // Using <= searches the text after the last colon too, so "/usr/bin:" tries "/usr/bin" and then
  // ".".
  while (from <= dirs.size()) {
    size_t colon = dirs.find(':', from);
    if (colon == std::string::npos) colon = dirs.size();
    const std::string dir = dirs.substr(from, colon - from);
    // An empty PATH entry stands for the current directory.
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    from = colon + 1;
  }
  return {};
}

bool StartProgram(const std::vector<std::string>& argv, StartedProgram& started) {
  if (argv.empty()) return false;
  int pipeFds[2];
  // Both ends are close-on-exec, and the dup2 copies onto 1 and 2 do not carry the flag, so the
  // program keeps only those.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  // Group 0 puts the program in a new group whose id is its own pid.
  posix_spawnattr_setpgroup(&attributes, 0);
  // The program starts with default signal handling, whatever this process
  // blocks or ignores.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  // Only these four signals are reset; any other signal this process ignores stays ignored in the
  // program.
  for (int number : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, number);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawnp searches PATH for args[0] itself and returns its error rather than setting errno.
  const int error = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipeFds[1]);
  if (error != 0) {
    ::close(pipeFds[0]);
    return false;
  }
  started.pid = pid;
  started.outputFd = pipeFds[0];
  return true;
}

void FollowOutputToExit(StartedProgram& started, const std::function<void(const char*, size_t)>& chunk) {
  char buffer[4096];
  for (;;) {
    // Blocks with no timeout until output arrives or every writer has closed.
    const ssize_t got = ::read(started.outputFd, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    // End of file or a read error ends the loop; the program is then waited for without a limit.
    if (got <= 0) break;
    chunk(buffer, static_cast<size_t>(got));
  }
  ::close(started.outputFd);
  started.outputFd = -1;
  while (::waitpid(started.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void EndProgramGroup(pid_t pid) {
  if (pid <= 0) return;
  // The group id is the unreaped leader's id, so it names no one else's processes.
  ::kill(-pid, SIGKILL);
}

ProgramOutcome RunProgram(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                          size_t maxOutput) {
  ProgramOutcome outcome;
  StartedProgram program;
  if (!StartProgram(argv, program)) return outcome;
  outcome.started = true;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char chunk[4096];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      outcome.timedOut = true;
      break;
    }
    pollfd entry{program.outputFd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // A poll timeout loops back, so the deadline check above records timedOut.
    if (ready <= 0) continue;
    const ssize_t got = ::read(program.outputFd, chunk, sizeof(chunk));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // every writer closed the pipe: the program is done
    // The output never exceeds maxOutput, so room cannot wrap: with 10000 allowed and 9000 held, a
    // 4096-byte chunk adds 1000, and later chunks are read and dropped so that the pipe keeps
    // draining.
    const size_t room = maxOutput - outcome.output.size();
    outcome.output.append(chunk, std::min(room, static_cast<size_t>(got)));
  }
  // A program that closed its output but lingers is ended when the time is up.
  while (!outcome.timedOut && !HasExited(program.pid)) {
    if (std::chrono::steady_clock::now() >= deadline)
      outcome.timedOut = true;
    else
      ::usleep(5000);
  }
  // The kill comes before Reap, while the group id still belongs to this program, and without it
  // Reap would block on a hung program.
  if (outcome.timedOut) EndProgramGroup(program.pid);
  ::close(program.outputFd);
  // A program ended by the kill reports -1.
  outcome.exitCode = Reap(program.pid);
  return outcome;
}

}  // namespace kestrova::platform
