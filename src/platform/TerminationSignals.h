#pragma once
// SIGTERM, SIGINT and SIGHUP turned into a readable file descriptor, so the
// desktop app can leave its event loop and run its normal shutdown (ending
// its helper processes, removing its temporary files) when it is asked to end.
namespace kestrova::platform {

// Installs the handlers once and returns the descriptor that becomes
// readable when one of the signals arrives; -1 when it cannot be set up.
int TerminationSignalFd();

}  // namespace kestrova::platform
