// kestrova recover SOURCE --out DIR (--all | --ext jpg,png,...): a deep scan
// (or with --quick the quick scan), then a copy of every found file (or of those with the given extensions)
// into DIR/<category>/<name>. Nothing in DIR is ever overwritten: a name that
// is taken gets "(1)", "(2)", ... before its extension. A DIR on the medium
// being scanned is refused unless --allow-same-device is given: files
// written there could overwrite the very sectors being recovered.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/FoundTree.h"
#include "cli/Output.h"
#include "cli/ProgressBar.h"
#include "cli/ScanChoiceOptions.h"
#include "core/Format.h"
#include "core/RecoverDestination.h"
#include "core/Text.h"
#include "engines/RecoveredFile.h"
#include "platform/BlockDevices.h"
#include "platform/Paths.h"
#include "platform/TerminationSignals.h"
#include "sources/SourceLocator.h"

namespace kestrova::cli {

namespace {

struct RecoverOptions {
  std::string source;
  std::string out;
  std::vector<std::string> extensions;
  bool all = false;
  bool allowSameDevice = false;
  bool progress = false;
  ScanChoice choice;
};

// One file's copy: the path the engine finally wrote to (a taken name moves
// on to "(n)"), and where the copy stands among all the chosen files.
struct CopyWatch {
  std::string path;
  ProgressBar* bar = nullptr;
  uint32_t number = 0;  // 1-based
  uint32_t count = 0;
  uint64_t bytesBefore = 0;  // of the files copied before this one
  uint64_t fileBytes = 0;
  uint64_t totalBytes = 0;
};

void ShowCopy(const CopyWatch& w, int32_t filePercent, bool force) {
  ProgressSnapshot s;
  s.doneBytes = w.bytesBefore + w.fileBytes * static_cast<uint64_t>(std::clamp(filePercent, 0, 100)) / 100;
  s.totalBytes = w.totalBytes;
  s.percent = w.totalBytes == 0 ? static_cast<int32_t>(w.number * 100 / std::max(w.count, 1U))
                                : static_cast<int32_t>(s.doneBytes * 100 / w.totalBytes);
  s.positionWord = "copied";
  s.detail = "file " + std::to_string(w.number) + " of " + std::to_string(w.count);
  w.bar->Update(s, force);
}

int32_t WatchCopy(void* user, int32_t percent, int32_t, int32_t, const char* destination) {
  auto* w = static_cast<CopyWatch*>(user);
  w->path = destination;
  ShowCopy(*w, percent, false);
  return platform::InterruptRequested() ? STOP_BY_USER : 0;
}

std::set<std::string> NormalisedExtensions(const std::vector<std::string>& list) {
  std::set<std::string> out;
  for (std::string ext : list) {
    if (ext.rfind("*.", 0) == 0) ext.erase(0, 2);
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    if (!ext.empty()) out.insert(ToLowerAscii(ext));
  }
  return out;
}

bool Wanted(const FoundItemRecord& r, const std::set<std::string>& extensions, bool all) {
  if (r.isFolder != 0) return false;
  return all || extensions.count(ToLowerAscii(ExtensionOf(r.Name()))) != 0;
}

// True when `out` lies on the disk range the source names. An image file is
// no device: a folder beside it leaves the scanned sectors alone.
bool OutLiesOnSource(const std::string& source, const std::string& out) {
  SourceLocator locator;
  // Without the sweep: a volume found inside an image lies on no disk.
  if (ResolveSourceLocator(source, locator) != kSuccess || locator.isImage) return false;
  return platform::PathLiesOnDiskRange(platform::ExistingFolderOf(out), locator.disk,
                                       static_cast<int64_t>(locator.firstSector),
                                       static_cast<int64_t>(locator.sectorCount));
}

int RunRecover(const RecoverOptions& o) {
  const std::set<std::string> extensions = NormalisedExtensions(o.extensions);
  if (!o.all && extensions.empty()) {
    std::fprintf(stderr, "kestrova: recover: choose --all or --ext with at least one extension\n");
    return 1;
  }
  if (!o.allowSameDevice && OutLiesOnSource(o.source, o.out)) {
    std::fprintf(stderr,
                 "kestrova: recover: %s is on the medium being scanned; files saved there can overwrite the "
                 "very files you want to recover. Choose a folder on another drive, or give "
                 "--allow-same-device to save there anyway\n",
                 Printable(o.out).c_str());
    return 1;
  }
  if (const Result r = EnsureFolder(o.out); r != kSuccess) return ReportError(o.out, r);
  QuickScan scan;
  const ProgressMode mode = ChooseProgressMode(o.progress);
  if (const Result r = RunScan(o.source, o.choice, mode, scan); r == STOP_BY_USER)
    return ReportStopped(scan);
  else if (r != kSuccess)
    return ReportFailure(o.source, scan.failure);

  std::vector<const FoundEntry*> chosen;
  uint64_t totalBytes = 0;
  for (const FoundEntry& e : scan.entries) {
    if (!Wanted(e.record, extensions, o.all)) continue;
    chosen.push_back(&e);
    totalBytes += e.record.fileSize;
  }
  const auto wanted = static_cast<uint32_t>(chosen.size());
  const int32_t rootSeparators = CountPathSeparators(o.out);
  ProgressBar bar(mode, "Recovering");
  uint64_t bytesBefore = 0;
  uint32_t recovered = 0;
  for (uint32_t i = 0; i < wanted && !platform::InterruptRequested(); ++i) {
    const FoundEntry& e = *chosen[i];
    const std::string destination = UniqueDestination(BuildRecoverDestination(o.out, e.record.Name()));
    CopyWatch watch{destination, &bar, i + 1, wanted, bytesBefore, e.record.fileSize, totalBytes};
    ShowCopy(watch, 0, false);
    scan.engine->SetCallbacks(nullptr, &WatchCopy, &watch, 100);
    const Result r = scan.engine->Recover(&e.record, destination, rootSeparators);
    bytesBefore += e.record.fileSize;
    bar.Finish();
    if (r == kSuccess) {
      ++recovered;
      std::printf("Recovered  %s -> %s\n", Printable(e.path).c_str(), Printable(watch.path).c_str());
    } else {
      std::printf("Failed     %s -> %s: %s (code %d)\n", Printable(e.path).c_str(),
                  Printable(watch.path).c_str(), ResultMessage(r).c_str(), r);
      if (r < 0) break;
    }
  }
  std::printf("Recovered %u of %u files to %s\n", recovered, wanted, Printable(o.out).c_str());
  if (platform::InterruptRequested()) {
    std::fprintf(stderr, "kestrova: stopped before every file was copied\n");
    return platform::kInterruptedExitStatus;
  }
  return recovered == wanted ? 0 : 2;
}

}  // namespace

void RegisterRecoverCommand(CLI::App& app) {
  auto options = std::make_shared<RecoverOptions>();
  CLI::App* cmd = app.add_subcommand("recover",
                                     "Deep scan (or --quick), then copy the found files into "
                                     "DIR/<category>/<name> (exit 2: some files failed)");
  cmd->add_option("source", options->source,
                  "Image file, block device, disk:N, disk:N:FIRST:COUNT, IMAGE@N or IMAGE:FIRST:COUNT")
      ->required();
  cmd->add_option("--out", options->out, "Folder to copy the files into (created when missing)")->required();
  auto* ext = cmd->add_option("--ext", options->extensions, "Only files with these extensions (jpg,png,...)")
                  ->delimiter(',');
  auto* all = cmd->add_flag("--all", options->all, "Every found file");
  ext->excludes(all);
  cmd->add_flag("--allow-same-device", options->allowSameDevice,
                "Save into DIR even when it lies on the medium being scanned");
  AddProgressOption(*cmd, options->progress);
  AddScanChoiceOptions(*cmd, options->choice);
  cmd->callback([options] { SetExitCode(RunRecover(*options)); });
}

}  // namespace kestrova::cli
