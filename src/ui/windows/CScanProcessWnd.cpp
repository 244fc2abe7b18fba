/*
 * Runs the scan window's worker, which scans each chosen medium in turn. For each one it makes an
 * engine, settles the scan folder, then runs the engine's scan with OnScanProgress as its report
 * handler. The engine comes from the test maker when one is set, and otherwise from the image or
 * partition factory. OnScanProgress runs on the engine's side under the scan kind's lock: it posts
 * the labels and the bar, and stores the medium's file count in counted_, which FilesCounted sums
 * under the same lock. The window ends failed when no engine can be made; otherwise it ends OK and
 * posts the scan-finished event to the owner, also after a cancel.
 */
#include "ui/windows/CScanProcessWnd.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include "app/ScanResumeIndex.h"
#include "core/Format.h"
#include "engines/EngineFactory.h"
#include "engines/deep/CProfessionalRecovery.h"
#include "ui/skin/LanguageTexts.h"
#include "ui/windows/CMessageBox.h"
#include "ui/windows/StageText.h"
#include "ui/windows/WorkflowEvents.h"
#include "ui/workflow/LocaleText.h"

namespace kestrova::ui {

namespace {

// One lock and cancel flag shared by every scan window, so that the static OnScanProgress reaches
// them without an instance.
WorkerKindState& ScanKind() {
  static WorkerKindState state;
  return state;
}

// The maker lives for the whole process; while it is empty, OpenEngine uses the engine factory.
CScanProcessWnd::EngineMaker& Maker() {
  static CScanProcessWnd::EngineMaker maker;
  return maker;
}

QString CountText(const char* key, uint64_t value) {
  return MessageText(key) + u' ' + QString::number(value);
}

}  // namespace

CScanProcessWnd::CScanProcessWnd(QWidget* owner, std::vector<SourceEntry*> entries, bool deep)
    : CProgressWnd(owner, QStringLiteral("xml/ScanProcessWnd.xml"), "ScanWnd", QSize(450, 250), ScanKind()),
      entries_(std::move(entries)),
      deep_(deep) {
  for (const char* name : {"stage", "percent", "time", "sectors", "totalfile"})
    Controls().Need<QLabel>(QString::fromLatin1(name));
  Controls().Need<QProgressBar>(QStringLiteral("progress"))->setRange(0, 100);
  Controls().Need<QPushButton>(QStringLiteral("cancelbtn"));
  Controls().Need<QPushButton>(QStringLiteral("closebtn"));
}

CScanProcessWnd::~CScanProcessWnd() { StopWorker(); }

void CScanProcessWnd::SetEngineMakerForTesting(EngineMaker maker) { Maker() = std::move(maker); }

// Close and cancel share one confirmation; any other name is left to the base class by returning
// false.
bool CScanProcessWnd::OnClick(const QString& name) {
  if (name != QLatin1String("closebtn") && name != QLatin1String("cancelbtn")) return false;
  // On OK the engine stops at its next report and the worker ends the
  // window as after a finished scan, so what was found is still collected.
  ConfirmCancel("MSG0709", {MessageText("MSG0828"), MessageText("MSG0829")});
  return true;
}

// Sums the last count of every medium scanned so far, so earlier media keep theirs: 120 and then
// 45 give 165.
uint64_t CScanProcessWnd::FilesCounted() const {
  std::lock_guard guard(ScanKind().lock);
  uint64_t total = 0;
  for (const uint64_t count : counted_) total += count;
  return total;
}

void CScanProcessWnd::RunWorker() {
  {
    std::lock_guard guard(ScanKind().lock);
    // The progress handler reads runStart_ under the lock, so it is written under it as well.
    runStart_ = std::chrono::steady_clock::now();
  }
  for (SourceEntry* entry : entries_) {
    if (Kind().Cancelled()) break;
    {
      std::lock_guard guard(ScanKind().lock);
      // A fresh zero slot for each medium before its scan, so the handler's write to back() lands
      // on this medium's count; a medium whose scan reports nothing keeps 0.
      counted_.push_back(0);
      entryStart_ = std::chrono::steady_clock::now();
      entryBytes_ = entry->IsImage() ? entry->imageBytes : entry->volume.totalBytes;
    }
    PostText(QStringLiteral("stage"), StageText(*entry, "MSG0702", "MSG0703"));
    // A missing engine ends the window as failed, without the scan-finished event; media scanned
    // before keep their engines.
    if (!OpenEngine(*entry)) {
      EndWindow(kResultFailed);
      return;
    }
    PrepareScanFolder(*entry);
    // Checked again because the resume question in PrepareScanFolder can take a while.
    if (Kind().Cancelled()) break;
    entry->engine->SetCallbacks(&CScanProcessWnd::OnScanProgress, nullptr, this, 100);
    if (entry->engine->Scan() == STOP_BY_USER) break;
  }
  // Read after the loop, so a cancel during the last scan still counts as stopped.
  stopped_ = Kind().Cancelled();
  // The owner may be gone by the time the end runs; QPointer turns it null, and then no event is
  // posted.
  QPointer<QWidget> owner = parentWidget();
  EndWindow(kResultOk, [owner] {
    if (owner) QCoreApplication::postEvent(owner, new QEvent(kScanFinishedEvent));
  });
}

bool CScanProcessWnd::OpenEngine(SourceEntry& entry) {
  // The old engine is dropped first, so a failed make leaves entry.engine null and OpenEngine
  // returns false.
  entry.engine.reset();
  if (Maker()) {
    entry.engine = Maker()(entry, deep_);
  } else if (entry.IsImage()) {
    entry.engine = CreateEngineForImage(entry.imagePath, entry.sourceId, deep_);
  } else {
    const VolumeEntry& v = entry.volume;
    entry.engine = CreateEngineForPartition(v.diskNumber, static_cast<uint64_t>(v.firstSector),
                                            static_cast<uint64_t>(v.sectorCount), entry.sourceId, deep_);
  }
  return entry.engine != nullptr;
}

void CScanProcessWnd::PrepareScanFolder(SourceEntry& entry) {
  ScanResumeIndex& index = ScanResumeIndex::Instance();
  // Only an engine of the deep type has a saved scan to settle; any other engine is handled as a
  // quick scan.
  auto* deep = dynamic_cast<CProfessionalRecovery*>(entry.engine.get());
  entry.lastScanQuick = deep == nullptr;
  entry.quickScanFolder.clear();
  if (deep == nullptr) {
    // A quick scan always writes a new scan folder, dropped at the next scan.
    index.BeginNewScan();
    entry.quickScanFolder = index.CurrentFolder();
    return;
  }
  // The user is asked only when the deep engine reports a saved scan.
  if (!deep->ResumeFlag()) return;
  const int answer = AskFromWorker(CMessageBox::kQuestion, MessageText("MSG1206"),
                                   {MessageText("MSG0830"), MessageText("MSG0831")});
  // A window that goes away while asking is no answer: the saved scan stays.
  if (answer == kResultOk || Kind().Cancelled()) return;
  index.DeleteScan(deep->ResumeRecord().scanFolder);
  deep->ClearResumeFlag();
}

int32_t CScanProcessWnd::OnScanProgress(void* user, int32_t progress, int32_t weightPercent,
                                        int32_t remainingSeconds, uint64_t doneSectors, uint64_t totalSectors,
                                        uint64_t filesFound) {
  auto* self = static_cast<CScanProcessWnd*>(user);
  std::lock_guard guard(ScanKind().lock);
  if (ScanKind().cancel) return STOP_BY_USER;
  // The engine's progress scaled by its weight: progress 80 at weight 50 gives 40. The int64
  // product cannot overflow.
  const auto percent = static_cast<int>(int64_t{progress} * weightPercent / 100);
  // Beside the time left: the time spent, and how fast the medium is read.
  const auto now = std::chrono::steady_clock::now();
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - self->runStart_).count();
  const double entrySeconds = std::chrono::duration<double>(now - self->entryStart_).count();
  QString time = remainingSeconds == -1 ? MessageText("MSG0705")
                                        : MessageText("MSG0708") + u' ' +
                                              QString::fromStdString(FormatDuration(remainingSeconds));
  time += QStringLiteral("   ") + MessageText("MSG0710") + u' ' +
          QString::fromStdString(FormatDuration(static_cast<int32_t>(elapsed)));
  // Speed is shown only when the sector total and the medium size are known and at least a second
  // has passed. For 1,000,000,000 bytes with 250 of 1000 sectors done after 10 s, that is
  // 250,000,000 bytes read, shown as 25,000,000 bytes per second.
  if (totalSectors != 0 && self->entryBytes_ > 0 && entrySeconds >= 1) {
    const double done = static_cast<double>(self->entryBytes_) * static_cast<double>(doneSectors) /
                        static_cast<double>(totalSectors);
    time +=
        QStringLiteral("   ") + SizeText(static_cast<int64_t>(done / entrySeconds)) + QStringLiteral("/s");
  }
  self->PostText(QStringLiteral("time"), time);
  self->PostProgress(percent);
  self->PostText(QStringLiteral("percent"), PercentText("MSG0704", percent));
  const bool counts = totalSectors != 0;
  // Overwrites rather than adds, because the engine reports a running total.
  if (!self->counted_.empty()) self->counted_.back() = filesFound;
  if (counts) {
    self->PostText(
        QStringLiteral("sectors"),
        QStringLiteral("%1 %2 / %3").arg(MessageText("MSG0706")).arg(doneSectors).arg(totalSectors));
    self->PostText(QStringLiteral("totalfile"), CountText("MSG0707", filesFound));
  }
  // Without a sector total the sector and file-count labels are hidden instead of showing stale
  // text.
  self->PostVisible(QStringLiteral("sectors"), counts);
  self->PostVisible(QStringLiteral("totalfile"), counts);
  // Zero lets the engine go on; only a cancel answers STOP_BY_USER.
  return 0;
}

}  // namespace kestrova::ui
