#include "platform/Terminal.h"

#include <unistd.h>

namespace kestrova::platform {

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace kestrova::platform
