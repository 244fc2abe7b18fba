#include "cli/FoundTree.h"

#include <cstdio>
#include <ctime>
#include <iostream>
#include <set>
#include <tuple>
#include <utility>

#include "app/LanguageStrings.h"
#include "app/ScanResumeIndex.h"
#include "cli/ProgressBar.h"
#include "cli/SourceArgument.h"
#include "engines/EngineFactory.h"
#include "engines/deep/CProfessionalRecovery.h"
#include "platform/Terminal.h"
#include "platform/TerminationSignals.h"
#include "sources/SourceEntries.h"
#include "sources/SourceLocator.h"

namespace kestrova::cli {

namespace {

struct ScanProgress {
  ProgressBar* bar = nullptr;
  uint32_t sectorSize = 512;
};

// Engines report their own share of the whole (a deep scan's quick part
// weighs 9, its sweep 90); only the sweep knows its sectors and files found.
int32_t ShowScanProgress(void* user, int32_t progress, int32_t weight, int32_t remainingSeconds,
                         uint64_t doneSectors, uint64_t totalSectors, uint64_t filesFound) {
  if (platform::InterruptRequested()) return STOP_BY_USER;
  const auto* p = static_cast<ScanProgress*>(user);
  ProgressSnapshot s;
  s.percent = progress * weight / 100;
  s.doneBytes = doneSectors * p->sectorSize;
  s.totalBytes = totalSectors * p->sectorSize;
  if (totalSectors != 0) s.filesFound = static_cast<int64_t>(filesFound);
  s.remainingSeconds = remainingSeconds > 0 ? remainingSeconds : -1;
  p->bar->Update(s);
  return 0;
}

Result OpenEngine(const SourceLocator& locator, bool deep, QuickScan& out) {
  BootArea area;
  if (const Result r = ReadSourceBootArea(locator, area, out.failure); r != kSuccess) return r;
  out.fileSystem = FileSystemClassName(area.fileSystem);
  out.engine = locator.isImage ? CreateEngineForImage(locator.imagePath, 0, deep)
                               : CreateEngineForPartition(locator.disk, locator.firstSector,
                                                          locator.sectorCount, 0, deep);
  if (out.engine != nullptr) return kSuccess;
  // No quick engine reads this file system. A whole-disk image holds its
  // file systems behind a partition table: the user should name one of them.
  out.failure.step = FailedStep::FindFileSystem;
  if (locator.isImage) {
    std::vector<VolumeEntry> entries;
    uint32_t sectorSize = 512;
    if (ListSourceEntries(locator, entries, sectorSize, out.failure.partitionTable) != kSuccess)
      out.failure.partitionTable.clear();
    out.failure.source = locator.imagePath;
  }
  return kErrorNotSupported;
}

// Depth-first, so every folder is followed by its contents. A folder key is
// expanded once, so a damaged log cannot make the walk repeat itself.
Result CollectTree(IFileRecoveryParse& engine, QuickScan& out) {
  std::vector<FoundEntry> stack;
  std::vector<FoundItemRecord> children;
  if (const Result r = engine.ListChildren(nullptr, 0, children); r != kSuccess) return r;
  auto push = [&stack](const std::vector<FoundItemRecord>& list, const std::string& prefix, int32_t depth,
                       bool parentDeleted) {
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      FoundEntry e;
      e.record = *it;
      e.depth = depth;
      e.path = prefix + std::string(it->Name()) + (it->isFolder != 0 ? "/" : "");
      // A quick scan reports a file only when it or its folder is deleted.
      e.deleted = it->isFolder != 0 ? (it->isDeleted != 0 || parentDeleted) : true;
      stack.push_back(std::move(e));
    }
  };
  push(children, "/", 1, false);
  std::set<std::tuple<int32_t, int32_t, int32_t>> expanded;
  while (!stack.empty()) {
    FoundEntry e = std::move(stack.back());
    stack.pop_back();
    out.entries.push_back(e);
    if (e.record.isFolder == 0) {
      ++out.files;
      continue;
    }
    ++out.folders;
    // Copies: the record is packed. Engines number their folders apart.
    const int32_t kind = e.record.engineKind;
    const int32_t firstUnit = e.record.firstUnit;
    if (!expanded.insert(std::make_tuple(kind, firstUnit, e.depth)).second) continue;
    children.clear();
    if (engine.ListChildren(&e.record, e.depth, children) != kSuccess) continue;
    push(children, e.path, e.depth + 1, e.deleted);
  }
  uint32_t counted = 0;
  if (engine.CountFiles(nullptr, 0, counted) == kSuccess && counted > out.files)
    out.hiddenFiles = counted - out.files;
  return kSuccess;
}

// Settles a saved deep scan of the source before the scan begins.
void SettleSavedScan(CProfessionalRecovery& deep, SavedScan saved) {
  if (!deep.ResumeFlag()) return;
  bool resume = saved == SavedScan::Resume;
  if (saved == SavedScan::Ask) {
    if (platform::CanAskOnTerminal()) {
      std::fprintf(stderr, "%s [y/n] ", LanguageStrings::Instance().Message("MSG1206").c_str());
      std::fflush(stderr);
      std::string answer;
      std::getline(std::cin, answer);
      resume = !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
    } else {
      std::fprintf(stderr,
                   "kestrova: a saved scan of this source was found; starting over "
                   "(--resume continues it, --restart starts over without this note)\n");
    }
  }
  if (resume) return;
  ScanResumeIndex::Instance().DeleteScan(deep.ResumeRecord().scanFolder);
  deep.ClearResumeFlag();
}

Result ScanSource(const std::string& source, const ScanChoice& choice, ProgressMode progress,
                  QuickScan& out) {
  SourceLocator locator;
  if (const Result r = ResolveSource(source, locator); r != kSuccess) return r;
  if (const Result r = OpenEngine(locator, choice.deep, out); r != kSuccess) return r;
  if (auto* deep = dynamic_cast<CProfessionalRecovery*>(out.engine.get()))
    SettleSavedScan(*deep, choice.saved);
  else
    ScanResumeIndex::Instance().BeginNewScan();
  ProgressBar bar(progress, "Scanning");
  ScanProgress report{&bar, locator.sectorSize};
  // Reported even without a bar: the report is where a Ctrl-C stops the scan.
  out.engine->SetCallbacks(&ShowScanProgress, nullptr, &report, 100);
  const Result scanned = out.engine->Scan();
  // The report lives on this stack: the engine must not call it later.
  out.engine->SetCallbacks(nullptr, nullptr, nullptr, 100);
  bar.Finish();
  if (scanned != kSuccess) return scanned;
  return CollectTree(*out.engine, out);
}

}  // namespace

