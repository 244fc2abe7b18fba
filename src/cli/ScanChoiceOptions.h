#pragma once
// The options by which the scan and recover commands choose the quick or
// the deep scan and what happens to a saved deep scan of the same source.
#include <CLI/CLI.hpp>

#include "cli/FoundTree.h"

namespace kestrova::cli {

// --quick, and --resume / --restart (one at most).
void AddScanChoiceOptions(CLI::App& command, ScanChoice& choice);

// --progress: a plain progress line each second when standard error is no
// terminal (on a terminal the live bar is always shown).
void AddProgressOption(CLI::App& command, bool& progress);

}  // namespace kestrova::cli
