#pragma once
// Starting the helper programs the preview hands files to (media players,
// the office converter): output captured through a pipe, each program in a
// process group of its own so that ending it also ends what it started, and
// nothing but a process this program started is ever signalled.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kestrova::platform {

// The full path of `name` found on PATH (or `name` itself when it holds a
// '/' and is executable); "" when there is none.
std::string FindProgram(const std::string& name);

struct StartedProgram {
  pid_t pid = -1;
  int outputFd = -1;  // standard output and error of the program; the caller closes it
};

// Starts argv[0] (looked up on PATH) with no input and its output into a
// pipe, as the leader of a new process group. False when it cannot start.
bool StartProgram(const std::vector<std::string>& argv, StartedProgram& started);

// Hands each piece of a started program's output to `chunk` until the
// program closes it, then closes the pipe and reaps the program.
void FollowOutputToExit(StartedProgram& started, const std::function<void(const char*, size_t)>& chunk);

// Ends the process group a started program leads. Only valid while the
// program has not been reaped.
void EndProgramGroup(pid_t pid);

struct ProgramOutcome {
  bool started = false;
  bool timedOut = false;  // ended by the watchdog
  int exitCode = -1;      // -1 when it did not exit normally
  std::string output;     // at most maxOutput bytes; the rest is read and dropped
};

// Runs a program to its end, ending its process group when `timeout` passes
// first.
ProgramOutcome RunProgram(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                          size_t maxOutput = 64 * 1024);

}  // namespace kestrova::platform
