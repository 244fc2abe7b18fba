// The deep scan itself: the quick phase, the sweep over the partition or its
// free extents, progress with a remaining-time estimate, checkpoints, and
// the saving of the scan's place for a later resume.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engines/deep/CProfessionalRecovery.h"
#include "engines/deep/ChunkReader.h"
#include "engines/deep/SweepCheckpoint.h"
#include "engines/filetype/CarveContext.h"
#include "scanlog/ScanLog.h"

namespace kestrova {

namespace {

constexpr int64_t kEstimateIntervalMs = 5000;
constexpr int64_t kCheckpointIntervalMs = 30000;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// KESTROVA_CHECKPOINT_MS shortens the interval for tests that kill a scan.
int64_t CheckpointIntervalMs() {
  const char* text = std::getenv("KESTROVA_CHECKPOINT_MS");
  if (text == nullptr) return kCheckpointIntervalMs;
  const long long value = std::atoll(text);
  return value > 0 ? value : kCheckpointIntervalMs;
}

bool EndsWith(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The main file of a saved log in the scan folder. Only names that start
// with the prefix count, and never a log's companion files, whatever order
// the folder lists them in.
std::string FindLogName(const std::string& folder, std::string_view prefix) {
  std::string best;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0 || EndsWith(name, "_Relation") || EndsWith(name, "_DirInfo")) continue;
    if (best.empty() || name < best) best = name;
  }
  return best;
}

}  // namespace

Result CProfessionalRecovery::OpenCarvingEngine(bool resumed, const std::string& logName) {
  if (resumed && !logName.empty()) {
    return scanImagePath_.empty()
               ? carve_.OpenPartitionWithLog(sectorSize_, disk_, logName, driveLetter_)
               : carve_.OpenImageWithLog(sectorSize_, scanImagePath_, logName, driveLetter_);
  }
  return scanImagePath_.empty()
             ? carve_.OpenDiskPartition(disk_, partitionStart_, partitionSectors_, driveLetter_)
             : carve_.OpenImageSource(scanImagePath_, driveLetter_);
}

void CProfessionalRecovery::BeginFormattedEngines(bool resumed, const SweepCheckpoint* checkpoint,
                                                  const std::string& fatLog, const std::string& ntfsLog) {
  fat_.BeginFormattedLog(resumed ? fatLog : std::string());
  ntfs_.StartNtfsScanLog(resumed ? ntfsLog : std::string());
  CarveContext& carving = TheCarveContext();
  bool restored = false;
  if (checkpoint != nullptr) {
    restored = fat_.RestoreState(checkpoint->fatState) == kSuccess;
    ntfs_.RestoreState(checkpoint->ntfsState);
    carving.tsContinuation = checkpoint->tsContinuation;
    carving.m2tsFollow = checkpoint->m2tsFollow;
    carving.tsExtents = checkpoint->tsExtents;
  } else {
    carving.tsContinuation = false;
    carving.m2tsFollow = false;
    carving.tsExtents.clear();
  }
  if (!restored) fat_.AddBootSectorGeometry();
}

// Free-extent mode gives the next extent at or after `start`; clipped to the
// partition, and ended when the map gives nothing or does not move forward,
// so that a map without extents can never hold the sweep up.
bool CProfessionalRecovery::NextExtent(bool freeMode, uint64_t& start, uint64_t& length) {
  if (!freeMode || quick_ == nullptr) {
    length = 0;
    return false;
  }
  const uint64_t asked = start;
  if (quick_->NextFreeExtent(start, length) == 0 || start < asked || start >= partitionSectors_) {
    length = 0;
    return false;
  }
  length = std::min(length, partitionSectors_ - start);
  return length != 0;
}

bool CProfessionalRecovery::FirstExtent(bool freeMode, uint64_t& start, uint64_t& length) {
  start = 0;
  if (!freeMode) {
    length = partitionSectors_;
    return length != 0;
  }
  return NextExtent(true, start, length);
}

uint64_t CProfessionalRecovery::CountTotal(bool freeMode) {
  if (!freeMode) return partitionSectors_;
  uint64_t total = 0;
  uint64_t start = 0;
  uint64_t length = 0;
  for (bool more = FirstExtent(true, start, length); more; more = NextExtent(true, start, length)) {
    total += length;
    start += length;
  }
  return total;
}

void CProfessionalRecovery::FlushLogs() {
  for (ScanLog* log : {carve_.Log(), fat_.Log(), ntfs_.Log()}) {
    if (log != nullptr && log->IsOpen()) log->Flush();
  }
}

