// The quick scan: every record of the $MFT in batches, deleted files first,
// then the folders met on their chains.
#include <chrono>
#include <cstdio>
#include <exception>

#include "core/Text.h"
#include "engines/ntfs/CFastNtfsRecovery.h"
#include "engines/ntfs/NtfsListingEntry.h"
#include "engines/ntfs/NtfsRecord.h"

namespace kestrova {

namespace {

using Clock = std::chrono::steady_clock;
// The time-remaining estimate in ScanFiles is recomputed at most once per this interval.
constexpr auto kEstimateInterval = std::chrono::milliseconds(5000);

// Whole milliseconds from a to b.
int64_t MillisecondsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
}

}  // namespace

// Opens the scan log and, for a new log only, lists deleted files and then the folders they hang
// under. A saved log name means the log is reopened as it is and nothing is scanned.
Result CFastNtfsRecovery::Scan(std::string_view savedLogName) {
  // ScanFolders walks ancestorFolders_, so these start empty for each scan.
  ancestorFolders_.clear();
  ancestorSet_.clear();
  depthOf_.clear();
  const std::string name = savedLogName.empty()
                               ? ScanLog::MakeName("Fast_", static_cast<int64_t>(geometry_.partitionStart))
                               : std::string(savedLogName);
  const Result opened = OpenLog(name);
  // With a saved log, or when opening fails, the open result is the answer and no scan runs.
  if (!savedLogName.empty() || opened != kSuccess) return opened;

  // -1 is what the callback receives until a first estimate exists.
  int32_t remaining = -1;
  const Result result = ScanFiles(remaining);
  // A failed file pass skips the folder pass; the log is still flushed, but the flush result is
  // dropped in favour of the scan's error.
  if (result != kSuccess) {
    log_->Flush();
    return result;
  }
  ScanFolders();
  const Result flushed = log_->Flush();
  // The final report is done 1 of total 1, which is 100 percent.
  const Result answer = scanCallback_ != nullptr ? ReportScanProgress(1, 1, remaining) : kSuccess;
  // A flush failure outranks the callback's answer.
  return flushed != kSuccess ? flushed : answer;
}

Result CFastNtfsRecovery::ReportScanProgress(uint64_t done, uint64_t total, int32_t remaining) {
  // For example, done 250 of total 1000 gives 25; total 0 gives 100.
  const int32_t percent = total == 0 ? 100 : static_cast<int32_t>(done * 100 / total);
  return scanCallback_(user_, percent, weight_, remaining, 0, 0, 0);
}

