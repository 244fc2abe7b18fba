// Following an $ATTRIBUTE_LIST: a record that has outgrown itself keeps the
// segments of a long attribute in further records and names each of them,
// with its first cluster (VCN), in the list.
#include <algorithm>

#include "engines/ntfs/NtfsRecord.h"
#include "engines/ntfs/NtfsRecordReader.h"

namespace kestrova {

namespace {

// The volume format never lets an attribute list grow beyond 256 KiB.
constexpr uint64_t kMaxAttributeListBytes = 256 * 1024;

// The fields of one $ATTRIBUTE_LIST entry that the walks below act on.
struct ListEntry {
  uint32_t type = 0;
  uint8_t nameLength = 0;
  uint64_t firstVcn = 0;
  uint64_t record = 0;  // 48-bit record number
  uint16_t id = 0;      // the attribute's id inside that record
};

ListEntry ReadListEntry(const NtfsAttributeListEntryView& view) {
  ListEntry e;
  e.type = view.Type();
  e.nameLength = view.NameLength();
  e.firstVcn = view.FirstVcn();
  e.record = view.Record();
  e.id = view.AttributeId();
  return e;
}

// Walks the entries of a list: `visit` gets each well-formed entry and
// returns false to stop. Ends at an entry of length 0, type 0 or 0xFFFFFFFF,
// or one that runs past the list.
template <typename Visit>
void ForEachEntry(const ByteReader& entries, Visit visit) {
  // Keeps going while a minimal entry still fits at off.
  for (uint64_t off = 0; entries.Has(off, NtfsAttributeListEntryView::kMinBytes);) {
    // The view covers only the rest of the list, so no field read goes past it.
    const NtfsAttributeListEntryView view(ByteReader(entries.Slice(off, entries.size() - off)));
    const uint16_t length = view.Length();
    const ListEntry e = ReadListEntry(view);
    if (length == 0 || e.type == 0 || e.type == kAttrEnd || !entries.Has(off, length)) return;
    off += length;
    // off moves before visit runs, so a visit that returns true always makes progress.
    if (!visit(e)) return;
  }
}

}  // namespace

// Reads a non-resident list through its runs into bytes, up to its data size capped at 256 KiB.
// Returns false when nothing was read.
bool NtfsRecordReader::ReadListBytes(const NtfsAttribute& list, std::vector<uint8_t>& bytes) {
  std::vector<NtfsRun> listRuns;
  DecodeRunList(list.bytes, listRuns);
  const uint64_t wanted = std::min(list.Header().DataSize(), kMaxAttributeListBytes);
  const uint64_t sectorBytes = static_cast<uint64_t>(geometry_.bytesPerSector);
  const uint64_t spc = static_cast<uint64_t>(geometry_.sectorsPerCluster);
  // Sized up to whole sectors; for example, 1000 wanted bytes at 512 per sector take 1024.
  bytes.assign(static_cast<size_t>((wanted + sectorBytes - 1) / sectorBytes * sectorBytes), 0);
  uint64_t filled = 0;
  uint64_t lcn = 0;
  for (const NtfsRun& run : listRuns) {
    if (filled >= wanted) break;
    lcn = NextRunCluster(lcn, run);
    // Cut to the space left so a run never writes past bytes.
    const uint64_t sectors = std::min(run.length * spc, (bytes.size() - filled) / sectorBytes);
    if (!run.sparse) {
      int32_t got = 0;
      const Result r =
          source_.ReadSectors(bytes.data() + filled, static_cast<int64_t>(geometry_.ClusterToSector(lcn)),
                              static_cast<int32_t>(sectors), geometry_.bytesPerSector, &got);
      if (r != kSuccess) {
        // After a read fault, the got sectors that were read still count; after other errors,
        // nothing from this run counts. Either way, no later run is read.
        filled += r == kErrorReadFault ? static_cast<uint64_t>(got) * sectorBytes : 0;
        break;
      }
    }
    filled += sectors * sectorBytes;
  }
  // Trimmed to what was read and wanted; for example, 1024 filled and 1000 wanted give 1000.
  bytes.resize(static_cast<size_t>(std::min(filled, wanted)));
  return !bytes.empty();
}

// A resident list is viewed in place; a non-resident one is read into storage and viewed there, so
// storage must outlive entries.
bool NtfsRecordReader::ListEntries(const NtfsAttribute& list, std::vector<uint8_t>& storage,
                                   ByteReader& entries) {
  if (list.NonResident()) {
    if (!ReadListBytes(list, storage)) return false;
    entries = ByteReader(storage);
    return true;
  }
  const NtfsAttributeHeaderView header = list.Header();
  // A resident value must lie inside the attribute and be non-empty.
  if (!header.ValueFits() || header.ValueLength() == 0) return false;
  entries = header.Value();
  return true;
}

// The base record answers for its own number. Any other record is read into segmentRecord_ and
// fixed up, so the span returned is overwritten by the next call that reads a record.
std::span<const uint8_t> NtfsRecordReader::RecordHolding(std::span<const uint8_t> baseRecord, uint64_t number,
                                                         const std::vector<NtfsRun>& mapRuns) {
  if (number == NtfsRecordHeaderView(baseRecord).RecordNumber()) return baseRecord;
  if (ReadRecord(kestrova::MapRecordToSector(geometry_, mapRuns, number), segmentRecord_) != kSuccess)
    return {};
  ApplyFixups(segmentRecord_, fixups_);
  return segmentRecord_;
}

// Appends the runs of the unnamed attribute `type` from each listed segment, in VCN order. end is
// handed to AppendSegmentRuns and compared with each entry's first VCN.
void NtfsRecordReader::FollowAttributeList(std::span<const uint8_t> baseRecord, const NtfsAttribute& list,
                                           uint32_t type, const std::vector<NtfsRun>& baseRuns,
                                           std::vector<NtfsRun>& runs) {
  std::vector<uint8_t> storage;
  ByteReader entries;
  if (!ListEntries(list, storage, entries)) return;
  // While the $MFT's own runs are being read, its extension records are
  // found through the segment that its base record holds.
  const bool readingMft = mftRuns_.empty() && NtfsRecordHeaderView(baseRecord).RecordNumber() == kMftRecord;
  const std::vector<NtfsRun>& mapRuns = readingMft ? baseRuns : mftRuns_;
  RunListEnd end;
  ForEachEntry(entries, [&](const ListEntry& e) {
    // Other types, named attributes, and segments starting before end.clusters are passed over.
    if (e.type != type || e.nameLength != 0 || e.firstVcn < end.clusters) return true;
    // A segment starting past end.clusters leaves a gap, so the walk stops.
    if (e.firstVcn > end.clusters) return false;  // a segment is missing: what follows cannot be placed
    const std::span<const uint8_t> segment = RecordHolding(baseRecord, e.record, mapRuns);
    // An unreadable record, or one without the segment, ends the walk; the runs appended so far
    // stay.
    if (segment.empty() || !AppendSegmentFrom(segment, type, e.firstVcn, runs, end)) return false;
    // Runs past the cap are dropped and the walk stops.
    if (runs.size() > kMaxRunsPerAttribute) {
      runs.resize(kMaxRunsPerAttribute);
      return false;
    }
    return true;
  });
}

// Hands visit each listed attribute of `type` found by record and id; visit's answer decides
// whether the walk goes on. False only when the base record has no readable list; true otherwise,
// even when visit stopped early.
bool NtfsRecordReader::ForEachListedAttribute(std::span<const uint8_t> baseRecord, uint32_t type,
                                              const std::function<bool(const NtfsAttribute&)>& visit) {
  AttributeWalk walk = AttributeWalk::Lookup(baseRecord);
  NtfsAttribute list;
  bool found = false;
  while (!found && walk.Next(list)) found = list.type == kAttrAttributeList;
  std::vector<uint8_t> storage;
  ByteReader entries;
  if (!found || !ListEntries(list, storage, entries)) return false;
  ForEachEntry(entries, [&](const ListEntry& e) {
    if (e.type != type) return true;
    // An attribute from an extension record views segmentRecord_, which the next entry overwrites;
    // visit must not keep it.
    const std::span<const uint8_t> holder = RecordHolding(baseRecord, e.record, mftRuns_);
    if (holder.empty()) return false;
    AttributeWalk inHolder = AttributeWalk::Lookup(holder);
    NtfsAttribute attribute;
    while (inHolder.Next(attribute)) {
      // Only the first attribute with the listed id is visited; no match moves on to the next
      // entry.
      if (attribute.type == type && attribute.Header().Id() == e.id) return visit(attribute);
    }
    return true;
  });
  return true;
}

// Finds in record the unnamed non-resident `type` attribute whose segment starts at firstVcn and
// appends its decoded runs. False when there is none, or its run list decodes to nothing.
bool NtfsRecordReader::AppendSegmentFrom(std::span<const uint8_t> record, uint32_t type, uint64_t firstVcn,
                                         std::vector<NtfsRun>& runs, RunListEnd& end) {
  AttributeWalk walk = AttributeWalk::Lookup(record);
  NtfsAttribute attribute;
  while (walk.Next(attribute)) {
    if (attribute.type != type || attribute.NameLength() != 0 || !attribute.NonResident()) continue;
    if (attribute.Header().FirstVcn() != firstVcn) continue;
    std::vector<NtfsRun> segment;
    DecodeRunList(attribute.bytes, segment);
    if (segment.empty()) return false;
    AppendSegmentRuns(runs, segment, end);
    return true;
  }
  return false;
}

}  // namespace kestrova
