// Whether a listed file's first data still agrees with the type its name
// promises: a file whose clusters went to another file most likely fails.
#include "core/Text.h"
#include "engines/filetype/CheckSignature.h"
#include "engines/ntfs/CFastNtfsRecovery.h"
#include "engines/ntfs/NtfsRecord.h"

namespace kestrova {

// Returns 0 only when the resident data is empty or a signature check against the name's extension
// fails. Every case that cannot be checked returns 1.
int32_t CFastNtfsRecovery::CheckContent(const FoundItemRecord& record, std::span<const uint8_t> recordBytes) {
  const std::string_view extension = ExtensionOf(record.Name());
  resident_.resize(static_cast<size_t>(geometry_.recordSize));
  uint32_t size = 0;
  const Result r = reader_.ResidentDataOf(recordBytes, resident_, size);
  if (r == kSuccess) {
    if (size == 0) return 0;
    // Without an extension there is no type to compare against, so the data counts as matching.
    if (extension.empty()) return 1;
    return CheckSignatureForExtension(checkContext_, resident_.data(), size, extension, &source_,
                                      geometry_.bytesPerSector, 0)
               ? 1
               : 0;
  }
  // Read errors other than non-resident data, and files without an extension, are passed as 1.
  if (r != kDataNotResident || extension.empty()) return 1;

  std::vector<NtfsRun> runs;
  // A sparse first run has no clusters on disk to read.
  if (reader_.RunsOfRecord(recordBytes, kAttrData, runs) != kSuccess || runs.empty() || runs.front().sparse)
    return 1;
  // The first run's delta is taken as its starting cluster.
  const uint64_t sector = geometry_.ClusterToSector(static_cast<uint64_t>(runs.front().delta));
  // Sector 0 and values that do not fit the signed read offset are not read.
  if (sector == 0 || sector > static_cast<uint64_t>(INT64_MAX)) return 1;
  sectorBuffer_.resize(static_cast<size_t>(geometry_.bytesPerSector));
  int32_t got = 0;
  source_.ReadSectors(sectorBuffer_.data(), static_cast<int64_t>(sector), 1, geometry_.bytesPerSector, &got);
  // A failed read counts as a pass, just as the other unreadable cases do.
  if (got < 1) return 1;
  return CheckSignatureForExtension(checkContext_, sectorBuffer_.data(),
                                    static_cast<uint32_t>(geometry_.bytesPerSector), extension, &source_,
                                    geometry_.bytesPerSector, sector)
             ? 1
             : 0;
}

}  // namespace kestrova
