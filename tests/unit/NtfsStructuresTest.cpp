// Decoding of NTFS records, runs and names, on records made by a builder.
#include <gtest/gtest.h>

#include "engines/ntfs/NtfsAttributeWalk.h"
#include "engines/ntfs/NtfsFileName.h"
#include "engines/ntfs/NtfsRecord.h"
#include "engines/ntfs/NtfsRecordReader.h"
#include "engines/ntfs/NtfsRunList.h"
#include "unit/NtfsTestBuilders.h"

namespace kestrova {
namespace {

using test::Bytes;
using test::EncodeRuns;
using test::NtfsRecordBuilder;
using test::NtfsVolumeBuilder;
using test::U16;

// A non-resident attribute whose run list (at 0x40) holds `runs`.
Bytes AttributeWithRuns(const Bytes& runs) {
  // The buffer is a 0x40-byte non-resident attribute header with the run bytes right after it, and
  // everything else is zero. The attribute's length is set to the whole buffer, so a run cut short
  // by the buffer's end is also cut by the attribute's end.
  Bytes a(0x40 + runs.size(), 0);
  PutU32le(a.data(), 0x80);
  PutU32le(a.data() + 4, static_cast<uint32_t>(a.size()));
  // Byte 8 set to 1 marks the attribute non-resident, and the word at 0x20 points the run list at
  // 0x40, where the runs were copied.
  a[8] = 1;
  PutU16le(a.data() + 0x20, 0x40);
  std::copy(runs.begin(), runs.end(), a.begin() + 0x40);
  return a;
}

// The status of DecodeRunList is ignored. Each case checks only which runs made it into `out`
// before decoding stopped.
std::vector<NtfsRun> Decode(const Bytes& runs) {
  const Bytes a = AttributeWithRuns(runs);
  std::vector<NtfsRun> out;
  DecodeRunList(ByteReader(a), out);
  return out;
}

// First cluster of every run (sparse runs give -1).
std::vector<int64_t> FirstClusters(const std::vector<NtfsRun>& runs) {
  std::vector<int64_t> out;
  // The first run's delta is counted from cluster 0. Each later delta is counted from the cluster
  // that NextRunCluster returned for the run before.
  uint64_t lcn = 0;
  for (const NtfsRun& r : runs) {
    lcn = NextRunCluster(lcn, r);
    // A sparse run still goes through NextRunCluster. Its delta decodes as 0 (see "no offset is
    // sparse"), so the next run's delta is counted from the last real start.
    out.push_back(r.sparse ? -1 : static_cast<int64_t>(lcn));
  }
  return out;
}

TEST(NtfsRunList, DecodesRunsAndStopsAtMalformedOnes) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<std::tuple<uint64_t, int64_t, bool>> runs;  // length, delta, sparse
  };
  // In each header byte, the low nibble is the width of the length field and the high nibble is
  // the width of the signed offset field. For example, 0x21 means 1 length byte (0x10 = 16) and 2
  // offset bytes (0x00, 0x01 little-endian = 256). The byte 0xF0 sign-extends to -16.
  const Case cases[] = {
      {"two-byte offset", {0x21, 0x10, 0x00, 0x01}, {{16, 256, false}}},
      {"negative offset", {0x11, 0x08, 0xF0}, {{8, -16, false}}},
      {"no offset is sparse", {0x01, 0x05}, {{5, 0, true}}},
      {"zero header ends", {0x00, 0x11, 0x08, 0x10}, {}},
      {"several runs", {0x21, 0x10, 0x00, 0x01, 0x11, 0x08, 0xF0, 0x00}, {{16, 256, false}, {8, -16, false}}},
      {"five-byte length keeps low 32 bits", {0x15, 0x07, 0x00, 0x00, 0x00, 0x01, 0x09}, {{7, 9, false}}},
      {"run cut by the attribute's end", {0x11, 0x08, 0xF0, 0x21, 0x10}, {{8, -16, false}}},
      {"zero length ends", {0x11, 0x08, 0x10, 0x11, 0x00, 0x05}, {{8, 16, false}}},
      {"size nibble above 7 ends", {0x11, 0x08, 0x10, 0x18, 0x01}, {{8, 16, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<NtfsRun> runs = Decode(c.bytes);
    // Asserting the count first keeps the c.runs[i] reads below in range.
    ASSERT_EQ(runs.size(), c.runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].length, std::get<0>(c.runs[i]));
      EXPECT_EQ(runs[i].delta, std::get<1>(c.runs[i]));
      EXPECT_EQ(runs[i].sparse, std::get<2>(c.runs[i]));
    }
  }
}

TEST(NtfsRunList, LongRunListIsBoundedByItsAttributeNotTheSectorSize) {
  // A file fragmented into 400 pieces: its attribute is far beyond 512 bytes.
  std::vector<test::DataRun> wanted;
  // The first run needs a 2-byte offset (1000 does not fit in a signed byte), and every later one
  // needs a 1-byte offset. That gives 4 + 399 * 3 + 1 = 1202 run bytes, so the attribute is 1266
  // bytes long.
  for (int i = 0; i < 400; ++i) wanted.push_back({1, i == 0 ? 1000 : 2});
  const std::vector<NtfsRun> runs = Decode(EncodeRuns(wanted));
  ASSERT_EQ(runs.size(), 400u);
  // The first run starts at 1000 and each later run adds 2, so the last starts at 1000 + 399 * 2 =
  // 1798.
  EXPECT_EQ(FirstClusters(runs).back(), 1000 + 399 * 2);
}

TEST(NtfsRunList, SegmentsAppendWithAbsoluteClusters) {
  std::vector<NtfsRun> runs;
  // `end` carries state from one AppendSegmentRuns call to the next, so the same object must be
  // passed for every segment of one attribute.
  RunListEnd end;
  AppendSegmentRuns(runs, Decode(EncodeRuns({{4, 100}})), end);
  AppendSegmentRuns(runs, Decode(EncodeRuns({{2, 300}, {3, std::nullopt}, {1, -50}})), end);
  // The second segment's delta of 300 is counted from 0 in its own run list, yet the result is 300
  // rather than 400, so appended runs start at absolute clusters. The sparse run moves nothing, so
  // -50 is taken from 300, giving 250.
  EXPECT_EQ(FirstClusters(runs), (std::vector<int64_t>{100, 300, -1, 250}));
  // The total covers all runs, sparse ones included: 4 + 2 + 3 + 1 = 10.
  EXPECT_EQ(end.clusters, 10u);
}

TEST(NtfsRunList, MapsRecordsThroughTheMftRuns) {
  NtfsVolumeGeometry g;
  g.partitionStart = 2048;
  g.sectorsPerCluster = 8;
  g.sectorsPerRecord = 2;
  // 16 records in the first run (32 sectors), 16 in the second.
  const std::vector<NtfsRun> mft = {{4, 100, false}, {4, 50, false}};
  // With 8 sectors per cluster, cluster 100 is sector 800 of the volume, shifted by the partition
  // start.
  EXPECT_EQ(MapRecordToSector(g, mft, 0), 2048u + 800);
  // Each record takes 2 sectors, so record 15 lies 30 sectors into the first run.
  EXPECT_EQ(MapRecordToSector(g, mft, 15), 2048u + 800 + 30);
  // The second run's delta of 50 is counted from cluster 100, giving cluster 150, which is sector
  // 1200.
  EXPECT_EQ(MapRecordToSector(g, mft, 16), 2048u + 1200) << "the end of a run is the next run's start";
  EXPECT_EQ(MapRecordToSector(g, mft, 31), 2048u + 1200 + 30);
  EXPECT_EQ(MapRecordToSector(g, mft, 32), 2048u) << "beyond all runs: the volume's first sector";
}

TEST(NtfsRecord, FixupsRestoreSectorTailsEvenWhenTorn) {
  // A resident value that crosses the end of the first 512-byte block.
  Bytes value(600);
  // Varied bytes make any block tail that is left unrestored differ from what was written.
  for (size_t i = 0; i < value.size(); ++i) value[i] = static_cast<uint8_t>(i * 7);
  for (const uint32_t recordSize : {1024u, 4096u}) {
    SCOPED_TRACE(recordSize);
    NtfsVolumeGeometry g;
    FixupLayout fixups;
    DeriveRecordLayout(recordSize == 1024 ? 512 : 4096, g, fixups);
    Bytes record = NtfsRecordBuilder(64, recordSize).ResidentData(value).Build();
    // The builder put 0x0A0B in the sector tails. After this write, the tails no longer equal the
    // number at 0x30, but the test still expects the original value bytes back.
    PutU16le(record.data() + 0x30, 0x7777);  // torn: the sequence number no longer matches
    ApplyFixups(record, fixups);
    SectorSource none;
    const std::vector<NtfsRun> noRuns;
    // The reader gets an empty source and no $MFT runs, so ResidentDataOf can only use the record
    // buffer it is handed.
    NtfsRecordReader reader(none, g, fixups, noRuns);
    Bytes out(recordSize);
    uint32_t size = 0;
    ASSERT_EQ(reader.ResidentDataOf(record, out, size), kSuccess);
    ASSERT_GE(size, value.size());
    EXPECT_TRUE(std::equal(value.begin(), value.end(), out.begin()));
  }
}

TEST(NtfsFileName, FirstNameGivesTheEntryAndAWin32NameReplacesItsName) {
  struct Case {
    const char* name;
    NtfsRecordBuilder record;
    std::string listedAs;
  };
  // The namespace values are 1 for Win32, 2 for DOS, 3 for Win32-and-DOS, and 0 for POSIX. The
  // first name always supplies the entry fields (parent 77, size 123, time 1000). A later Win32
  // name replaces only the text, and a POSIX name after a Win32-and-DOS one does not.
  const Case cases[] = {
      {"DOS then Win32",
       NtfsRecordBuilder()
           .FileName(77, U16("LONGFI~1.TXT"), 2, 123, 1000)
           .FileName(99, U16("long file.txt"), 1, 5, 9),
       "long file.txt"},
      {"name read at the value offset its header gives",
       NtfsRecordBuilder().FileName(77, U16("moved.txt"), 1, 123, 1000, U16("named")), "moved.txt"},
      {"Win32-and-DOS first keeps its name",
       NtfsRecordBuilder()
           .FileName(77, U16("both.txt"), 3, 123, 1000)
           .FileName(99, U16("posix.txt"), 0, 5, 9),
       "both.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes record = c.record.Build();
    ApplyFixups(record, FixupLayout{});
    const ChosenFileName chosen = ChooseFileName(record);
    ASSERT_TRUE(chosen.found);
    EXPECT_EQ(chosen.name, c.listedAs);
    EXPECT_EQ(chosen.entry.parent, 77u) << "low 32 bits of a reference with a sequence number";
    EXPECT_EQ(chosen.entry.dataSize, 123u);
    EXPECT_EQ(chosen.entry.creationTime, 1000u);
    // The builder writes four times as time + 0..3, so 1001 is the second stamp and 1003 the
    // fourth; 1002 is never read here.
    EXPECT_EQ(chosen.entry.writeTime, 1001u);
    EXPECT_EQ(chosen.entry.accessTime, 1003u);
  }
}

// Reading through a volume: attribute lists, resident data, data sizes.
class NtfsReaderTest : public ::testing::Test {
 protected:
  // A failed ASSERT returns only from this helper, so the test body runs on. The reader is made
  // before mftRuns_ is filled because the reader itself reads the $MFT record's $DATA runs.
  void Open(NtfsVolumeBuilder& volume) {
    source_ = volume.Source();
    Bytes boot(512);
    int32_t got = 0;
    ASSERT_EQ(source_.ReadSectors(boot.data(), 0, 1, 512, &got), kSuccess);
    ASSERT_EQ(ReadNtfsGeometry(boot, 0, volume.volumeSectors(), geometry_, fixups_), kSuccess);
    reader_ = std::make_unique<NtfsRecordReader>(source_, geometry_, fixups_, mftRuns_);
    ASSERT_EQ(reader_->ReadRecordRuns(geometry_.mftStartSector, 0x80, mftRuns_), kSuccess);
  }
  // `expected` lets a test check a failure code. On failure, the returned list holds whatever runs
  // were read.
  std::vector<int64_t> RunsOf(uint32_t record, Result expected = kSuccess) {
    std::vector<NtfsRun> runs;
    EXPECT_EQ(reader_->ReadRecordRuns(reader_->MapRecordToSector(record), 0x80, runs), expected);
    return FirstClusters(runs);
  }

  SectorSource source_;
  NtfsVolumeGeometry geometry_;
  FixupLayout fixups_;
  std::vector<NtfsRun> mftRuns_;
  std::unique_ptr<NtfsRecordReader> reader_;
};

TEST_F(NtfsReaderTest, FollowsEverySegmentThatAnAttributeListNames) {
  NtfsVolumeBuilder volume;
  // The first run holds records 0 to 31 at cluster 16. The second run's delta of 100 is counted
  // from 16, so records 32 to 63 start at cluster 116, and record 40 lies at sector (116 + 8) * 2
  // = 248.
  volume.MftRuns({{32, 16}, {32, 100}});  // extension records 40 and 41 lie in the second run
  // Resident list, the base record holds the first segment.
  volume.Record(30, NtfsRecordBuilder(30)
                        .AttributeList({{0x30, 0, 30}, {0x80, 0, 30}, {0x80, 3, 40}, {0x80, 5, 41}})
                        .FileName(5, U16("frag.bin"))
                        .NonResidentData(EncodeRuns({{3, 500}}), 6 * 1024));
  // Each extension record's lowest VCN (3, then 5) matches the starting VCN its list entry gives.
  // Each segment's own delta counts from 0, yet the expected clusters are absolute.
  volume.Record(40, NtfsRecordBuilder(40).NonResidentData(EncodeRuns({{2, 700}}), 0, 3));
  volume.Record(41, NtfsRecordBuilder(41).NonResidentData(EncodeRuns({{1, 600}}), 0, 5));
  // Non-resident list kept in cluster 300; the base record holds no $DATA.
  volume.Clusters(300, NtfsRecordBuilder::ListBytes({{0x30, 0, 31}, {0x80, 0, 42}, {0x80, 2, 43}}));
  volume.Record(
      31, NtfsRecordBuilder(31).NonResident(0x20, EncodeRuns({{1, 300}}), 3 * 32).FileName(5, U16("x")));
  volume.Record(42, NtfsRecordBuilder(42).NonResidentData(EncodeRuns({{2, 800}}), 3 * 1024, 0));
  volume.Record(43, NtfsRecordBuilder(43).NonResidentData(EncodeRuns({{1, 900}}), 0, 2));
  // A list naming a record that now holds another attribute segment: the
  // segments that can be placed stay.
  volume.Record(32, NtfsRecordBuilder(32)
                        .AttributeList({{0x80, 0, 32}, {0x80, 4, 44}})
                        .NonResidentData(EncodeRuns({{4, 1000}}), 8 * 1024));
  // The list says VCN 4 lies in record 44, but record 44's segment starts at VCN 0, so only the
  // base record's run at 1000 is expected.
  volume.Record(44, NtfsRecordBuilder(44).NonResidentData(EncodeRuns({{4, 1100}}), 4096, 0));
  Open(volume);

  EXPECT_EQ(RunsOf(30), (std::vector<int64_t>{500, 700, 600}));
  EXPECT_EQ(RunsOf(31), (std::vector<int64_t>{800, 900}));
  EXPECT_EQ(RunsOf(32), (std::vector<int64_t>{1000}));
}

TEST_F(NtfsReaderTest, ResidentDataAndDataSize) {
  NtfsVolumeBuilder volume;
  volume.Record(30, NtfsRecordBuilder(30).FileName(5, U16("a.txt")).ResidentData({'h', 'e', 'l', 'l', 'o'}));
  volume.Record(31,
                NtfsRecordBuilder(31).FileName(5, U16("b")).NonResidentData(EncodeRuns({{2, 400}}), 1500));
  volume.Record(32, NtfsRecordBuilder(32).FileName(5, U16("no data")));
  Open(volume);
  Bytes out(1024);
  uint32_t size = 0;
  ASSERT_EQ(reader_->ReadResidentData(reader_->MapRecordToSector(30), out, size), kSuccess);
  EXPECT_EQ(size, 5u) << "the value's own length, not the attribute's alignment bytes";
  EXPECT_EQ(std::string(out.begin(), out.begin() + 5), "hello");
  EXPECT_EQ(reader_->ReadResidentData(reader_->MapRecordToSector(31), out, size), kDataNotResident);
  // Record 60 was never written, so its sector holds zeros.
  EXPECT_EQ(reader_->ReadResidentData(reader_->MapRecordToSector(60), out, size), kDataNotResident)
      << "not a FILE record";

  uint64_t dataSize = 0;
  EXPECT_EQ(reader_->ReadDataSize(reader_->MapRecordToSector(31), dataSize), kSuccess);
  EXPECT_EQ(dataSize, 1500u);
  EXPECT_EQ(reader_->ReadDataSize(reader_->MapRecordToSector(32), dataSize), kErrorInvalidParameter);
  EXPECT_EQ(reader_->ReadDataSize(reader_->MapRecordToSector(60), dataSize), kNotFileRecord);
  // Only the status check matters here; the returned clusters are dropped.
  RunsOf(32, kAttributeNotFound);
  RunsOf(60, kNotFileRecord);
}

}  // namespace
}  // namespace kestrova