bool CProfessionalRecovery::SaveCheckpoint(const DeepResumeValues& values) {
  SweepCheckpoint checkpoint;
  checkpoint.resume = values.ToArray();
  if (fat_.SaveState(checkpoint.fatState) != kSuccess) return false;
  ntfs_.SaveState(checkpoint.ntfsState);
  ScanLog* logs[kCheckpointLogs] = {carve_.Log(), fat_.Log(), ntfs_.Log()};
  for (size_t i = 0; i < kCheckpointLogs; ++i) {
    if (CaptureLog(logs[i], checkpoint.logs[i]) != kSuccess) return false;
  }
  const CarveContext& carving = TheCarveContext();
  checkpoint.tsContinuation = carving.tsContinuation;
  checkpoint.m2tsFollow = carving.m2tsFollow;
  checkpoint.tsExtents = carving.tsExtents;
  return WriteCheckpointFile(scanFolder_, checkpoint) == kSuccess;
}

void CProfessionalRecovery::SaveResume(const DeepResumeValues& values) {
  Index().SaveScan(driveLetter_, disk_, static_cast<int64_t>(partitionStart_),
                   static_cast<int64_t>(partitionSectors_), values.ToArray(), scanFolder_, scanImagePath_);
}

int32_t CProfessionalRecovery::ReportSweep(const DeepResumeValues& values, int32_t remainingSeconds) {
  if (scanCallback_ == nullptr) return 0;
  const uint64_t done = static_cast<uint64_t>(values.sectorsDone);
  const uint64_t percent = total_ == 0 ? 100 : std::min<uint64_t>(done * 100 / total_, 100);
  return scanCallback_(user_, static_cast<int32_t>(percent) + 10, 90, remainingSeconds, done, total_,
                       static_cast<uint64_t>(values.filesFound));
}

// Saved values that do not describe a place inside this partition (a
// damaged index or checkpoint) cannot be resumed from: a sweep over them
// would read nothing for ever or count past its total.
bool CProfessionalRecovery::ValuesFit(const DeepResumeValues& v) const {
  const auto sectors = static_cast<int64_t>(partitionSectors_);
  return v.extentStart >= 0 && v.extentStart <= sectors && v.extentLength >= 0 &&
         v.extentLength <= sectors - v.extentStart && v.extentSwept >= 0 && v.extentSwept <= sectors &&
         v.sectorsDone >= 0 && v.sectorsDone <= sectors && v.filesFound >= 0;
}

Result CProfessionalRecovery::Scan(std::string_view /*savedLogName*/) {
  ScanResumeIndex& index = Index();
  SweepCheckpoint checkpoint;
  bool resumed = resumeFlag_;
  bool haveCheckpoint = resumed && ReadCheckpointFile(resumeRecord_.scanFolder, checkpoint);
  DeepResumeValues values;
  if (resumed)
    values = DeepResumeValues::FromArray(haveCheckpoint ? checkpoint.resume : resumeRecord_.resume);
  if (resumed && !ValuesFit(values)) {
    index.DeleteScan(resumeRecord_.scanFolder);
    resumed = haveCheckpoint = false;
    values = DeepResumeValues{};
  }
  if (!resumed) index.BeginNewScan();
  scanFolder_ = resumed ? resumeRecord_.scanFolder : index.CurrentFolder();
  scanImagePath_ = imagePath_;
  PointLogsAt(scanFolder_);

  bool freeMode = false;
  if (quick_ != nullptr) {
    quick_->SetCallbacks(scanCallback_, nullptr, user_, WeightOf(ScanPhase::kDeepPrelude));
    freeMode = quick_->BuildAllocationMap() == kSuccess;
    const Result quick = quick_->Scan(resumed ? FindLogName(scanFolder_, "Fast_") : std::string());
    if (quick != kSuccess && quick != STOP_BY_USER) {
      // A file system too damaged for the quick engine (a boot sector it
      // refuses) is what the sweep is for: it goes on over every sector.
      quick_.reset();
      freeMode = false;
    } else if (quick != kSuccess) {
      if (resumed)
        SaveResume(values);
      else
        index.ReleaseScanNumber();
      imagePath_.clear();
      return quick;
    }
  }

  if (haveCheckpoint) {
    for (const LogCheckpoint& log : checkpoint.logs) CutLogBack(scanFolder_, log);
  }
  auto logName = [&](CheckpointLog which, std::string_view prefix) {
    if (!resumed) return std::string();
    return haveCheckpoint ? checkpoint.logs[which].name : FindLogName(scanFolder_, prefix);
  };
  OpenCarvingEngine(resumed, logName(kCarvingLog, "File_Type_"));
  BeginFormattedEngines(resumed, haveCheckpoint ? &checkpoint : nullptr, logName(kFatLog, "Pro_Fat_"),
                        logName(kNtfsLog, "Pro_Ntfs_"));

  total_ = CountTotal(freeMode);
  // A map that gives no extent at all leaves nothing to sweep; a quick
  // engine that claims a map but has none has its whole partition swept.
  if (freeMode && quick_ != nullptr) {
    uint64_t start = 0;
    uint64_t length = 0;
    if (quick_->NextFreeExtent(start, length) == 0) {
      freeMode = false;
      total_ = partitionSectors_;
    }
  }
  const Result result = Sweep(resumed, freeMode, values);

  // The checkpoint is taken before the engines finish, so that a resumed
  // sweep goes on from there and finishes once, with nothing written twice.
  SaveCheckpoint(values);
  SaveResume(values);
  fat_.FinishSweep();
  ntfs_.ListFolderCandidates();
  FlushLogs();
  if (scanCallback_ != nullptr && result == kSuccess) scanCallback_(user_, 100, 100, 0, 0, 0, 0);
  imagePath_.clear();
  return result;
}