// Reads every $MFT run in order, batch by batch, into batch_ and lists each whole record in the
// file pass. Record numbers come from the sector position inside the $MFT. Any read error ends the
// pass.
Result CFastNtfsRecovery::ScanFiles(int32_t& remaining) {
  const uint64_t spc = static_cast<uint64_t>(geometry_.sectorsPerCluster);
  const uint64_t bps = static_cast<uint64_t>(geometry_.bytesPerSector);
  const uint64_t spr = static_cast<uint64_t>(geometry_.sectorsPerRecord);
  // For example, a 1 MiB batch on 512-byte sectors is 2048 sectors.
  const uint64_t batchSectors = static_cast<uint64_t>(geometry_.batchSize) / bps;
  // The $MFT lies inside the volume: runs that claim more (a damaged or
  // hostile $MFT record) are read only up to the volume's size.
  const uint64_t limit = geometry_.partitionSectors != 0 ? geometry_.partitionSectors : UINT64_MAX;
  uint64_t total = 0;
  // Each step is clamped to the volume size. Example: 8 sectors per cluster, a 2000-sector volume,
  // runs of 100 and 200 clusters: 800, then min(2000, 800 + 1600) = 2000.
  for (const NtfsRun& run : mftRuns_) total = std::min(limit, total + std::min(limit, run.length * spc));

  uint64_t done = 0;
  const Clock::time_point start = Clock::now();
  Clock::time_point lastEstimate = start;
  uint64_t lcn = 0;
  uint64_t vcnSector = 0;
  for (const NtfsRun& run : mftRuns_) {
    // Called for every run, sparse ones included, because each run's cluster is reached from the
    // one before.
    lcn = NextRunCluster(lcn, run);
    // Capped so the pass stops at total. With total 2000 and done 800, a 1600-sector run is cut to
    // 1200.
    const uint64_t runSectors = std::min(run.length * spc, total - done);
    for (uint64_t s = 0; s < runSectors;) {
      const uint64_t n = std::min(batchSectors, runSectors - s);
      // A sparse run is not read, but s, done and vcnSector still advance, so later record numbers
      // stay aligned.
      if (!run.sparse) {
        int32_t got = 0;
        const Result r =
            source_.ReadSectors(batch_.data(), static_cast<int64_t>(geometry_.ClusterToSector(lcn) + s),
                                static_cast<int32_t>(n), geometry_.bytesPerSector, &got);
        if (r != kSuccess) return r;
        // Record number = $MFT sector position / sectors per record. For example, vcnSector 1000,
        // s 48 and 2 sectors per record give record 524.
        const uint64_t firstNumber = (vcnSector + s) / spr;
        // Only whole records inside the batch are listed.
        for (uint64_t i = 0; i < n / spr; ++i) {
          const std::span<uint8_t> record(batch_.data() + i * static_cast<uint64_t>(geometry_.recordSize),
                                          static_cast<size_t>(geometry_.recordSize));
          try {
            ListRecord(static_cast<uint32_t>(firstNumber + i), record, Pass::Files);
          } catch (const std::exception&) {
            // A record that cannot be decoded is skipped; the scan goes on.
          }
        }
      }
      s += n;
      done += n;
      const Clock::time_point now = Clock::now();
      // The estimate is made only in the whole-scan phase.
      if (IsPhase(weight_, ScanPhase::kWholeScan) && now - lastEstimate >= kEstimateInterval) {
        uint64_t elapsed = static_cast<uint64_t>(MillisecondsBetween(start, now)) / 1000;
        // The interval check makes elapsed at least 5 seconds here. Speed is floored at 1 so the
        // division below is defined when nothing is done yet.
        uint64_t speed = elapsed == 0 ? 0 : done * bps / elapsed;
        if (speed == 0) speed = 1;
        // Example: 400000 sectors of 512 bytes in 10 s is 20480000 B/s; 600000 sectors left then
        // gives 15 s.
        remaining = static_cast<int32_t>((total - done) * bps / speed);
        lastEstimate = now;
      }
      // Progress is reported after every batch; any answer other than success stops the scan with
      // that code.
      if (scanCallback_ != nullptr) {
        if (const Result r = ReportScanProgress(done, total, remaining); r != kSuccess) return r;
      }
    }
    // Sparse runs count too, so record numbers stay continuous across runs.
    vcnSector += runSectors;
  }
  return kSuccess;
}

// Reads each folder queued in ancestorFolders_ and lists it in the folder pass. The loop re-reads
// size() every round, so folders appended while it runs are visited too.
void CFastNtfsRecovery::ScanFolders() {
  for (size_t i = 0; i < ancestorFolders_.size(); ++i) {
    const uint32_t number = ancestorFolders_[i];
    try {
      // An unreadable folder record still gets a placeholder, so entries keyed under it have a
      // folder to hang under.
      if (reader_.ReadRecord(reader_.MapRecordToSector(number), folderRecord_) != kSuccess) {
        WriteLostFolder(number);
        continue;
      }
      // A record that throws while being listed gets no entry at all.
      ListRecord(number, folderRecord_, Pass::Folders);
    } catch (const std::exception&) {
    }
  }
}

