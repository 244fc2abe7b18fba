#pragma once
// What the scan and recover commands share: opening the quick engine of a
// source, running its scan, and walking the found records as the result tree
// shows them (each folder before its contents). Works with any engine the
// factory builds.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/Failure.h"
#include "cli/ProgressBar.h"
#include "core/FoundItemRecord.h"
#include "core/ResultCode.h"
#include "engines/IFileRecoveryParse.h"

namespace kestrova::cli {

struct FoundEntry {
  FoundItemRecord record;
  std::string path;   // from the root, "/" separated; folders end with "/"
  int32_t depth = 0;  // the folder key depth of a folder record
  bool deleted = false;
};

struct QuickScan {
  std::unique_ptr<IFileRecoveryParse> engine;
  std::string fileSystem;  // "FAT", "NTFS", ...
  std::vector<FoundEntry> entries;
  uint32_t files = 0;
  uint32_t folders = 0;
  uint32_t hiddenFiles = 0;  // counted under the root but left out of listings (damaged photos)
  Failure failure;           // why the scan failed, when it did
};

// What to do with a saved deep scan of the same source.
enum class SavedScan { Ask, Resume, Restart };

struct ScanChoice {
  bool deep = true;
  SavedScan saved = SavedScan::Ask;
};

// Opens the engine for SOURCE, starts a new scan folder, scans and collects
// the tree. 50 when no quick engine reads the source's file system.
Result RunQuickScan(const std::string& source, ProgressMode progress, QuickScan& out);
// The same with the deep scan unless `choice` asks for the quick engines. A
// saved deep scan of the source is resumed or started over as `choice` says;
// Ask asks on a terminal and starts over (saying so) without one.
Result RunScan(const std::string& source, const ScanChoice& choice, ProgressMode progress, QuickScan& out);

// After a scan stopped by Ctrl-C or SIGTERM: says so on standard error, and
// how to resume when the deep scan was saved; returns the exit status 130.
int ReportStopped(const QuickScan& scan);

// "YYYY-MM-DD HH:MM:SS" of a raw FILETIME (no time-zone change), or "" for 0.
std::string FormatFileTime(uint64_t fileTime);

// A name from a medium made fit for a terminal: control characters become '?'.
std::string Printable(const std::string& text);

}  // namespace kestrova::cli
