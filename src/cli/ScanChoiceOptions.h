#pragma once
// The options by which the scan and recover commands choose the quick or
// the deep scan and what happens to a saved deep scan of the same source.
#include <CLI/CLI.hpp>

#include "cli/FoundTree.h"

namespace kestrova::cli {

// --quick, and --resume / --restart (one at most).
void AddScanChoiceOptions(CLI::App& command, ScanChoice& choice);

}  // namespace kestrova::cli
