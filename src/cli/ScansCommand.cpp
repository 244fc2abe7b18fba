// kestrova scans: the saved deep scans that the resume index knows, with
// how far each one got.
#include <cstdio>

#include "app/ScanResumeIndex.h"
#include "cli/Commands.h"
#include "cli/FoundTree.h"

namespace kestrova::cli {

namespace {

int RunScans() {
  const ScanResumeIndex& index = ScanResumeIndex::Instance();
  if (index.Records().empty()) {
    std::printf("No saved scans.\n");
    return 0;
  }
  std::printf("%-40s %-10s %-12s %s\n", "SOURCE", "STATE", "FILES FOUND", "SCAN FOLDER");
  for (const ScanResumeRecord& r : index.Records()) {
    const std::string source = !r.imagePath.empty()
                                   ? r.imagePath
                                   : "disk:" + std::to_string(r.diskNumber) + ":" +
                                         std::to_string(r.firstSector) + ":" + std::to_string(r.sectorCount);
    // An extent length of 0 marks a sweep that went to the end.
    const bool complete = r.resume[1] == 0;
    std::printf("%-40s %-10s %-12lld %s\n", Printable(source).c_str(), complete ? "complete" : "stopped",
                static_cast<long long>(r.resume[4]), Printable(r.scanFolder).c_str());
  }
  return 0;
}

}  // namespace

void RegisterScansCommand(CLI::App& app) {
  CLI::App* cmd = app.add_subcommand("scans", "List the saved deep scans that --resume can continue");
  cmd->callback([] { SetExitCode(RunScans()); });
}

}  // namespace kestrova::cli
