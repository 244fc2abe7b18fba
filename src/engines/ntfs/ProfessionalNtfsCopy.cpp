// Copying listed files and folders out of the medium.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/RecoverDestination.h"
#include "engines/RecoveredFile.h"
#include "engines/ntfs/CProfessionalNtfsRecovery.h"
#include "engines/ntfs/NtfsCopySinks.h"
#include "engines/ntfs/NtfsRecord.h"

namespace kestrova {

namespace {
constexpr uint64_t kChunkBytes = 0x10000;
}  // namespace

// Without a callback a copy is never stopped. Otherwise the callback's answer is returned, and a
// non-success answer can end the copy.
Result CProfessionalNtfsRecovery::ReportCopy(int32_t percent, Result result, const std::string& destination) {
  if (copyCallback_ == nullptr) return kSuccess;
  return copyCallback_(user_, percent, 100, result, destination.c_str());
}

Result CProfessionalNtfsRecovery::Recover(const FoundItemRecord* record, const std::string& destination,
                                          int32_t rootSeparators) {
  if (record == nullptr) return kErrorInvalidParameter;
  // A file needs only its parent folder created. A folder is copied breadth first by the loop
  // below.
  if (record->isFolder == 0) {
    const std::string parent = std::filesystem::path(destination).parent_path().string();
    if (!parent.empty()) {
      if (const Result r = EnsureFolder(parent); r != kSuccess) return r;
    }
    return CopyRecordToFile(*record, destination);
  }
  if (const Result r = EnsureFolder(destination); r != kSuccess) return r;
  // CopyRecordToFile queues each child folder together with the folder it lies in, and this loop
  // later places it by joining that path with the child's name.
  folderQueue_.clear();
  folderQueue_.push_back({*record, destination});
  currentFolder_ = destination;
  bool first = true;
  std::vector<FoundItemRecord> children;
  while (!folderQueue_.empty()) {
    const QueuedFolder item = std::move(folderQueue_.front());
    folderQueue_.pop_front();
    // The starting folder is the destination itself; every later queued folder goes under its
    // parent's path.
    if (!first) currentFolder_ = JoinSafe(item.destination, item.record.Name());
    first = false;
    // depth counts the separators added below the root level that the caller gives in
    // rootSeparators.
    const int32_t depth = CountPathSeparators(currentFolder_) - rootSeparators;
    children.clear();
    ListChildren(&item.record, depth, children);
    for (const FoundItemRecord& child : children) {
      const Result r = CopyRecordToFile(child, JoinSafe(currentFolder_, child.Name()));
      // Only a stop by the user ends the folder copy; a failure on a single file lets the rest go
      // on.
      if (r == STOP_BY_USER) return r;
    }
  }
  return kSuccess;
}

Result CProfessionalNtfsRecovery::ReadResident(const FoundItemRecord& record, uint32_t& size) {
  resident_.resize(static_cast<size_t>(geometry_.recordSize));
  size = 0;
  return reader_.ReadResidentData(record.entrySector, resident_, size);
}

Result CProfessionalNtfsRecovery::CopyRecordToFile(const FoundItemRecord& record,
                                                   const std::string& requested) {
  if (record.isFolder != 0) {
    // The folder is created now, but its contents are copied only when Recover takes it off the
    // queue.
    EnsureFolder(requested);
    folderQueue_.push_back({record, currentFolder_});
    return kSuccess;
  }
  // Nothing that exists is overwritten: a taken name gets a number.
  platform::FileHandle file;
  std::string destination;
  if (const Result r = CreateUniqueFile(requested, file, destination); r != kSuccess) {
    ReportCopy(100, r, requested);
    return r;
  }
  UnfinishedFile unfinished(destination);
  uint32_t residentBytes = 0;
  Result result = ReadResident(record, residentBytes);
  // A resident $DATA value is written in one piece, cut to the recorded file size.
  if (result == kSuccess) {
    // Fields of the packed record are copied before std::min takes references.
    const uint64_t fileSize = record.fileSize;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(fileSize, residentBytes));
    result = WriteAll(file, resident_.data(), count);
    const Result answer = ReportCopy(100, result, destination);
    // A write failure takes precedence over the callback's answer.
    return unfinished.Finish(result != kSuccess ? result : answer);
  }
  // kDataNotResident sends the copy through the record's runs, and the sink reports progress as it
  // goes.
  if (result == kDataNotResident) {
    NtfsRecoveredFileSink sink(file, copyCallback_, user_, destination);
    result = CopyRuns(record, record.fileSize, sink);
    // An empty file is finished at once; it still counts as done.
    if (result == kSuccess && record.fileSize == 0) ReportCopy(100, kSuccess, destination);
  }
  if (result > 0) ReportCopy(100, result, destination);
  return unfinished.Finish(result);
}