// In the file pass only flag-free records are listed; in the folder pass every record gets an
// entry, real or a lost-folder placeholder. Fixups are applied in place to the caller's buffer.
void CFastNtfsRecovery::ListRecord(uint32_t number, std::span<uint8_t> record, Pass pass) {
  const uint16_t flags = RecordFlags(record);
  if (pass == Pass::Files && flags != 0) return;  // only deleted files
  // Decided from the flags read before the FILE check and the fixups.
  const bool lostFolder = pass == Pass::Folders && (flags & kRecordDirectory) == 0;
  // In the folder pass a non-FILE record becomes a placeholder, so no queued folder is left
  // without an entry.
  if (!IsFileRecord(record)) {
    if (pass == Pass::Folders) WriteLostFolder(number);
    return;
  }
  // Restores the sector-end bytes from the update sequence array before any attribute is read, so
  // values that span a sector boundary read correctly.
  ApplyFixups(record, fixups_);

  // A record reused for a file lists as a lost folder; so does a folder
  // record without a usable name (none is skipped, so that no file hangs
  // under a folder that cannot be reached). System records are never listed,
  // nor are extension records: they belong to a base record, which is.
  if (lostFolder || number <= kLastSystemRecord || RecordBaseNumber(record) != 0) {
    if (pass == Pass::Folders) WriteLostFolder(number);
    return;
  }
  const NtfsListingEntry entry = ReadListingEntry(reader_, record);
  if (!entry.names.found) {
    if (pass == Pass::Folders) WriteLostFolder(number);
    return;
  }

  FoundItemRecord item = EmptyRecord();
  item.driveLetter = driveLetter_;
  item.engineKind = static_cast<int32_t>(EngineKind::FastNtfs);
  // Only the folder pass lists folders.
  item.isFolder = pass == Pass::Folders ? 1 : 0;
  item.isIntact = 1;
  // firstUnit holds the record number; entrySector holds that record's sector.
  item.firstUnit = static_cast<int32_t>(number);
  item.clusterBytes = static_cast<int32_t>(geometry_.ClusterBytes());
  item.creationTime = entry.names.entry.creationTime;
  item.writeTime = entry.names.entry.writeTime;
  item.accessTime = entry.names.entry.accessTime;
  item.fileSize = entry.FileSize();
  item.entrySector = reader_.MapRecordToSector(number);
  item.partitionStartSector = geometry_.partitionStart;
  CopyToField(item.name, sizeof(item.name), entry.names.name);

  const uint32_t parent = entry.names.entry.parent;
  // The parent's depth is part of the key the entry is registered under, in both passes.
  const uint32_t depth = AncestorWalk(parent);
  // Folders keep isIntact 1; only files have their content checked.
  if (pass == Pass::Files) item.isIntact = CheckContent(item, record);
  // Only folder-pass entries register their name with the log.
  StoreRecord(item, parent, depth, pass == Pass::Folders);
}

// Allocates a log slot, stamps the record with that slot's index, serialises it into the slot, and
// registers it under the key of its parent and depth.
void CFastNtfsRecovery::StoreRecord(const FoundItemRecord& record, uint32_t parent, uint32_t depth,
                                    bool named) {
  FoundItemRecord* slot = log_->AllocateRecord();
  FoundItemRecord stored = record;
  // Must follow AllocateRecord, so that the last index is the slot just taken.
  stored.recordIndex = static_cast<int32_t>(log_->RecordIndexOfLast());
  RecordToBytes(stored, slot);
  log_->Register(MakeFolderKey(parent, depth), static_cast<uint32_t>(stored.recordIndex),
                 static_cast<uint32_t>(stored.firstUnit), named ? stored.name : nullptr);
}

// Placeholder entry for folder record number, kept under the root at depth 0. Record 1234, for
// example, is named LostFolder1234.
void CFastNtfsRecovery::WriteLostFolder(uint32_t number) {
  FoundItemRecord item = EmptyRecord();
  item.driveLetter = driveLetter_;
  item.engineKind = static_cast<int32_t>(EngineKind::FastNtfs);
  item.isFolder = 1;
  item.isIntact = 1;
  item.firstUnit = static_cast<int32_t>(number);
  item.clusterBytes = -1;
  std::snprintf(item.name, sizeof(item.name), "LostFolder%d", static_cast<int>(number));
  StoreRecord(item, kRootRecord, 0, true);
}

}  // namespace kestrova
