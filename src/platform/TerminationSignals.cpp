/*
 * There are two signal setups. TerminationSignalFd makes each signal write one byte into a
 * non-blocking self-pipe whose read end a loop can poll. CatchInterrupts sets a flag on the first
 * SIGINT or SIGTERM and exits on the second.
 */
#include "platform/TerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <initializer_list>

namespace kestrova::platform {

namespace {

int g_pipe[2] = {-1, -1};

void OnSignal(int) {
  // errno is saved around the write, because the code the signal interrupted may be about to read
  // it.
  const int saved = errno;
  const char byte = 1;
  // With the pipe full, the non-blocking write fails instead of blocking the handler; the bytes
  // already queued still wake the reader.
  [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
  errno = saved;
}

std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

void OnInterrupt(int) {
  // exchange returns the previous value, so only a second signal sees true and calls _exit.
  if (g_interrupted.exchange(true)) ::_exit(kInterruptedExitStatus);
}

}  // namespace

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM}) ::sigaction(signal, &action, nullptr);
}

bool InterruptRequested() { return g_interrupted.load(); }

int TerminationSignalFd() {
  // A second call returns the existing read end without reinstalling the handlers.
  if (g_pipe[0] >= 0) return g_pipe[0];
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
  return g_pipe[0];
}

}  // namespace kestrova::platform
