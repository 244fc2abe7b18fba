#pragma once
// SIGTERM, SIGINT and SIGHUP turned into a readable file descriptor, so the
// desktop app can leave its event loop and run its normal shutdown (ending
// its helper processes, removing its temporary files) when it is asked to end.
namespace kestrova::platform {

// Installs the handlers once and returns the descriptor that becomes
// readable when one of the signals arrives; -1 when it cannot be set up.
int TerminationSignalFd();

// For a command-line job: the first SIGINT or SIGTERM only asks the job to
// stop (InterruptRequested turns true), so it can save what it has done; a
// second one ends the process at once with status 130.
void CatchInterrupts();
bool InterruptRequested();

// The exit status of a job stopped by SIGINT or SIGTERM, as shells report it.
inline constexpr int kInterruptedExitStatus = 130;

}  // namespace kestrova::platform
