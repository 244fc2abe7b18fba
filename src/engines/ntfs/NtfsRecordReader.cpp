/*
 * Reads MFT records through the sector source and undoes the update-sequence protection before
 * attributes are walked. The by-sector questions share scratch_, so each call overwrites the
 * record the previous one read. RunsOfRecord and ResidentDataOf work on the caller's span instead.
 * Run lookups fall back on the attribute list and keep whichever run set covers more clusters.
 */
#include "engines/ntfs/NtfsRecordReader.h"

#include <cstring>

#include "engines/ntfs/NtfsRecord.h"

namespace kestrova {

Result NtfsRecordReader::ReadRecord(uint64_t sector, std::vector<uint8_t>& out) {
  // The buffer is sized and zeroed first, so bytes past a short read are zeros, not an earlier
  // record's.
  out.assign(static_cast<size_t>(geometry_.recordSize), 0);
  // The source takes a signed sector, so sectors above INT64_MAX are refused rather than turned
  // negative.
  if (sector > static_cast<uint64_t>(INT64_MAX)) return kErrorInvalidParameter;
  int32_t got = 0;
  const Result r = source_.ReadSectors(out.data(), static_cast<int64_t>(sector), geometry_.sectorsPerRecord,
                                       geometry_.bytesPerSector, &got);
  if (r != kSuccess) return r;
  return got < geometry_.sectorsPerRecord ? kErrorReadFault : kSuccess;
}

Result NtfsRecordReader::ReadFileRecord(uint64_t sector, std::vector<uint8_t>& out) {
  if (const Result r = ReadRecord(sector, out); r != kSuccess) return r;
  if (!IsFileRecord(out)) return kNotFileRecord;
  ApplyFixups(out, fixups_);
  return kSuccess;
}

Result NtfsRecordReader::ReadRecordRuns(uint64_t sector, uint32_t type, std::vector<NtfsRun>& runs) {
  if (const Result r = ReadFileRecord(sector, scratch_); r != kSuccess) return r;
  return RunsOfRecord(scratch_, type, runs);
}

Result NtfsRecordReader::RunsOfRecord(std::span<const uint8_t> record, uint32_t type,
                                      std::vector<NtfsRun>& runs) {
  AttributeWalk walk = AttributeWalk::Lookup(record);
  NtfsAttribute attribute;
  NtfsAttribute list;
  bool listSeen = false;
  bool found = false;
  std::vector<NtfsRun> baseRuns;
  while (walk.Next(attribute)) {
    if (attribute.type == kAttrAttributeList && !listSeen) {
      list = attribute;
      listSeen = true;
    }
    if (attribute.type == type) {
      found = true;
      // A resident attribute has no run list: its value would read as runs.
      if (attribute.NonResident()) DecodeRunList(attribute.bytes, baseRuns);
      // The first attribute of the type ends the walk, whatever its name.
      break;
    }
  }
  if (!listSeen) {
    runs.insert(runs.end(), baseRuns.begin(), baseRuns.end());
    if (found) return kSuccess;
    // With no list, a walk stopped by damage gives kErrorInvalidParameter, and a clean walk
    // without the attribute gives kAttributeNotFound.
    return walk.damaged() ? kErrorInvalidParameter : kAttributeNotFound;
  }
  // With an attribute list the record may hold only the first segment of the
  // attribute, or none: the list names every segment.
  std::vector<NtfsRun> listed;
  FollowAttributeList(record, list, type, baseRuns, listed);
  // For example, a record with runs for 16 clusters whose list yields 400 takes the listed runs,
  // and a tie keeps the record's own. With a list the result is success even when neither set
  // holds a run.
  const std::vector<NtfsRun>& best = TotalClusters(listed) > TotalClusters(baseRuns) ? listed : baseRuns;
  runs.insert(runs.end(), best.begin(), best.end());
  return kSuccess;
}

Result NtfsRecordReader::ReadResidentData(uint64_t sector, std::span<uint8_t> out, uint32_t& size) {
  // A read failure or a missing FILE magic both come back as kDataNotResident, not as a read
  // error.
  if (ReadRecord(sector, scratch_) != kSuccess || !IsFileRecord(scratch_)) return kDataNotResident;
  ApplyFixups(scratch_, fixups_);
  return ResidentDataOf(scratch_, out, size);
}

Result NtfsRecordReader::ResidentDataOf(std::span<const uint8_t> record, std::span<uint8_t> out,
                                        uint32_t& size) const {
  AttributeWalk walk = AttributeWalk::Lookup(record, kAttrFill);
  NtfsAttribute attribute;
  while (walk.Next(attribute)) {
    if (attribute.type != kAttrData) continue;
    const NtfsAttributeHeaderView header = attribute.Header();
    if (header.NonResident()) return kDataNotResident;
    if (!header.ValueFits()) return kErrorInvalidParameter;
    const uint32_t n = header.ValueLength();
    // With 1024-byte records, a value length of 1024 is refused and 1023 accepted, provided `out`
    // holds it.
    if (n >= static_cast<uint32_t>(geometry_.recordSize) || n > out.size()) return kErrorInvalidParameter;
    if (n > 0) std::memcpy(out.data(), attribute.bytes.data() + header.ValueOffset(), n);
    size = n;
    return kSuccess;
  }
  // Running out of attributes without a $DATA means not resident, unless the walk stopped on
  // damage.
  return walk.damaged() ? kErrorInvalidParameter : kDataNotResident;
}

Result NtfsRecordReader::ReadDataSize(uint64_t sector, uint64_t& size) {
  if (const Result r = ReadFileRecord(sector, scratch_); r != kSuccess) return r;
  AttributeWalk walk = AttributeWalk::Lookup(scratch_);
  NtfsAttribute attribute;
  while (walk.Next(attribute)) {
    if (attribute.type != kAttrData) continue;
    const NtfsAttributeHeaderView header = attribute.Header();
    // A non-resident $DATA reports the data size from its header, a resident one its value length.
    size = header.NonResident() ? header.DataSize() : header.ValueLength();
    return kSuccess;
  }
  return kErrorInvalidParameter;
}

}  // namespace kestrova
