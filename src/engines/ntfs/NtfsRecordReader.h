#pragma once
// Reads MFT records through a sector source and answers the engines'
// questions about one record: the runs of an attribute (following an
// $ATTRIBUTE_LIST where the record lacks them), its resident data, its data
// size. Each question exists for a record on disk (by sector) and for a record
// already in memory, so a scan asks about the record it holds without reading
// it again.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/ResultCode.h"
#include "engines/ntfs/NtfsAttributeWalk.h"
#include "engines/ntfs/NtfsRunList.h"
#include "engines/ntfs/NtfsVolumeGeometry.h"
#include "sources/SectorSource.h"

namespace kestrova {

class NtfsRecordReader {
 public:
  // `mftRuns` may be empty while the $MFT's own runs are being read.
  NtfsRecordReader(SectorSource& source, const NtfsVolumeGeometry& geometry, const FixupLayout& fixups,
                   const std::vector<NtfsRun>& mftRuns)
      : source_(source), geometry_(geometry), fixups_(fixups), mftRuns_(mftRuns) {}

  uint64_t MapRecordToSector(uint64_t number) const {
    return kestrova::MapRecordToSector(geometry_, mftRuns_, number);
  }

  // Reads one record (record size bytes) at `sector` into `out`: 0, or the
  // read's code (kErrorReadFault when fewer sectors came).
  Result ReadRecord(uint64_t sector, std::vector<uint8_t>& out);

  // Appends the runs of the first attribute of `type`: 0, kNotFileRecord (not a FILE
  // record), kAttributeNotFound (no such attribute), or a read error.
  Result ReadRecordRuns(uint64_t sector, uint32_t type, std::vector<NtfsRun>& runs);
  // The same for a record in memory whose fixups are applied.
  Result RunsOfRecord(std::span<const uint8_t> record, uint32_t type, std::vector<NtfsRun>& runs);

  // Copies the resident value of the record's first $DATA (its value length,
  // without the attribute's alignment bytes) into `out`, which must hold a record size: 0 with the
  // byte count in `size`; kDataNotResident when the data is not resident, there is none,
  // or the record is not a FILE record; kErrorInvalidParameter when the value fills the record or
  // does not lie inside its attribute.
  Result ReadResidentData(uint64_t sector, std::span<uint8_t> out, uint32_t& size);
  Result ResidentDataOf(std::span<const uint8_t> record, std::span<uint8_t> out, uint32_t& size) const;

  // The data size of the record's first $DATA: 0, kNotFileRecord, kErrorInvalidParameter (no $DATA) or a read
  // error.
  Result ReadDataSize(uint64_t sector, uint64_t& size);

  // Visits, in list order, every attribute of `type` that the record's
  // $ATTRIBUTE_LIST names, read from the record that holds it (a record that
  // has outgrown itself may keep even its names elsewhere). `visit` returns
  // false to stop; the attribute's bytes are valid only during the call.
  // False when the record has no attribute list.
  bool ForEachListedAttribute(std::span<const uint8_t> baseRecord, uint32_t type,
                              const std::function<bool(const NtfsAttribute&)>& visit);

  const NtfsVolumeGeometry& geometry() const { return geometry_; }
  const FixupLayout& fixups() const { return fixups_; }
  SectorSource& source() { return source_; }

 private:
  // Reads and checks a record for the run and size questions: 0, -1 or a read
  // error; fixups applied.
  Result ReadFileRecord(uint64_t sector, std::vector<uint8_t>& out);
  // Fills `runs` with every segment of the unnamed attribute `type` that the
  // attribute list names, in order (the attribute list concern lives in
  // NtfsAttributeList.cpp).
  void FollowAttributeList(std::span<const uint8_t> baseRecord, const NtfsAttribute& list, uint32_t type,
                           const std::vector<NtfsRun>& baseRuns, std::vector<NtfsRun>& runs);
  bool ReadListBytes(const NtfsAttribute& list, std::vector<uint8_t>& bytes);
  bool ListEntries(const NtfsAttribute& list, std::vector<uint8_t>& storage, ByteReader& entries);
  // The base record itself, or the record `number` read into segmentRecord_
  // (empty when it cannot be read).
  std::span<const uint8_t> RecordHolding(std::span<const uint8_t> baseRecord, uint64_t number,
                                         const std::vector<NtfsRun>& mapRuns);
  bool AppendSegmentFrom(std::span<const uint8_t> record, uint32_t type, uint64_t firstVcn,
                         std::vector<NtfsRun>& runs, RunListEnd& end);

  SectorSource& source_;
  const NtfsVolumeGeometry& geometry_;
  const FixupLayout& fixups_;
  const std::vector<NtfsRun>& mftRuns_;
  std::vector<uint8_t> scratch_;
  std::vector<uint8_t> segmentRecord_;
};

}  // namespace kestrova
