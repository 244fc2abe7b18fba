// kestrova scan SOURCE: a deep scan (or with --quick the quick scan, which
// lists every deleted file, every file inside a deleted folder, and the
// folders leading to them) printed as the result tree.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/Commands.h"
#include "cli/FoundTree.h"
#include "cli/Output.h"
#include "cli/ScanChoiceOptions.h"

namespace kestrova::cli {

namespace {

struct ScanOptions {
  std::string source;
  bool json = false;
  bool progress = false;
  ScanChoice choice;
};

// When FormatFileTime yields an empty string, the table shows four dashes so the column is never
// blank.
std::string DateOrDashes(uint64_t fileTime) {
  const std::string text = FormatFileTime(fileTime);
  return text.empty() ? "----" : text;
}

// In JSON, empty time strings from FormatFileTime stay as empty JSON strings rather than dashes.
void PrintJson(const ScanOptions& o, const QuickScan& scan) {
  std::printf("{\"source\": %s, \"file_system\": %s, \"records\": [", JsonString(o.source).c_str(),
              JsonString(scan.fileSystem).c_str());
  for (size_t i = 0; i < scan.entries.size(); ++i) {
    const FoundEntry& e = scan.entries[i];
    const FoundItemRecord& r = e.record;
    // Each record goes on its own indented line, and every record but the first is preceded by a
    // comma.
    std::printf(
        "%s\n  {\"path\": %s, \"name\": %s, \"folder\": %s, \"deleted\": %s, \"intact\": %s, \"size\": %llu, "
        "\"written\": %s, \"created\": %s, \"accessed\": %s, \"first_unit\": %d}",
        i == 0 ? "" : ",", JsonString(e.path).c_str(), JsonString(r.Name()).c_str(),
        r.isFolder != 0 ? "true" : "false", e.deleted ? "true" : "false", r.isIntact != 0 ? "true" : "false",
        static_cast<unsigned long long>(r.fileSize), JsonString(FormatFileTime(r.writeTime)).c_str(),
        JsonString(FormatFileTime(r.creationTime)).c_str(), JsonString(FormatFileTime(r.accessTime)).c_str(),
        r.firstUnit);
  }
  // The newline before the closing bracket is written only when records were printed, so an empty
  // scan prints "records": [] on one line.
  std::printf("%s], \"files\": %u, \"folders\": %u, \"hidden_damaged_photos\": %u}\n",
              scan.entries.empty() ? "" : "\n", scan.files, scan.folders, scan.hiddenFiles);
}

void PrintTable(const QuickScan& scan) {
  std::printf("%-7s %-8s %-8s %12s  %-19s  %-19s  %s\n", "TYPE", "STATE", "CONTENT", "SIZE", "WRITTEN",
              "CREATED", "PATH");
  for (const FoundEntry& e : scan.entries) {
    const FoundItemRecord& r = e.record;
    const bool folder = r.isFolder != 0;
    // Folders show no size and no content state; files show intact or damaged according to
    // isIntact.
    const std::string size = folder ? "-" : std::to_string(r.fileSize);
    std::printf("%-7s %-8s %-8s %12s  %-19s  %-19s  %s\n", folder ? "folder" : "file",
                e.deleted ? "deleted" : "live", folder ? "-" : (r.isIntact != 0 ? "intact" : "damaged"),
                size.c_str(), DateOrDashes(r.writeTime).c_str(), DateOrDashes(r.creationTime).c_str(),
                Printable(e.path).c_str());
  }
  std::printf("%u files, %u folders found\n", scan.files, scan.folders);
  // The count of hidden damaged photos gets its line only when it is nonzero.
  if (scan.hiddenFiles != 0)
    std::printf("%u damaged photos not listed (their first data no longer matches their type)\n",
                scan.hiddenFiles);
}

int RunScanCommand(const ScanOptions& o) {
  QuickScan scan;
  // JSON output makes the progress quiet, so a terminal shows no bar, while an asked-for
  // --progress still prints lines.
  const Result r = RunScan(o.source, o.choice, ChooseProgressMode(o.progress, o.json), scan);
  // A stop by the user goes to ReportStopped rather than being treated as a failure, and no
  // results are printed.
  if (r == STOP_BY_USER) return ReportStopped(scan);
  // Failures are reported from the details the scan filled in, in JSON form when --json was given.
  if (r != kSuccess) return ReportFailure(o.source, scan.failure, o.json);
  if (o.json)
    PrintJson(o, scan);
  else
    PrintTable(scan);
  return 0;
}

}  // namespace

void RegisterScanCommand(CLI::App& app) {
  auto options = std::make_shared<ScanOptions>();
  CLI::App* cmd = app.add_subcommand(
      "scan", "Deep scan (or --quick): list the found files and the folders leading to them");
  cmd->add_option("source", options->source,
                  "Image file, block device, disk:N, disk:N:FIRST:COUNT, IMAGE@N or IMAGE:FIRST:COUNT")
      ->required();
  cmd->add_flag("--json", options->json, "Print one JSON object");
  AddProgressOption(*cmd, options->progress);
  AddScanChoiceOptions(*cmd, options->choice);
  // The callback runs after parsing has filled the shared options, and the command's result
  // becomes the exit status.
  cmd->callback([options] { SetExitCode(RunScanCommand(*options)); });
}

}  // namespace kestrova::cli
