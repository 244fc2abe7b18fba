/*
 * isatty is checked on the standard descriptors: stderr alone for progress, and stdin together
 * with stderr for questions.
 */
#include "platform/Terminal.h"

#include <unistd.h>

namespace kestrova::platform {

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool CanAskOnTerminal() { return ::isatty(STDIN_FILENO) != 0 && ::isatty(STDERR_FILENO) != 0; }

}  // namespace kestrova::platform