Result CProfessionalNtfsRecovery::CopyRuns(const FoundItemRecord& record, uint64_t size, NtfsDataSink& sink) {
  std::vector<NtfsRun> runs;
  if (const Result r = ReadDataRuns(record, runs); r != kSuccess) {
    // No FILE record any more, no $DATA, or data behind an attribute list:
    // nothing can be copied, and the caller is told so.
    return r < 0 ? kErrorInvalidParameter : r;
  }
  const uint64_t bps = static_cast<uint64_t>(geometry_.bytesPerSector);
  // A cluster size that is not a whole, plausible number of sectors is refused before it is used
  // in the sector arithmetic below.
  if (record.clusterBytes <= 0 || static_cast<uint64_t>(record.clusterBytes) % bps != 0 ||
      !IsPlausibleClusterSize(geometry_.bytesPerSector, static_cast<uint64_t>(record.clusterBytes) / bps))
    return kErrorInvalidParameter;
  const uint64_t clusterBytes = static_cast<uint64_t>(record.clusterBytes);
  const uint64_t spc = clusterBytes / bps;
  chunk_.resize(kChunkBytes);
  uint64_t remaining = size;
  uint64_t lcn = 0;
  for (const NtfsRun& run : runs) {
    if (remaining == 0) break;
    lcn = NextRunCluster(lcn, run);
    // This is the sector of the run's first cluster: partition start 2048, cluster 100 and 8
    // sectors per cluster give sector 2848.
    const uint64_t first = record.partitionStartSector + lcn * spc;
    uint64_t runBytes = run.length * clusterBytes;
    for (uint64_t sectorsRead = 0; runBytes > 0 && remaining > 0;) {
      // Each step moves at most 64 KiB, so 4096-byte clusters on 512-byte sectors read 128 sectors
      // per full chunk. A short read advances only by the sectors actually received.
      const uint64_t count = std::min(kChunkBytes, runBytes) / bps;
      int32_t got = static_cast<int32_t>(count);
      if (run.sparse) {
        std::memset(chunk_.data(), 0, count * bps);  // a sparse run holds zeros
      } else {
        got = 0;
        const uint64_t at = first + sectorsRead;
        // The source takes a signed sector number.
        if (at > static_cast<uint64_t>(INT64_MAX)) return kErrorInvalidParameter;
        const Result r = source_.ReadSectors(chunk_.data(), static_cast<int64_t>(at),
                                             static_cast<int32_t>(count), geometry_.bytesPerSector, &got);
        // A read that returns no sectors is a fault even when it reports success, since the loop
        // would otherwise never advance.
        if (r != kSuccess || got == 0) return got == 0 ? kErrorReadFault : r;
      }
      sectorsRead += static_cast<uint64_t>(got);
      runBytes -= static_cast<uint64_t>(got) * bps;
      // The last chunk is cut to the bytes the file still needs, so the slack at the end of its
      // last cluster is not written.
      const uint64_t bytes = std::min(static_cast<uint64_t>(got) * bps, remaining);
      if (const Result r = sink.Take(chunk_.data(), static_cast<size_t>(bytes)); r != kSuccess) return r;
      remaining -= bytes;
      if (const Result r = sink.Progress(size - remaining, size); r != kSuccess) return r;
    }
  }
  // Runs that end before the data does would leave a short file behind a
  // success; the copy says it could not read the rest.
  return remaining == 0 ? kSuccess : kErrorReadFault;
}

}  // namespace kestrova