Result CProfessionalRecovery::Sweep(bool resumed, bool freeMode, DeepResumeValues& values) {
  const int64_t filesBase = resumed ? values.filesFound : 0;
  uint64_t start = 0;
  uint64_t length = 0;
  uint64_t position = 0;
  if (resumed) {
    start = static_cast<uint64_t>(values.extentStart);
    length = static_cast<uint64_t>(values.extentLength);
    position = static_cast<uint64_t>(values.extentSwept);
  } else {
    FirstExtent(freeMode, start, length);
  }
  const uint32_t chunkSectors = std::max<uint32_t>(1, kSweepChunkBytes / static_cast<uint32_t>(sectorSize_));
  ChunkReader reader(sweepSource_, sectorSize_, chunkSectors * static_cast<uint32_t>(sectorSize_));
  const int64_t begun = NowMs();
  const int64_t checkpointEvery = CheckpointIntervalMs();
  int64_t lastEstimate = begun;
  int64_t lastCheckpoint = begun;
  int32_t remainingSeconds = -1;
  uint64_t doneHere = 0;  // sectors swept by this run, for the speed
  auto noteValues = [&] {
    values.extentStart = static_cast<int64_t>(start);
    values.extentLength = static_cast<int64_t>(length);
    values.extentSwept = static_cast<int64_t>(position);
    values.filesFound = filesBase + static_cast<int64_t>(GetFoundCount());
  };
  noteValues();
  while (length != 0) {
    while (position < length) {
      const uint64_t remaining = length - position;
      const auto n = static_cast<int32_t>(std::min<uint64_t>(chunkSectors, remaining));
      const auto first = static_cast<int64_t>(partitionStart_ + start + position);
      int32_t got = 0;
      const uint8_t* chunk = reader.Take(first, n, got);
      // Most chunks start where the last one ended.
      if (remaining > static_cast<uint64_t>(n))
        reader.Prefetch(first + n, static_cast<int32_t>(std::min<uint64_t>(chunkSectors, remaining - n)));
      uint64_t step = static_cast<uint64_t>(n);
      bool stopped = false;
      Result handled = kSuccess;
      if (got > 0) {
        const uint64_t walked = ClassifyChunk(chunk, static_cast<uint32_t>(got), static_cast<uint64_t>(first),
                                              values, remainingSeconds, handled, stopped);
        step = stopped ? walked : std::max(walked, step);
      }
      position += step;
      values.sectorsDone += static_cast<int64_t>(std::min(step, remaining));
      doneHere += std::min(step, remaining);
      noteValues();
      if (stopped) return handled;

      const int64_t now = NowMs();
      if (now - lastEstimate >= kEstimateIntervalMs && IsPhase(weight_, ScanPhase::kDeepSweep)) {
        const int64_t elapsed = (now - begun) / 1000;
        uint64_t speed = elapsed > 0 ? static_cast<uint64_t>(sectorSize_) * doneHere / elapsed : 0;
        if (speed == 0) speed = 1;
        const uint64_t left = total_ > static_cast<uint64_t>(values.sectorsDone)
                                  ? total_ - static_cast<uint64_t>(values.sectorsDone)
                                  : 0;
        remainingSeconds = static_cast<int32_t>(std::min<uint64_t>(left * sectorSize_ / speed, INT32_MAX));
        lastEstimate = now;
      }
      if (const int32_t answer = ReportSweep(values, remainingSeconds); answer != 0) return answer;
      if (now - lastCheckpoint >= checkpointEvery) {
        if (SaveCheckpoint(values)) SaveResume(values);
        lastCheckpoint = NowMs();
      }
    }
    start += length;
    position = 0;
    NextExtent(freeMode, start, length);
    noteValues();
  }
  values.extentLength = 0;
  return kSuccess;
}

}  // namespace kestrova
