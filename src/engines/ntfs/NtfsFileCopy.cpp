/*
 * Copies one listed NTFS file out of the volume. Resident data is read from the file's record and
 * written whole; otherwise the runs from dataRuns_ are read in 64 KiB chunks and fed to a sink.
 * RecoverFile and the folder-tree rules both end in CopyToFile, which creates a uniquely named
 * file and reports the outcome. Preview extraction reuses the same ReadResident and CopyRuns. The
 * buffers resident_ and chunk_ are reused across calls.
 */
#include "engines/ntfs/NtfsFileCopy.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/RecoverDestination.h"
#include "engines/RecoveredFile.h"
#include "engines/ntfs/NtfsCopySinks.h"
#include "engines/ntfs/NtfsMftPlacement.h"
#include "engines/ntfs/NtfsPreviewExtract.h"
#include "engines/ntfs/NtfsRecord.h"

namespace kestrova {

namespace {

// Size of chunk_ and the most one read asks for.
constexpr uint64_t kChunkBytes = 0x10000;

// The closing report: 100 of 100 with the result.
Result ReportCopy(CopyProgressCallback callback, void* user, Result result, const std::string& destination) {
  if (callback == nullptr) return kSuccess;
  return callback(user, 100, 100, result, destination.c_str());
}

}  // namespace

// Returns success for resident data, kDataNotResident for run-held data, or another code.
// resident_ holds one record so any resident value fits.
Result NtfsFileCopy::ReadResident(const FoundItemRecord& record, uint32_t& size) {
  resident_.resize(static_cast<size_t>(reader_.geometry().recordSize));
  size = 0;
  return reader_.ReadResidentData(record.entrySector, resident_, size);
}

Result NtfsFileCopy::RecoverFile(const FoundItemRecord& record, const std::string& destination,
                                 CopyProgressCallback callback, void* user) {
  const std::string parent = std::filesystem::path(destination).parent_path().string();
  // A bare file name has no folder to create.
  if (!parent.empty()) {
    if (const Result r = EnsureFolder(parent); r != kSuccess) return r;
  }
  return CopyToFile(record, destination, callback, user);
}

// Rules for the folder-tree copier: depth below the root, how one file is copied, and that only
// STOP_BY_USER halts the tree.
FolderTreeCopy NtfsFileCopy::FolderTreeRules(int32_t rootSeparators, CopyProgressCallback callback,
                                             void* user) {
  return {
      [rootSeparators](const FoundItemRecord&, const std::string& destination, int32_t) {
        // For example, a root with 2 separators and a destination with 5 gives depth 3.
        return CountPathSeparators(destination) - rootSeparators;
      },
      [this, callback, user](const FoundItemRecord& file, const std::string& destination) {
        return CopyToFile(file, destination, callback, user);
      },
      [](Result r) { return r == STOP_BY_USER; },
  };
}

Result NtfsFileCopy::CopyToFile(const FoundItemRecord& record, const std::string& requested,
                                CopyProgressCallback callback, void* user) {
  FileHandle file;
  std::string destination;
  // The requested name may be taken, so destination receives the name actually created. A failure
  // is reported under the requested name.
  if (const Result r = CreateUniqueFile(requested, file, destination); r != kSuccess) {
    ReportCopy(callback, user, r, requested);
    return r;
  }
  // Every return after this point passes its result through unfinished.Finish.
  UnfinishedFile unfinished(destination);
  // Fields of the packed record are copied before std::min takes references.
  const uint64_t fileSize = record.fileSize;
  uint32_t residentBytes = 0;
  Result result = ReadResident(record, residentBytes);
  if (result == kSuccess) {
    // Writes no more than the file size; for example, size 100 from a 120-byte value writes 100
    // bytes.
    const size_t count = static_cast<size_t>(std::min<uint64_t>(fileSize, residentBytes));
    result = WriteAll(file, resident_.data(), count);
    const Result answer = ReportCopy(callback, user, result, destination);
    // A write error outranks the callback's answer.
    return unfinished.Finish(result != kSuccess ? result : answer);
  }
  if (result == kDataNotResident) {
    NtfsRecoveredFileSink sink(file, callback, user, destination);
    result = CopyRuns(record, fileSize, sink);
    // An empty file is finished at once; it still counts as done.
    if (result == kSuccess && fileSize == 0) ReportCopy(callback, user, kSuccess, destination);
  }
  // Only positive codes are reported here; success was already reported by the sink's progress
  // calls.
  if (result > 0) ReportCopy(callback, user, result, destination);
  return unfinished.Finish(result);
}

// Follows the runs from dataRuns_, reading each run's clusters in chunks and feeding the sink
// until size bytes are taken. Sparse runs become zeros. A read that yields nothing, a bad cluster
// size or a sink error ends the copy.
Result NtfsFileCopy::CopyRuns(const FoundItemRecord& record, uint64_t size, NtfsDataSink& sink) {
  std::vector<NtfsRun> runs;
  // Negative codes become kErrorInvalidParameter; positive codes pass through.
  if (const Result r = dataRuns_(record, runs); r != kSuccess) {
    // No FILE record any more, no $DATA, or data that cannot be followed:
    // nothing can be copied, and the caller is told so rather than stopped.
    return r < 0 ? kErrorInvalidParameter : r;
  }
  const int32_t bytesPerSector = reader_.geometry().bytesPerSector;
  const uint64_t bps = static_cast<uint64_t>(bytesPerSector);
  // The cluster size must be a positive multiple of the sector size, with a plausible
  // sectors-per-cluster count; 4096 at 512 bytes, for example, gives 8.
  if (record.clusterBytes <= 0 || static_cast<uint64_t>(record.clusterBytes) % bps != 0 ||
      !IsPlausibleClusterSize(bytesPerSector, static_cast<uint64_t>(record.clusterBytes) / bps))
    return kErrorInvalidParameter;
  const uint64_t clusterBytes = static_cast<uint64_t>(record.clusterBytes);
  const uint64_t spc = clusterBytes / bps;
  chunk_.resize(kChunkBytes);
  uint64_t remaining = size;
  uint64_t lcn = 0;
  for (const NtfsRun& run : runs) {
    if (remaining == 0) break;
    lcn = NextRunCluster(lcn, run);
    // Absolute sector of the run: partition start plus lcn clusters.
    const uint64_t first = record.partitionStartSector + lcn * spc;
    uint64_t runBytes = run.length * clusterBytes;
    for (uint64_t sectorsRead = 0; runBytes > 0 && remaining > 0;) {
      // A 3-cluster run of 4096-byte clusters at 512 bytes per sector is 12288 bytes, read as 24
      // sectors.
      const uint64_t count = std::min(kChunkBytes, runBytes) / bps;
      // Zeros of a sparse run count as read in full.
      int32_t got = static_cast<int32_t>(count);
      if (run.sparse) {
        std::memset(chunk_.data(), 0, count * bps);  // a sparse run holds zeros
      } else {
        got = 0;
        const uint64_t at = first + sectorsRead;
        if (at > static_cast<uint64_t>(INT64_MAX)) return kErrorInvalidParameter;
        const Result r = reader_.source().ReadSectors(chunk_.data(), static_cast<int64_t>(at),
                                                      static_cast<int32_t>(count), bytesPerSector, &got);
        // A read that returns no sectors is a fault, otherwise the loop would never advance;
        // partial reads advance by got.
        if (r != kSuccess || got == 0) return got == 0 ? kErrorReadFault : r;
      }
      sectorsRead += static_cast<uint64_t>(got);
      runBytes -= static_cast<uint64_t>(got) * bps;
      // The last chunk is trimmed to what is still owed; for example, 1000 bytes left from 12288
      // read gives 1000.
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

// Previews use the same resident read and run copy as recovery, through the shared extraction.
Result NtfsFileCopy::ExtractForPreview(const FoundItemRecord* record, std::string& tempPath, uint8_t* buffer,
                                       uint32_t& inOutBytes, PreviewProgressCallback callback, void* user) {
  const NtfsDataAccess data{
      [this](const FoundItemRecord& r, uint32_t& size) { return ReadResident(r, size); },
      resident_,
      [this](const FoundItemRecord& r, uint64_t size, NtfsDataSink& sink) { return CopyRuns(r, size, sink); },
  };
  return ExtractNtfsPreview(record, tempPath, buffer, inOutBytes, callback, user, data);
}

}  // namespace kestrova