Result RunQuickScan(const std::string& source, ProgressMode progress, QuickScan& out) {
  return RunScan(source, ScanChoice{false, SavedScan::Restart}, progress, out);
}

Result RunScan(const std::string& source, const ScanChoice& choice, ProgressMode progress, QuickScan& out) {
  platform::CatchInterrupts();
  const Result r = ScanSource(source, choice, progress, out);
  out.failure.code = r;
  if (NamesDevice(source)) out.failure.device = true;
  return r;
}

int ReportStopped(const QuickScan& scan) {
  const auto* deep = dynamic_cast<const CProfessionalRecovery*>(scan.engine.get());
  bool saved = false;
  if (deep != nullptr) {
    for (const ScanResumeRecord& record : ScanResumeIndex::Instance().Records())
      saved = saved || record.scanFolder == deep->ScanFolder();
  }
  if (saved)
    std::fprintf(stderr,
                 "kestrova: stopped; the scan is saved: run the same command with --resume to go on from "
                 "where it stopped\n");
  else
    std::fprintf(stderr, "kestrova: stopped\n");
  return platform::kInterruptedExitStatus;
}

std::string FormatFileTime(uint64_t fileTime) {
  if (fileTime == 0) return {};
  constexpr uint64_t kUnixEpoch = 116444736000000000ULL;  // 1970-01-01 in 100 ns units from 1601
  const auto seconds =
      static_cast<time_t>((static_cast<int64_t>(fileTime) - static_cast<int64_t>(kUnixEpoch)) / 10000000);
  tm fields{};
  if (gmtime_r(&seconds, &fields) == nullptr) return {};
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &fields);
  return text;
}

std::string Printable(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return out;
}

}  // namespace kestrova::cli
