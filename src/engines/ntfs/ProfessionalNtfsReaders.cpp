// Reading a listed record's data back: its runs (attribute lists are not
// followed: without the live $MFT the records they name cannot be placed),
// and whether its first data still agrees with its name's type.
#include "core/Text.h"
#include "engines/filetype/CheckSignature.h"
#include "engines/ntfs/CProfessionalNtfsRecovery.h"
#include "engines/ntfs/NtfsRecord.h"

namespace kestrova {

Result CProfessionalNtfsRecovery::RunsOfRecord(std::span<const uint8_t> record, RunRules rules,
                                               std::vector<NtfsRun>& runs) const {
  // ForData serves copying and content checks: it tests the first attribute offset against the
  // record size and walks with kAttrFill. AtSector walks with kAttrEnd.
  const bool forData = rules == RunRules::ForData;
  if (forData && NtfsRecordHeaderView(record).FirstAttributeOffset() >= geometry_.recordSize)
    return kErrorInvalidParameter;
  AttributeWalk walk = AttributeWalk::Lookup(record, forData ? kAttrFill : kAttrEnd);
  NtfsAttribute attribute;
  while (walk.Next(attribute)) {
    // An attribute list means the $DATA may lie in records that cannot be placed. The data path
    // treats this as having no data; the sector path treats it as an error.
    if (attribute.type == kAttrAttributeList) return forData ? kAttributeNotFound : kErrorInvalidParameter;
    if (attribute.type != kAttrData) continue;
    // A resident value has no run list: its bytes would read as runs.
    if (attribute.NonResident()) DecodeRunList(attribute.bytes, runs);
    // Only the first $DATA met is read. A resident one returns success with no runs added.
    return kSuccess;
  }
  return kAttributeNotFound;
}

Result CProfessionalNtfsRecovery::ReadRunsAtSector(uint64_t sector, std::vector<NtfsRun>& runs) {
  if (const Result r = reader_.ReadRecord(sector, runRecord_); r != kSuccess) return r;
  if (!IsFileRecord(runRecord_)) return kNotFileRecord;
  ApplyFixups(runRecord_, fixups_);
  return RunsOfRecord(runRecord_, RunRules::AtSector, runs);
}

Result CProfessionalNtfsRecovery::ReadDataRuns(const FoundItemRecord& record, std::vector<NtfsRun>& runs) {
  if (const Result r = reader_.ReadRecord(record.entrySector, runRecord_); r != kSuccess) return r;
  if (!IsFileRecord(runRecord_)) return kNotFileRecord;
  ApplyFixups(runRecord_, fixups_);
  return RunsOfRecord(runRecord_, RunRules::ForData, runs);
}

int32_t CProfessionalNtfsRecovery::CheckContent(const FoundItemRecord& record,
                                                std::span<const uint8_t> recordBytes) {
  const std::string_view extension = ExtensionOf(record.Name());
  const int32_t bps = geometry_.bytesPerSector;
  resident_.resize(static_cast<size_t>(geometry_.recordSize));
  uint32_t size = 0;
  // Resident data is checked from the record's own bytes; non-resident data is checked from the
  // first sector of its first run.
  const Result r = reader_.ResidentDataOf(recordBytes, resident_, size);
  if (r == kSuccess) {
    // A return of 1 means the content agrees or cannot be judged, and 0 means it contradicts the
    // extension. An empty value or a name without an extension is never counted against the
    // record.
    if (size == 0) return 0;
    if (extension.empty()) return 1;
    return CheckSignatureForExtension(checkContext_, resident_.data(), size, extension, &source_, bps, 0) ? 1
                                                                                                          : 0;
  }
  if (r != kDataNotResident || extension.empty()) return 1;

  std::vector<NtfsRun> runs;
  // With no runs, or with a sparse first run, there is no first sector to read, so the record is
  // not judged.
  if (RunsOfRecord(recordBytes, RunRules::ForData, runs) != kSuccess || runs.empty() || runs.front().sparse)
    return 1;
  const uint64_t spc = static_cast<uint64_t>(record.clusterBytes) / static_cast<uint64_t>(bps);
  // The first run's delta is its absolute cluster, because deltas count from cluster 0.
  const uint64_t sector = record.partitionStartSector + static_cast<uint64_t>(runs.front().delta) * spc;
  // Sector 0 is not taken as a place for file data, and a sector above INT64_MAX cannot be passed
  // to the source.
  if (sector == 0 || sector > static_cast<uint64_t>(INT64_MAX)) return 1;
  sectorBuffer_.resize(static_cast<size_t>(bps));
  int32_t got = 0;
  source_.ReadSectors(sectorBuffer_.data(), static_cast<int64_t>(sector), 1, bps, &got);
  if (got < 1) return 1;
  return CheckSignatureForExtension(checkContext_, sectorBuffer_.data(), static_cast<uint32_t>(bps),
                                    extension, &source_, bps, sector)
             ? 1
             : 0;
}

}  // namespace kestrova
