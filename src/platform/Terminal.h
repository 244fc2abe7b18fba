#pragma once
// Whether the program talks to a person at a terminal, which decides
// whether a progress line that redraws itself is shown.

namespace kestrova::platform {

bool StderrIsTerminal();

// A question can be asked only where a person both sees it and can answer.
bool CanAskOnTerminal();

}  // namespace kestrova::platform
