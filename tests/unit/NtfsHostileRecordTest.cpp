// Damaged and hostile FILE records: every reader refuses or skips what does
// not fit and never reads outside the record (the sanitizer build checks the
// "never" part).
#include <gtest/gtest.h>

#include <functional>

#include "engines/ntfs/NtfsAttributeWalk.h"
#include "engines/ntfs/NtfsFileName.h"
#include "engines/ntfs/NtfsRecord.h"
#include "engines/ntfs/NtfsRecordReader.h"
#include "unit/NtfsTestBuilders.h"

namespace kestrova {
namespace {

using test::Bytes;
using test::EncodeRuns;
using test::NtfsRecordBuilder;
using test::U16;

// Offset at which the builder places the first attribute; the cases patch fields of that attribute
// relative to it.
constexpr size_t kFirstAttribute = 0x38;

// Offset of the n-th attribute of a built record (0 = the first).
size_t AttributeOffset(const Bytes& record, int n) {
  // Starts at the first-attribute offset stored at 0x14 and adds each attribute's length, read at
  // its offset + 4, so n = 1 lands just past the first attribute.
  size_t off = ByteReader(record).u16le(0x14);
  for (int i = 0; i < n; ++i) off += ByteReader(record).u32le(off + 4);
  return off;
}

// Each case gives a record and an optional damage applied after fixups. It then states what each
// reader must return: whether ChooseFileName finds a name, the result of ResidentDataOf, the
// result of RunsOfRecord for type 0x80, and how many runs come back.
struct HostileCase {
  const char* name;
  NtfsRecordBuilder record;
  std::function<void(Bytes&)> mutate;
  bool nameFound;
  Result resident;
  Result runs;
  size_t runCount;
};

NtfsRecordBuilder ResidentFile() {
  return NtfsRecordBuilder().FileName(5, U16("a.txt")).ResidentData({'h', 'i'});
}
NtfsRecordBuilder RunFile(const Bytes& runs) {
  return NtfsRecordBuilder().FileName(5, U16("b.bin")).NonResidentData(runs, 4096);
}

TEST(NtfsHostileRecords, AreRefusedOrSkippedWithinTheirBuffer) {
  const HostileCase cases[] = {
      {"update sequence count and offset beyond the record", ResidentFile(),
       [](Bytes& r) {
         // Update sequence fields point far outside the record; since fixups are already applied,
         // every reader is still expected to succeed.
         PutU16le(r.data() + 0x04, 0xFFFE);
         PutU16le(r.data() + 0x06, 0xFFFF);
       },
       true, kSuccess, kSuccess, 0},
      {"first attribute beyond bytes in use", ResidentFile(),
       [](Bytes& r) { PutU16le(r.data() + 0x14, 0x3F0); }, false, kDataNotResident, kAttributeNotFound, 0},
      {"first attribute offset negative", ResidentFile(), [](Bytes& r) { PutU16le(r.data() + 0x14, 0xFFF8); },
       false, kErrorInvalidParameter, kErrorInvalidParameter, 0},
      {"attribute length 0", ResidentFile(), [](Bytes& r) { PutU32le(r.data() + kFirstAttribute + 4, 0); },
       false, kDataNotResident, kAttributeNotFound, 0},
      {"attribute length past the record", ResidentFile(),
       [](Bytes& r) { PutU32le(r.data() + kFirstAttribute + 4, 0x7FFFFFF0); }, false, kErrorInvalidParameter,
       kErrorInvalidParameter, 0},
      {"data attribute length past the record", ResidentFile(),
       [](Bytes& r) { PutU32le(r.data() + AttributeOffset(r, 1) + 4, 0x3F0); }, true, kErrorInvalidParameter,
       kErrorInvalidParameter, 0},
      {"resident value offset past its attribute", ResidentFile(),
       [](Bytes& r) { PutU16le(r.data() + AttributeOffset(r, 1) + 0x14, 0x300); }, true,
       kErrorInvalidParameter, kSuccess, 0},
      {"no end marker and an attribute running on", ResidentFile(),
       [](Bytes& r) {
         // Replaces the end marker, 8 bytes before the bytes-in-use value read at 0x18, with an
         // attribute header of type 0x90 and length 0x200 that runs past the used part.
         const size_t end = ByteReader(r).u32le(0x18) - 8;
         PutU32le(r.data() + end, 0x90);
         PutU32le(r.data() + end + 4, 0x200);
       },
       true, kSuccess, kSuccess, 0},
      {"name length past the attribute", ResidentFile(),
       [](Bytes& r) { r[kFirstAttribute + 0x18 + 0x40] = 255; }, false, kSuccess, kSuccess, 0},
      {"run header past the attribute", RunFile({0x11, 0x04, 0x20, 0x00}),
       [](Bytes& r) {
         const size_t data = AttributeOffset(r, 1);
         // Points the run list offset at the attribute's last byte and writes header 0x44 there,
         // which asks for 4 length bytes and 4 offset bytes beyond the attribute; no run may come
         // back.
         PutU16le(r.data() + data + 0x20, static_cast<uint16_t>(ByteReader(r).u32le(data + 4) - 1));
         r[data + ByteReader(r).u32le(data + 4) - 1] = 0x44;
       },
       true, kDataNotResident, kSuccess, 0},
      {"run list offset beyond the attribute", RunFile({0x11, 0x04, 0x20, 0x00}),
       [](Bytes& r) { PutU16le(r.data() + AttributeOffset(r, 1) + 0x20, 0xFFFF); }, true, kDataNotResident,
       kSuccess, 0},
      {"zero-length run", RunFile({0x11, 0x00, 0x20, 0x00}), nullptr, true, kDataNotResident, kSuccess, 0},
      {"run length of 2^32 clusters", RunFile({0x15, 0x00, 0x00, 0x00, 0x00, 0x01, 0x20, 0x00}), nullptr,
       true, kDataNotResident, kSuccess, 0},
      {"attribute list entry longer than the list",
       NtfsRecordBuilder().AttributeList({{0x80, 0, 9}}).FileName(5, U16("c")),
       [](Bytes& r) { PutU16le(r.data() + kFirstAttribute + 0x18 + 4, 0xFFFF); }, true, kDataNotResident,
       kSuccess, 0},
      {"non-resident attribute list of 2^62 bytes over 2^31 clusters",
       NtfsRecordBuilder()
           .NonResident(0x20, EncodeRuns({{0x7FFFFFFF, 1}}), uint64_t{1} << 62)
           .FileName(5, U16("d")),
       nullptr, true, kDataNotResident, kSuccess, 0},
  };

  NtfsVolumeGeometry geometry;
  FixupLayout fixups;
  DeriveRecordLayout(512, geometry, fixups);
  // Set after DeriveRecordLayout, so this is the cluster size the reader is built with.
  geometry.sectorsPerCluster = 8;
  SectorSource source = test::NtfsVolumeBuilder().Source();
  const std::vector<NtfsRun> noMftRuns;
  NtfsRecordReader reader(source, geometry, fixups, noMftRuns);

  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes record = c.record.Build();
    // Fixups go in before the damage so the hostile bytes reach the readers exactly as the
    // mutation wrote them.
    ApplyFixups(record, fixups);
    if (c.mutate) c.mutate(record);

    EXPECT_EQ(ChooseFileName(record).found, c.nameFound);
    Bytes out(1024);
    uint32_t size = 0;
    EXPECT_EQ(reader.ResidentDataOf(record, out, size), c.resident);
    std::vector<NtfsRun> runs;
    EXPECT_EQ(reader.RunsOfRecord(record, 0x80, runs), c.runs);
    // Every case expects no runs, even those that succeed, such as a zero-length run or one of
    // 2^32 clusters (header 0x15 with length bytes 00 00 00 00 01).
    EXPECT_EQ(runs.size(), c.runCount);
  }
}

TEST(NtfsHostileRecords, WalksStopInsideTheRecordEvenWithoutAnEndMarker) {
  // Two records back to back in one buffer; the first lost its end marker.
  Bytes first = NtfsRecordBuilder().FileName(5, U16("first")).Build();
  const Bytes second = NtfsRecordBuilder().ResidentData({'x'}).Build();
  ApplyFixups(first, FixupLayout{});
  const size_t end = ByteReader(first).u32le(0x18) - 8;
  // Fills from the end marker to the end of the buffer with 0x41, so the bytes after the
  // $FILE_NAME read as an attribute whose type and length are 0x41414141.
  std::fill(first.begin() + static_cast<long>(end), first.end(), 0x41);
  Bytes both = first;
  both.insert(both.end(), second.begin(), second.end());

  int seen = 0;
  // The walk sees only the first 1024 bytes, so it must stop at the damaged tail rather than run
  // on into the second record's $DATA.
  AttributeWalk walk = AttributeWalk::Lookup(std::span<const uint8_t>(both.data(), 1024));
  NtfsAttribute attribute;
  while (walk.Next(attribute)) {
    EXPECT_LE(attribute.offset + attribute.length, 1024u);
    ++seen;
  }
  EXPECT_EQ(seen, 1) << "only the record's own $FILE_NAME";
  // Stopping on a bad header rather than on an end marker must be reported as damage.
  EXPECT_TRUE(walk.damaged());
}

}  // namespace
}  // namespace kestrova
