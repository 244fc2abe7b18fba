// A fuzzed FILE record: fixups, both attribute walks, the run lists of every
// non-resident attribute, the chosen name, and the record reader's questions
// (which follow an attribute list into further records of the same medium).
//
// Input: one byte of settings (cluster size, short reads), then the record
// (1024 bytes, zero-padded); the whole input after the settings byte is also
// the medium, so records named by an attribute list can be read from it.
#include <span>

#include "FuzzBodies.h"
#include "FuzzSupport.h"
#include "engines/ntfs/NtfsAttributeWalk.h"
#include "engines/ntfs/NtfsFileName.h"
#include "engines/ntfs/NtfsRecord.h"
#include "engines/ntfs/NtfsRecordReader.h"
#include "engines/ntfs/NtfsRunList.h"

using namespace kestrova;

namespace {

constexpr size_t kMaxInputBytes = size_t{1} << 20;
constexpr int kMaxAttributes = 512;

void Walk(AttributeWalk walk) {
  NtfsAttribute attribute;
  for (int n = 0; n < kMaxAttributes && walk.Next(attribute); ++n) {
    if (attribute.type == kAttrFileName) {
      NtfsFileName name;
      (void)ReadFileName(attribute, name);
    }
    if (attribute.NonResident()) {
      std::vector<NtfsRun> runs;
      DecodeRunList(attribute.bytes, runs);
      (void)TotalClusters(runs);
      uint64_t cluster = 0;
      for (const NtfsRun& run : runs) cluster = NextRunCluster(cluster, run);
    }
  }
  (void)walk.damaged();
}

void AskReader(NtfsRecordReader& reader, std::span<const uint8_t> record) {
  std::vector<uint8_t> value(static_cast<size_t>(reader.geometry().recordSize));
  uint32_t size = 0;
  (void)reader.ResidentDataOf(record, value, size);
  for (const uint32_t type : {kAttrData, kAttrIndexAllocation, kAttrAttributeList}) {
    std::vector<NtfsRun> runs;
    (void)reader.RunsOfRecord(record, type, runs);
  }
  int visits = 0;
  (void)reader.ForEachListedAttribute(record, kAttrFileName, [&](const NtfsAttribute& a) {
    NtfsFileName name;
    (void)ReadFileName(a, name);
    return ++visits < kMaxAttributes;
  });
  // The same questions through reads of the medium's first records.
  for (uint64_t sector = 0; sector < 4; sector += 2) {
    std::vector<NtfsRun> runs;
    (void)reader.ReadRecordRuns(sector, kAttrData, runs);
    uint64_t dataSize = 0;
    (void)reader.ReadDataSize(sector, dataSize);
    (void)reader.ReadResidentData(sector, value, size);
  }
  for (const uint64_t number : {uint64_t{0}, uint64_t{5}, uint64_t{1} << 40, ~uint64_t{0}})
    (void)reader.MapRecordToSector(number);
}

}  // namespace

int fuzz::NtfsBody(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMaxInputBytes) return 0;
  const uint8_t settings = data[0];
  std::vector<uint8_t> medium(data + 1, data + size);

  NtfsVolumeGeometry geometry;
  FixupLayout fixups;
  DeriveRecordLayout(512, geometry, fixups);
  geometry.sectorsPerCluster = 1 << (settings & 0x07);
  geometry.partitionSectors = (medium.size() + 511) / 512;

  std::vector<uint8_t> record(medium.begin(), medium.begin() + std::min<size_t>(medium.size(), 1024));
  record.resize(static_cast<size_t>(geometry.recordSize), 0);
  ApplyFixups(record, fixups);
  Walk(AttributeWalk::Lookup(record));
  Walk(AttributeWalk::Scan(record));
  (void)ChooseFileName(record);
  (void)IsFileRecord(record);
  (void)RecordFlags(record);
  (void)RecordBaseNumber(record);

  SectorSource source;
  fuzz::OpenMemory(source, std::move(medium), 512, fuzz::MaxReadFromByte(settings >> 4));
  // The record's own $DATA runs stand in for the $MFT's, so references from an
  // attribute list land somewhere on the medium.
  std::vector<NtfsRun> mftRuns;
  const std::vector<NtfsRun> none;
  NtfsRecordReader bootstrap(source, geometry, fixups, none);
  (void)bootstrap.RunsOfRecord(record, kAttrData, mftRuns);
  NtfsRecordReader reader(source, geometry, fixups, mftRuns);
  AskReader(reader, record);
  return 0;
}
