/*
 * Registers the scan-choice flags on a command, each setting a field of a ScanChoice held by
 * reference, so that object must outlive parsing; also binds --progress to a caller's bool.
 */
#include "cli/ScanChoiceOptions.h"

namespace kestrova::cli {

void AddScanChoiceOptions(CLI::App& command, ScanChoice& choice) {
  command.add_flag_callback(
      "--quick", [&choice] { choice.deep = false; },
      "Quick scan: read the file system that is there instead of sweeping every sector");
  auto* resume = command.add_flag_callback(
      "--resume", [&choice] { choice.saved = SavedScan::Resume; },
      "Continue a saved deep scan of the same source where it stopped");
  auto* restart = command.add_flag_callback(
      "--restart", [&choice] { choice.saved = SavedScan::Restart; },
      "Forget a saved deep scan of the same source and start over");
  // Giving both --resume and --restart is a parse error.
  resume->excludes(restart);
}

void AddProgressOption(CLI::App& command, bool& progress) {
  command.add_flag("--progress", progress,
                   "Print a progress line each second also when standard error is no terminal");
}

}  // namespace kestrova::cli
