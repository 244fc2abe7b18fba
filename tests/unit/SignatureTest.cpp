// The signature table's lookups and the recognizers that read further
// sectors, on small media built in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/ByteReader.h"
#include "core/Text.h"
#include "engines/filetype/CheckSignature.h"
#include "engines/filetype/SignatureTable.h"
#include "unit/SignatureTestSupport.h"

namespace kestrova {
namespace {

using Signatures = test::SignatureTest;

// The table holds kSignatureRowCount real rows plus one terminator whose code is kTypeNone. Every
// real row has a lowercase extension and a code in [0, kFileTypeCount). It also has the same
// recognizer and end rule as the first row of its code, so looking a type up by extension or by
// content reaches the same tests.
TEST_F(Signatures, TableRowsOfOneTypeShareTheirTestsAndEndWithTheTerminator) {
  const auto table = SignatureTable();
  ASSERT_EQ(table.size(), kSignatureRowCount + 1);
  EXPECT_EQ(table.back().code, kTypeNone);

  std::set<int32_t> codes;
  for (size_t i = 0; i < kSignatureRowCount; ++i) {
    const SignatureRow& row = table[i];
    SCOPED_TRACE(row.extension);
    EXPECT_EQ(std::string(row.extension), ToLowerAscii(row.extension));
    ASSERT_GE(row.code, 0);
    ASSERT_LT(row.code, kFileTypeCount);
    codes.insert(row.code);
    const SignatureRow* first = FirstRowForCode(row.code);
    EXPECT_EQ(row.recognize, first->recognize);
    EXPECT_EQ(row.endRule, first->endRule);
  }
  // The codes are distinct values, all within range, so a set of kFileTypeCount of them means
  // every type has at least one row.
  EXPECT_EQ(codes.size(), size_t{kFileTypeCount});
  // The rows of these extensions have no end rule.
  for (const char* neverCarved : {"exe", "dll", "sys", "gho"})
    EXPECT_EQ(RowForExtension(neverCarved)->endRule, nullptr);
}

// FirstRowForCode gives the earliest row of a type, so a type with several extensions reports the
// first (RealMedia as "rmvb"), and kTypeNone finds no row. RowForExtension ignores case and gives
// null for an extension that has no row of its own.
TEST_F(Signatures, LookupsByResultAndByExtension) {
  EXPECT_STREQ(FirstRowForCode(kTypeXls)->extension, "xls");
  EXPECT_STREQ(FirstRowForCode(kTypePptx)->extension, "pptx");
  EXPECT_STREQ(FirstRowForCode(kTypeRealMedia)->extension, "rmvb");
  EXPECT_EQ(FirstRowForCode(kTypeNone), nullptr);

  EXPECT_EQ(RowForExtension("XlSx")->code, kTypeXlsx);
  EXPECT_EQ(RowForExtension("JPE")->code, kTypeJpeg);
  EXPECT_EQ(RowForExtension("txt"), nullptr);
  EXPECT_EQ(RowForExtension(""), nullptr);  // never the terminator
  EXPECT_EQ(RowForExtension("jpeg2"), nullptr);
}

// The full eight-byte magic starts compound typing, which reads the sectors behind the header.
// SetUp leaves the context without a source, so typing falls back to "ole". With byte 7 cleared,
// only the leading bytes match, which is the Flash-source test.
TEST_F(Signatures, FullCompoundMagicIsADocumentAndItsFirstHalfAFlashSource) {
  std::vector<uint8_t> header(512);
  std::memcpy(header.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  // No medium behind the header: typing cannot read on and names it "ole".
  EXPECT_EQ(RecognizeContent(header.data(), 512), kTypeOle);
  header[7] = 0;
  EXPECT_EQ(RecognizeContent(header.data(), 512), kTypeFla);
}

// Null data or a zero length is never read and gives kTypeNone. The extension check returns 0 for
// an extension with a row ("jpg"), because nothing confirms it, and 1 for one without a row
// ("txt"), because there is no test to contradict.
TEST_F(Signatures, NoDataOrTooLittleIsNoType) {
  const uint8_t zero = 0;
  EXPECT_EQ(RecognizeContent(nullptr, 512), kTypeNone);
  EXPECT_EQ(RecognizeContent(&zero, 0), kTypeNone);
  CarveContext check;
  EXPECT_EQ(CheckSignatureForExtension(check, nullptr, 0, "jpg", nullptr, 512, 0), 0);
  EXPECT_EQ(CheckSignatureForExtension(check, nullptr, 0, "txt", nullptr, 512, 0), 1);
}

// --- office archives -------------------------------------------------------

// A local header (and nothing else) naming `name` at `offset`.
void PutLocalHeader(std::vector<uint8_t>& zip, size_t offset, const std::string& name) {
  // The buffer only ever grows, so a second header written at a later offset keeps the first. 30
  // is the fixed size of a local header before its name.
  if (zip.size() < offset + 30 + name.size()) zip.resize(offset + 30 + name.size());
  std::memcpy(&zip[offset], "PK\x03\x04", 4);
  // Offset 4 is the "version needed" field, set to 20. Offset 26 is the name length. Every other
  // field stays zero.
  PutU16le(&zip[offset + 4], 20);
  PutU16le(&zip[offset + 26], static_cast<uint16_t>(name.size()));
  std::memcpy(&zip[offset + 30], name.data(), name.size());
}

struct ArchiveCase {
  const char* name;
  size_t partOffset;  // where the local header of the office part lies
  const char* part;
  // The vector then ends right after the part's name; MemoryMedium pads it to whole sectors.
  size_t mediumBytes;  // 0: just enough
  FileTypeCode expected;
};

// The recognizer reads sectors 0 to 19 as five 2048-byte windows and carries a window's last bytes
// into the next. At offset 2046, "PK" ends the first window and "\x03\x04" starts the second. A
// part at 5 * 2048 + 10 lies past sector 19, so only the generic zip type is given.
TEST_F(Signatures, OfficeArchiveTypingReadsUpToFiveWindowsOfFourSectors) {
  const ArchiveCase cases[] = {
      {"part in the first sector", 64, "word/document.xml", 0, kTypeDocx},
      {"part name in capitals", 64, "PPT/presentation.xml", 0, kTypePptx},
      {"part in the third window", 2 * 2048 + 100, "xl/workbook.xml", 0, kTypeXlsx},
      // The signature straddles two windows: the carried bytes complete it.
      {"header split between windows", 2048 - 2, "xl/workbook.xml", 0, kTypeXlsx},
      {"part in the last window", 4 * 2048 + 1500, "word/document.xml", 0, kTypeDocx},
      {"part beyond twenty sectors", 5 * 2048 + 10, "word/document.xml", 0, kTypeZip},
      // A small archive at the very end of the medium.
      {"medium of two sectors", 700, "ppt/slides/slide1.xml", 1024, kTypePptx},
  };
  for (const ArchiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> zip;
    PutLocalHeader(zip, 0, "[Content_Types].xml");
    PutLocalHeader(zip, c.partOffset, c.part);
    // Case "medium of two sectors": the part's name ends at 700 + 30 + 21 = 751, inside the 1024
    // bytes, so the archive runs to the medium's last sector.
    if (c.mediumBytes != 0) zip.resize(c.mediumBytes);
    SectorSource medium = test::MemoryMedium(zip);
    Aim(medium, 512, 0);
    // The first sector is passed directly; any later sectors come from the medium through the
    // context.
    EXPECT_EQ(RecognizeContent(zip.data(), 512), c.expected);
  }
}

// An end-of-central-directory record at 200 ends the walk before the local header at 300, so
// RecognizeOfficeArchive itself gives kTypeNone. Once the record is cleared, the same bytes give
// docx. If sector 0 cannot be read, the result is kTypeNone again.
TEST_F(Signatures, OfficeArchiveStopsAtTheEndRecordAndOnReadFailure) {
  std::vector<uint8_t> zip;
  PutLocalHeader(zip, 0, "[Content_Types].xml");
  zip.resize(600);
  std::memcpy(&zip[200], "PK\x05\x06", 4);  // end record before the part: the part is not looked at
  PutLocalHeader(zip, 300, "word/document.xml");
  SectorSource medium = test::MemoryMedium(zip);
  Aim(medium, 512, 0);
  EXPECT_EQ(RecognizeOfficeArchive(zip.data(), 512), kTypeNone);

  std::memset(&zip[200], 0, 4);
  SectorSource readable = test::MemoryMedium(zip);
  Aim(readable, 512, 0);
  EXPECT_EQ(RecognizeOfficeArchive(zip.data(), 512), kTypeDocx);
  // MemoryMedium hands back the device it moved into the source, so a failure can be injected
  // after the medium owns it.
  MemoryBlockDevice* device = nullptr;
  SectorSource failing = test::MemoryMedium(zip, 512, &device);
  device->FailSector(0);
  Aim(failing, 512, 0);
  EXPECT_EQ(RecognizeOfficeArchive(zip.data(), 512), kTypeNone);
}

// --- transport streams -----------------------------------------------------

constexpr uint64_t kStreamSector = 4;

// A medium whose sector 4 starts a packet grid of `packets` 188-byte packets;
// `lead` more packets run into it from the sectors before.
std::vector<uint8_t> TransportMedium(int32_t sectorSize, uint32_t packets, uint32_t lead = 0) {
  const size_t start = kStreamSector * sectorSize;
  // The 8 * 4096 bytes of zeros after the grid keep reads past the last packet inside the medium.
  std::vector<uint8_t> bytes(start + 188 * packets + 8 * 4096);
  for (uint32_t k = 0; k < packets + lead; ++k) {
    // With lead packets the grid starts before sector 4. For example, lead 3 at 512-byte sectors
    // puts the first packet at 2048 - 564 = 1484, which is in sector 2.
    const size_t at = start - 188 * lead + 188 * k;
    // Each packet gets the sync byte 0x47, then 0x41 (payload-unit-start set, PID 0x100), then
    // 0x10 (payload only, continuity counter 0).
    bytes[at] = 0x47;
    bytes[at + 1] = 0x41;
    bytes[at + 3] = 0x10;
  }
  return bytes;
}

struct StreamCase {
  const char* name;
  int32_t sectorSize;
  uint32_t packets;
  uint32_t lead;
  bool continuation;
  bool carved;  // an extent of this sweep covers the sector
  FileTypeCode expected;
};

// Twenty-two packets (4136 bytes) run past one sector, so the recognizer reads on through the
// medium. With tsContinuation set, a grid that runs on from the previous sector, or a sector
// inside an extent already carved, is not a new start. Without the flag, neither of these is
// checked.
TEST_F(Signatures, TransportStreamNeedsTwentyTwoPacketsAndANewStart) {
  const StreamCase cases[] = {
      {"grid of 40 packets", 512, 40, 0, false, false, kTypeTs},
      {"grid of 40 packets, 4 KiB sectors", 4096, 40, 0, false, false, kTypeTs},
      {"22 packets", 512, 22, 0, false, false, kTypeTs},
      {"21 packets", 512, 21, 0, false, false, kTypeNone},
      {"21 packets, 4 KiB sectors", 4096, 21, 0, false, false, kTypeNone},
      {"after an unrecognized sector, previous sector clean", 512, 40, 0, true, false, kTypeTs},
      {"grid runs on from the sector before", 512, 40, 3, true, false, kTypeNone},
      {"grid runs on, 4 KiB sectors", 4096, 40, 30, true, false, kTypeNone},
      {"inside a stream carved in this sweep", 512, 40, 0, true, true, kTypeNone},
      // A file-system record names its own start: no history applies.
      {"history ignored without the continuation flag", 512, 40, 3, false, true, kTypeTs},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = TransportMedium(c.sectorSize, c.packets, c.lead);
    SectorSource medium = test::MemoryMedium(bytes, c.sectorSize);
    // When carved is set, the extent [2, 14] covers sector 4. The unrelated extent {100, 200} is
    // always present, so a non-empty list that misses the sector still allows a start.
    CarveContext& context = Aim(medium, c.sectorSize, kStreamSector);
    context.tsContinuation = c.continuation;
    context.tsExtents.clear();
    if (c.carved) context.tsExtents.push_back({kStreamSector - 2, kStreamSector + 10});
    context.tsExtents.push_back({100, 200});
    const uint8_t* sector = &bytes[kStreamSector * c.sectorSize];
    EXPECT_EQ(RecognizeContent(sector, static_cast<uint32_t>(c.sectorSize)), c.expected);
  }
}

// At 512-byte sectors the 22 packets starting at sector 4 end in sector 12, so sector 11 is read
// while checking the packets that follow. Sector 3 is the sector before, looked at under
// continuation. A failed read of either gives no start.
TEST_F(Signatures, TransportStreamReadFailuresAreNoStart) {
  const auto bytes = TransportMedium(512, 40, 3);
  const uint8_t* sector = &bytes[kStreamSector * 512];
  for (const uint64_t failing : {kStreamSector + 7, kStreamSector - 1}) {
    SCOPED_TRACE(failing);
    MemoryBlockDevice* device = nullptr;
    SectorSource medium = test::MemoryMedium(bytes, 512, &device);
    device->FailSector(failing);
    Aim(medium, 512, kStreamSector).tsContinuation = true;
    EXPECT_EQ(RecognizeTransportStream(sector, 512), kTypeNone);
  }
  // Nothing can run on into the medium's first sector.
  const auto atZero = TransportMedium(512, 40);
  // The medium starts at the grid's sector, so that sector is medium sector 0 and there is no
  // earlier sector for the grid to run on from, even with continuation set.
  SectorSource medium = test::MemoryMedium({atZero.begin() + kStreamSector * 512, atZero.end()});
  Aim(medium, 512, 0).tsContinuation = true;
  EXPECT_EQ(RecognizeTransportStream(&atZero[kStreamSector * 512], 512), kTypeTs);
}

// The check works in the caller's context, aimed at the file's own sector;
// what a sweep keeps between its identifications stays as it was.
TEST_F(Signatures, ExtensionCheckUsesItsOwnContextAndLeavesTheSweepsAlone) {
  const auto bytes = TransportMedium(512, 40, 3);
  SectorSource medium = test::MemoryMedium(bytes);
  CarveContext& sweep = TheCarveContext();
  sweep.tsContinuation = true;
  sweep.currentSector = 999;
  sweep.source = nullptr;
  CarveContext check;
  check.tsContinuation = true;
  // The grid runs on from the sectors before, which under continuation would give no start. The
  // result 1 shows that the check cleared tsContinuation in its own context.
  EXPECT_EQ(
      CheckSignatureForExtension(check, &bytes[kStreamSector * 512], 512, "TS", &medium, 512, kStreamSector),
      1);
  EXPECT_FALSE(check.tsContinuation);
  // The check aims its context at the file's sector and medium, as Aim does for a sweep.
  EXPECT_EQ(check.startSector, kStreamSector);
  EXPECT_EQ(check.source, &medium);
  EXPECT_TRUE(sweep.tsContinuation);
  EXPECT_EQ(sweep.currentSector, 999u);
  EXPECT_EQ(sweep.source, nullptr);
  EXPECT_EQ(&TheCarveContext(), &sweep);
  sweep.tsContinuation = false;
  sweep.currentSector = 0;
}

// --- pure start tests with structure beyond a magic --------------------------

std::vector<uint8_t> IconDirectory(std::initializer_list<std::pair<uint32_t, uint32_t>> sizeAndOffset) {
  // The header is 6 bytes: type 1 at byte 2 and the entry count at 4. Each 16-byte entry from byte
  // 6 has size 16×16, the image size at +8 and the image offset at +12.
  std::vector<uint8_t> b(512);
  b[2] = 1;
  PutU16le(&b[4], static_cast<uint16_t>(sizeAndOffset.size()));
  size_t entry = 6;
  for (const auto& [size, offset] : sizeAndOffset) {
    b[entry] = 16, b[entry + 1] = 16;
    PutU32le(&b[entry + 8], size);
    PutU32le(&b[entry + 12], offset);
    entry += 16;
  }
  return b;
}

// The first image must start at 6 + 16 * count, and each later one where the previous ends. Two
// entries give 38, then 38 + 100 = 138, so 139 fails. A single entry at 22 passes whatever its
// size, since no image follows it. Zero entries give no type.
TEST_F(Signatures, IconImagesMustFollowTheirDirectoryBackToBack) {
  EXPECT_EQ(RecognizeIcon(IconDirectory({{100, 38}, {200, 138}}).data(), 512), kTypeIco);
  EXPECT_EQ(RecognizeIcon(IconDirectory({{100, 38}, {200, 139}}).data(), 512), kTypeNone);
  EXPECT_EQ(RecognizeIcon(IconDirectory({{0xFFFFFFFF, 22}}).data(), 512), kTypeIco);
  // A directory of 40 entries does not fit in 512 bytes.
  auto many = IconDirectory({{1, 22}});
  // 40 entries need 6 + 640 = 646 bytes, which is more than the 512 bytes of the sector.
  PutU16le(&many[4], 40);
  EXPECT_EQ(RecognizeIcon(many.data(), 512), kTypeNone);
  EXPECT_EQ(RecognizeIcon(IconDirectory({}).data(), 512), kTypeNone);
}

// Offset 60 holds the offset of the PE header. The signature and file header take 24 bytes, so at
// 488 they end exactly at 512, and the characteristics word (0x2002) at 510 is still inside the
// sector. At 489 the header would end at 513.
TEST_F(Signatures, PortableExecutableHeaderMustLieInTheSector) {
  std::vector<uint8_t> b(512);
  b[0] = 'M', b[1] = 'Z';
  for (const uint32_t at : {488u, 489u, 0xFFFFFFF0u}) {
    SCOPED_TRACE(at);
    PutU32le(&b[60], at);
    if (at <= 488) std::memcpy(&b[at], "PE\0\0", 4), PutU16le(&b[at + 22], 0x2002);
    EXPECT_EQ(RecognizePortableExecutable(b.data(), 512), at <= 488 ? kTypeDll : kTypeNone);
  }
}

// The system-header start code at 28 ends at byte 32. A length of 31 cuts it, and moving it to 29
// puts its end past the limit, so both are rejected.
TEST_F(Signatures, MpegSystemHeaderMustFollowWithinThirtyTwoBytes) {
  std::vector<uint8_t> b(64);
  std::memcpy(&b[0], "\x00\x00\x01\xBA", 4);
  std::memcpy(&b[28], "\x00\x00\x01\xBB", 4);
  EXPECT_EQ(RecognizeMpeg(b.data(), 64), kTypeMpeg);
  EXPECT_EQ(RecognizeMpeg(b.data(), 31), kTypeNone);  // cut before the system header ends
  std::memmove(&b[29], &b[28], 4);
  EXPECT_EQ(RecognizeMpeg(b.data(), 64), kTypeNone);
}

}  // namespace
}  // namespace kestrova
