// Identification and end rules on small media built in memory: header
// sizes, footers (also split between two reads or lying behind a boundary),
// walks that stop at another file or at metadata, the compound-file rule,
// progress and cancellation.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/ByteReader.h"
#include "engines/fatformat/IsFatDirectorySector.h"
#include "engines/filetype/FileBoundary.h"
#include "engines/filetype/IdentifyFile.h"
#include "unit/SignatureTestSupport.h"

namespace kestrova::test {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// Filling every Medium with it means a walk over untouched sectors runs on until it meets
// something a test put there.
constexpr uint8_t kFiller = 0x11;  // starts no file and is no metadata

// A medium of `sectors` sectors of filler, written to piece by piece.
class Medium {
 public:
  // Every byte starts as kFiller; size_t{sectors} widens the count before the multiply.
  Medium(uint32_t sectors, int32_t sectorSize)
      : bytes_(size_t{sectors} * sectorSize, kFiller), size_(sectorSize) {}

  // Offsets are absolute bytes, not sectors; returning *this lets puts and zeroings be chained.
  Medium& Put(uint64_t offset, std::string_view bytes) {
    std::memcpy(&bytes_[offset], bytes.data(), bytes.size());
    return *this;
  }
  // The rest of the sector that holds `offset` becomes zeros.
  Medium& ZeroToSectorEnd(uint64_t offset) {
    // For offset 302 with 512-byte sectors, (0 + 1) × 512 = 512, so 210 bytes are zeroed. An
    // offset already on a boundary, such as 512, zeroes the whole sector that starts there.
    const uint64_t end = (offset / size_ + 1) * size_;
    std::memset(&bytes_[offset], 0, end - offset);
    return *this;
  }
  Medium& ZeroSectors(uint64_t first, uint64_t count) {
    std::memset(&bytes_[first * size_], 0, count * size_);
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  int32_t sectorSize() const { return size_; }

 private:
  std::vector<uint8_t> bytes_;
  int32_t size_;
};

// The sv suffix keeps embedded zero bytes that a view built from a plain character pointer would
// cut short.
constexpr std::string_view kJpegStart = "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01"sv;
constexpr std::string_view kGifStart = "GIF89a\x10\x00\x10\x00\x00\x00\x00\x00\x00\x00"sv;
constexpr std::string_view kPngStart = "\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR"sv;
constexpr std::string_view kPsdStart = "8BPS\x00\x01"sv;
constexpr std::string_view kFileRecord = "FILE0\x00\x03\x00"sv;
constexpr std::string_view kFatBootStart = "\xEB\x3C\x90MSDOS5.0"sv;

class CarveRules : public SignatureTest {
 protected:
  // The progress callback and its context live in the shared carve context; clearing them keeps
  // one test's callback from being called by the next test.
  void TearDown() override {
    CarveContext& c = TheCarveContext();
    c.progress = nullptr;
    c.callbackContext = nullptr;
    SignatureTest::TearDown();
  }

  // Identifies the file at `sector` of the medium.
  Result Identify(const Medium& m, uint64_t sector, IdentifiedFile& out, const CarveProgress& progress = {}) {
    // The first sector goes to IdentifyFile directly, while later sectors are read through
    // source_. source_ is built over the same bytes and kept as a member so it outlives the call.
    source_ = MemoryMedium(m.bytes(), m.sectorSize());
    const uint8_t* data = m.bytes().data() + sector * m.sectorSize();
    return IdentifyFile(m.sectorSize(), &source_, data, static_cast<uint32_t>(m.sectorSize()), sector,
                        progress, out);
  }
  uint64_t SizeOf(const Medium& m, uint64_t sector = 0) {
    IdentifiedFile out;
    // A failed identification is recorded by the EXPECT, but the size is returned either way.
    EXPECT_EQ(Identify(m, sector, out), kSuccess);
    return out.size;
  }

  SectorSource source_;
};

class CarveRulesBySectorSize : public CarveRules, public ::testing::WithParamInterface<int32_t> {};

TEST_F(CarveRules, NamesTheFileAfterItsStartSectorAndFirstRow) {
  Medium m(2050, 512);
  // The end marker at 300 is followed by zeros, so the file ends right after its two bytes: 300 +
  // 2 = 302.
  m.Put(2048 * 512, kJpegStart).Put(2048 * 512 + 300, "\xFF\xD9").ZeroToSectorEnd(2048 * 512 + 302);
  IdentifiedFile out;
  ASSERT_EQ(Identify(m, 2048, out), kSuccess);
  EXPECT_STREQ(out.name, "2048.jpg");
  EXPECT_EQ(out.code, kTypeJpeg);
  EXPECT_EQ(out.size, 302u);
}

TEST_F(CarveRules, UnknownSectorsAndTypesNeverCarvedGive87) {
  // A minimal program header: "MZ", the offset 0x80 stored at 60, and a "PE" signature at that
  // offset.
  std::vector<uint8_t> pe(512);
  std::memcpy(pe.data(), "MZ", 2);
  PutU32le(&pe[60], 0x80);
  std::memcpy(&pe[0x80], "PE\0\0", 4);
  PutU16le(&pe[0x80 + 22], 0x0102);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"filler", std::string(512, static_cast<char>(kFiller))},
      {"program", std::string(pe.begin(), pe.end())},
      {"disk-image backup", std::string("\xFE\xEF\x00\x00", 4) + std::string(508, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Medium m(4, 512);
    m.Put(0, c.bytes);
    IdentifiedFile out;
    EXPECT_EQ(Identify(m, 0, out), kErrorInvalidParameter);
  }
}

TEST_F(CarveRules, SizesReadFromHeaders) {
  std::string asf(512, '\0');
  asf.replace(0, 16, "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"sv);
  asf.replace(30, 16, "\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65"sv);
  // The 64-bit field 40 bytes into the second object holds 77777, the expected size. Setting byte
  // 88 of that object gives the broadcast case, which is sized as one sector.
  PutU64le(reinterpret_cast<uint8_t*>(&asf[30 + 40]), 77777);
  std::string broadcast = asf;
  broadcast[30 + 88] = 1;
  std::string ico(512, '\0');
  ico.replace(0, 6, "\x00\x00\x01\x00\x02\x00"sv);
  for (int i = 0; i < 2; ++i) {  // 100 and 300 bytes, one after the other behind the directory
    // Directory entries are 16 bytes from offset 6, with the size at +8 and the offset at +12. The
    // directory ends at 6 + 2 × 16 = 38, so the images span 38 to 138 and 138 to 438, the expected
    // size.
    PutU32le(reinterpret_cast<uint8_t*>(&ico[6 + 16 * i + 8]), i == 0 ? 100 : 300);
    PutU32le(reinterpret_cast<uint8_t*>(&ico[6 + 16 * i + 12]), i == 0 ? 38 : 138);
  }
  // The RIFF length at offset 4 counts the bytes after the first 8, so the expected 1008 is that
  // length plus 8; avi's 13 is its length 5 plus 8.
  std::string wav = "RIFF\xE8\x03\x00\x00WAVEfmt "s + std::string(496, '\0');
  std::string avi =
      "RIFF\x05\x00\x00\x00"
      "AVI LIST"s +
      std::string(496, '\0');
  std::string bmp =
      "BM\x00\x00\x00\x40\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00"s + std::string(494, '\0');
  // Uncompressed swf carries its whole length at offset 4, and cab below carries it at offset 8;
  // the compressed swf gets only one sector.
  std::string fws = "FWS\x05\x88\x13\x00\x00"s + std::string(504, '\0');
  std::string cws = "CWS\x06\x88\x13\x00\x00"s + std::string(504, '\0');
  std::string cab = "MSCF\x00\x00\x00\x00\xB8\x0B\x00\x00"s + std::string(500, '\0');
  const struct {
    const char* name;
    std::string header;
    uint64_t size;
  } cases[] = {
      {"wav with a wrong RIFF size", wav, 1008},
      {"avi", avi, 13},
      {"bmp beyond its cap", bmp, 128u << 20},
      {"uncompressed swf", fws, 5000},
      {"compressed swf: one sector", cws, 512},
      {"cab", cab, 3000},
      {"asf", asf, 77777},
      {"broadcast asf: one sector", broadcast, 512},
      {"ico: the last image's end", ico, 438},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Medium m(8, 512);
    m.Put(0, c.header);
    // Each medium is only 4096 bytes, yet sizes of 5000, 77777 and 128 MiB are expected, so a size
    // read from a header is not cut to the medium.
    EXPECT_EQ(SizeOf(m), c.size);
  }
}

TEST_P(CarveRulesBySectorSize, JpegEndFollowedByOtherBytesIsNoEnd) {
  const int32_t ss = GetParam();
  Medium m(8, ss);
  // The marker at 200 is followed by a nonzero byte, so it is no end and the walk runs on to the
  // PNG at sector 3.
  m.Put(0, kJpegStart).Put(200, "\xFF\xD9\x55").ZeroToSectorEnd(203);
  m.Put(3 * ss, kPngStart);
  EXPECT_EQ(SizeOf(m), uint64_t(3) * ss) << "walked to the next file";
  // Zeroing that byte makes the marker end the file at 200 + 2.
  m.Put(202, "\0"sv);
  EXPECT_EQ(SizeOf(m), 202u);
}

TEST_P(CarveRulesBySectorSize, TrailerBehindABoundaryInTheSameChunkStillEndsTheFile) {
  const int32_t ss = GetParam();
  for (const auto& [start, trailer] :
       {std::pair{kGifStart, "\x00\x3B"sv}, std::pair{kPngStart, "IEND\xAE\x42\x60\x82"sv}}) {
    Medium m(8, ss);
    m.Put(0, start)
        .Put(2 * ss, kFileRecord)
        .Put(3 * ss + 10, trailer)
        .ZeroToSectorEnd(3 * ss + 10 + trailer.size());
    // The file record at sector 2 would end a walk, yet the trailer one sector further still
    // counts because it lies in the same read. For gif with 512-byte sectors the size is 3 × 512 +
    // 10 + 2 = 1548.
    EXPECT_EQ(SizeOf(m), uint64_t(3) * ss + 10 + trailer.size()) << start.substr(0, 3);
  }
}

// The first chunk covers the 64 KiB after the identified sector; a footer
// whose first bytes end that chunk and whose last bytes begin the next one
// is found all the same.
TEST_P(CarveRulesBySectorSize, FooterSplitBetweenTwoReads) {
  const int32_t ss = GetParam();
  // Sector 0 is handed over directly, so the first read starts at byte ss and ends 65536 later;
  // with 512-byte sectors that is byte 66048.
  const uint64_t chunkEnd = ss + 65536;  // file offset where the second read begins
  const struct {
    const char* name;
    std::string_view start;
    std::string_view footer;
    size_t split;    // footer bytes in the first read
    uint64_t extra;  // bytes of the file after the footer
  } cases[] = {
      {"gif", kGifStart, "\x00\x3B"sv, 1, 0},
      {"png", kPngStart, "IEND\xAE\x42\x60\x82"sv, 5, 0},
      {"pdf", "%PDF-1.4\n"sv, "%%EOF\n"sv, 3, 0},
      {"zip",
       "PK\x03\x04\x14\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
       "\x08\x00\x00\x00note.txtKestrova sample text"sv,
       "PK\x05\x06"sv, 2, 18},
      {"rar", "Rar!\x1A\x07\x00"sv, "\xC4\x3D\x7B\x00\x40\x07\x00"sv, 4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The medium leaves room for both reads: 258 sectors of 512 bytes or 34 of 4096.
    Medium m(uint32_t(2 + 2 * 65536 / ss), ss);
    // The footer starts split bytes before chunkEnd; for png with 512-byte sectors it runs from
    // 66043 to 66051, the expected size. For zip, the 18 extra bytes are the rest of the 22-byte
    // end record after its signature.
    m.Put(0, c.start).Put(chunkEnd - c.split, c.footer);
    m.ZeroToSectorEnd(chunkEnd - c.split + c.footer.size() + c.extra);
    EXPECT_EQ(SizeOf(m), chunkEnd - c.split + c.footer.size() + c.extra);
  }
}

TEST_P(CarveRulesBySectorSize, MetadataEndsAWalk) {
  const int32_t ss = GetParam();
  for (const std::string_view meta : {kFatBootStart, kFileRecord, "INDX(\x00"sv}) {
    Medium m(12, ss);
    m.Put(0, kPsdStart).Put(5 * ss, meta);
    // No footer is given, so the size comes from the walk, which stops at the metadata put in
    // sector 5.
    EXPECT_EQ(SizeOf(m), uint64_t(5) * ss) << meta.substr(0, 4);
  }
}

INSTANTIATE_TEST_SUITE_P(SectorSizes, CarveRulesBySectorSize, ::testing::Values(512, 4096));

TEST_F(CarveRules, MetadataSectors) {
  std::string restart(512, '\0');
  restart.replace(0, 4, "RSTR");
  // A restart page counts as metadata only when it names NTFS in UTF-16 at offset 100.
  const std::string restartNtfs = std::string(restart).replace(100, 8, "N\0T\0F\0S\0"sv);
  const struct {
    const char* name;
    std::string sector;
    bool metadata;
  } cases[] = {
      {"file record", std::string(kFileRecord) + std::string(504, '\0'), true},
      {"log restart page naming NTFS", restartNtfs, true},
      {"restart page of something else", restart, false},
      {"attribute definitions", std::string("$\0S\0T\0A\0N\0"sv) + std::string(502, '\0'), true},
      {"FAT boot sector", std::string(kFatBootStart) + std::string(501, '\0'), true},
      {"exFAT boot sector",
       "\xEB\x76\x90"
       "EXFAT   "s +
           std::string(501, '\0'),
       true},
      {"boot code of another system", "\xEB\x3C\x90MYOS    "s + std::string(501, '\0'), false},
      {"too short to tell", std::string(kFileRecord) + std::string(20, '\0'), false},
      {"filler", std::string(512, static_cast<char>(kFiller)), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The 28-byte case shows that a recognized start is not enough when the buffer is too short.
    EXPECT_EQ(IsMetadataSector(reinterpret_cast<const uint8_t*>(c.sector.data()), uint32_t(c.sector.size())),
              c.metadata);
  }
}

// ---- FAT directory sectors

// An 8.3 entry with valid times (2020-01-01 12:00) for `name` (11 bytes).
std::string ShortEntry(std::string_view name, uint8_t attr = 0x20) {
  std::string e(32, '\0');
  e.replace(0, 11, name);
  e[11] = static_cast<char>(attr);
  // FAT time keeps the hour from bit 11, so 12 << 11 is 12:00:00.
  PutU16le(reinterpret_cast<uint8_t*>(&e[14]), 12 << 11);
  // FAT date keeps years since 1980 from bit 9, the month from bit 5 and the day in the low bits,
  // so 40, 1 and 1 give the date named above.
  PutU16le(reinterpret_cast<uint8_t*>(&e[16]), (40 << 9) | (1 << 5) | 1);
  // The last-access date at 18 and the write time and date at 22 and 24 copy the creation fields,
  // so every stamp in the entry is valid.
  e[18] = e[16], e[19] = e[17];
  e[22] = e[14], e[23] = e[15], e[24] = e[16], e[25] = e[17];
  // First cluster 5 and size 1234 make the entry look like a file in use.
  PutU16le(reinterpret_cast<uint8_t*>(&e[26]), 5);
  PutU32le(reinterpret_cast<uint8_t*>(&e[28]), 1234);
  return e;
}

uint8_t NameChecksum(std::string_view name) {
  // The sum is rotated right by one bit before each of the 11 name bytes is added; a long-name
  // part carries this value for its 8.3 entry.
  uint8_t sum = 0;
  for (const char c : name)
    sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + static_cast<uint8_t>(c));
  return sum;
}

std::string LongNamePart(uint8_t checksum) {
  std::string e(32, '\0');
  // 0x41 marks the last long-name part with ordinal 1; the name abc in UTF-16 is ended by a zero
  // character and padded with 0xFF.
  e[0] = 0x41;
  e.replace(1, 10, "a\0b\0c\0\0\0\xFF\xFF"sv);
  // Attribute 0x0F marks a long-name part, byte 13 holds the checksum of its 8.3 name, and bytes
  // 26 and 27 stay zero.
  e[11] = 0x0F;
  e[13] = static_cast<char>(checksum);
  for (int i = 14; i < 26; ++i) e[i] = '\xFF';
  for (int i = 28; i < 32; ++i) e[i] = '\xFF';
  return e;
}

TEST(FatDirectorySector, TellsDirectoryContentFromOtherBytes) {
  const std::string a = ShortEntry("NOTES   TXT");
  const std::string b = ShortEntry("PHOTO   JPG");
  // Two 32-byte entries plus these 448 zero bytes fill exactly 512.
  const std::string zeros(448, '\0');
  const struct {
    const char* name;
    std::string sector;
    bool directory;
  } cases[] = {
      {"entries then free slots", a + b + zeros, true},
      {"free first slot", std::string(512, '\0'), false},
      {"bytes after a free slot", a + std::string(32, '\0') + "x" + std::string(447, '\0'), false},
      {"long name with its 8.3 entry",
       LongNamePart(NameChecksum("ABC     TXT")) + ShortEntry("ABC     TXT") + zeros, true},
      {"long name naming another entry", LongNamePart(0x12) + ShortEntry("ABC     TXT") + zeros, false},
      {"blank inside a name", ShortEntry("NO TES  TXT") + b + zeros, false},
      {"dot in a name", ShortEntry("NOTES.  TXT") + b + zeros, false},
      {"lone double-byte lead",
       ShortEntry("\x81"
                  "BCDEFGHTXT") +
           b + zeros,
       false},
      {"double-byte pair",
       ShortEntry("\x81\x82"
                  "CDEFGHTXT") +
           b + zeros,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.sector.size(), 512u);
    EXPECT_EQ(fat::IsFatDirectorySector(reinterpret_cast<const uint8_t*>(c.sector.data()), 512), c.directory);
  }
  // A 16-byte buffer holding only the start of a valid entry is still accepted.
  EXPECT_TRUE(fat::IsFatDirectorySector(reinterpret_cast<const uint8_t*>(a.data()), 16));
}

// ---- compound files

// A compound-file header (512-byte sectors) with `fat` FAT sectors and the
// DIFAT chain starting at `firstDifat` with `difat` sectors.
std::string CompoundHeader(uint32_t fat, uint32_t firstDifat, uint32_t difat) {
  // Filling with 0xFF leaves every unused DIFAT slot in the header marked free.
  std::string h(512, '\xFF');
  h.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv);
  h.replace(8, 68, std::string(68, '\0'));
  auto* p = reinterpret_cast<uint8_t*>(h.data());
  // Version 3, the byte-order mark, sector shift 9 (512-byte sectors) and mini-sector shift 6 (64
  // bytes).
  PutU16le(p + 26, 3), PutU16le(p + 28, 0xFFFE), PutU16le(p + 30, 9), PutU16le(p + 32, 6);
  PutU32le(p + 44, fat);
  PutU32le(p + 48, 0);  // first directory sector
  // No mini FAT; 0xFFFFFFFE ends a chain.
  PutU32le(p + 60, 0xFFFFFFFE);
  PutU32le(p + 68, firstDifat);
  PutU32le(p + 72, difat);
  // The header names at most 109 FAT sectors. FAT sector i is said to lie at sector i + 1, so the
  // 110th must come from the DIFAT chain.
  for (uint32_t i = 0; i < 109 && i < fat; ++i) PutU32le(p + 76 + 4 * i, i + 1);
  return h;
}

// 110 FAT sectors need one DIFAT sector; the last FAT sector's free tail
// sets the size. When the chain ends early or its sector cannot be read,
// the size is walked instead of taken from a sector the chain never named.
TEST_F(CarveRules, CompoundFileWithADifatChain) {
  constexpr uint32_t kDifatSector = 200;
  constexpr uint32_t kLastFat = 150;
  const auto build = [&](uint32_t firstDifat) {
    Medium m(400, 512);
    m.Put(0, CompoundHeader(110, firstDifat, 1));
    std::string difat(512, '\xFF');
    // Its first slot names FAT sector 150, and slot 127, the pointer to a next DIFAT sector, ends
    // the chain.
    PutU32le(reinterpret_cast<uint8_t*>(&difat[0]), kLastFat);  // FAT sector 110 = entry 0
    PutU32le(reinterpret_cast<uint8_t*>(&difat[4 * 127]), 0xFFFFFFFE);
    // Compound sector 200 lies at byte (200 + 1) × 512, because the header takes the first 512
    // bytes.
    m.Put((kDifatSector + 1) * 512, difat);
    std::string fat(512, '\xFF');
    std::memset(fat.data(), 0, 4 * 28);  // 28 entries in use, 100 free
    m.Put((kLastFat + 1) * 512, fat);
    // The file record at sector 300 is where a walk stops when the DIFAT cannot be followed.
    m.Put(300 * 512, kFileRecord);
    return m;
  };
  // 110 FAT sectors describe 110 × 128 = 14080 sectors. Dropping the 100 free entries and adding
  // one for the header gives 13981 × 512 = 7158272 bytes, more than the 400-sector medium holds.
  EXPECT_EQ(SizeOf(build(kDifatSector)), (110u * 128 + 1 - 100) * 512);
  EXPECT_EQ(SizeOf(build(0xFFFFFFFE)), 300u * 512) << "chain ends before its DIFAT sector";
  EXPECT_EQ(SizeOf(build(5000)), 300u * 512) << "DIFAT sector beyond the medium";
}

// A compound file keeps its own 512-byte sectors on a medium of 4096-byte
// sectors: sector x lies 512 × (x + 1) bytes into the file.
TEST_F(CarveRules, CompoundFileOnLargerMediumSectors) {
  KESTROVA_REQUIRE_FIXTURE(path, "samples/sample.doc");
  const std::vector<uint8_t> doc = ReadWholeFile(path);
  Medium m(8, 4096);
  m.Put(0, std::string_view(reinterpret_cast<const char*>(doc.data()), doc.size()));
  // The sample fills one 4096-byte-sector medium, and its size must come out exact, which needs
  // its sectors followed at 512-byte steps.
  EXPECT_EQ(SizeOf(m), doc.size());
}

// ---- progress and cancellation

struct ProgressLog {
  std::vector<std::array<uint64_t, 3>> calls;  // progress, done sectors, total
  // Returned by the callback: zero lets the walk go on, and any other value ends it.
  int32_t answer = 0;
};

int32_t RecordProgress(void* user, int32_t progress, int32_t /*weight*/, int32_t /*remaining*/, uint64_t done,
                       uint64_t total, uint64_t /*files*/) {
  auto* log = static_cast<ProgressLog*>(user);
  // Only progress and the two sector counts are logged; the other arguments are ignored.
  log->calls.push_back({uint64_t(progress), done, total});
  return log->answer;
}

TEST_F(CarveRules, WalkReportsProgressAndStopsWhenAsked) {
  Medium m(300, 512);
  m.Put(0, kPsdStart).Put(200 * 512, kFileRecord);
  ProgressLog log;
  CarveContext& c = TheCarveContext();
  c.progress = RecordProgress;
  c.callbackContext = &log;
  const CarveProgress scan{1000, 2000, 30, 5};

  IdentifiedFile out;
  ASSERT_EQ(Identify(m, 0, out, scan), kSuccess);
  EXPECT_EQ(out.size, 200u * 512);
  ASSERT_EQ(log.calls.size(), 2u);  // two chunks of 128 sectors; the second holds the boundary
  // Done sectors start from the scan's 1000 plus one chunk of 128. 1128 × 100 / 2000 = 56 in
  // integer division, plus 10, gives 66.
  EXPECT_EQ(log.calls[0], (std::array<uint64_t, 3>{1128 * 100 / 2000 + 10, 1128, 2000}));
  // The second chunk, sectors 128 to 255, holds the file record at 200 and brings the count to
  // 1256.
  EXPECT_EQ(log.calls[1][1], 1000u + 256);

  // Any nonzero answer ends the walk after its first sector and is kept in cancelCode, but only
  // STOP_BY_USER becomes the result; 5 still gives kSuccess.
  for (const auto& [answer, result] : {std::pair{5, kSuccess}, std::pair{STOP_BY_USER, STOP_BY_USER}}) {
    log.answer = answer;
    EXPECT_EQ(Identify(m, 0, out, scan), result);
    EXPECT_EQ(out.size, 512u) << "the walk ends before the chunk it read counts";
    EXPECT_EQ(c.cancelCode, answer);
  }
}

// A transport stream ends where its packet grid breaks, and its sectors are
// remembered for the rest of the sweep.
TEST_F(CarveRules, TransportStreamEndsWithItsGridAndIsRemembered) {
  Medium m(64, 512);
  m.ZeroSectors(0, 64);
  const uint64_t packets = 40;
  // A packet begins every 188 bytes from sector 3 on, each with the sync byte 0x47; after the 40th
  // the zeros break the grid.
  for (uint64_t k = 0; k < packets; ++k) m.Put(3 * 512 + 188 * k, "\x47\x40\x00\x10"sv);
  IdentifiedFile out;
  ASSERT_EQ(Identify(m, 3, out), kSuccess);
  EXPECT_STREQ(out.name, "3.ts");
  EXPECT_EQ(out.size, packets * 188);
  ASSERT_EQ(TheCarveContext().tsExtents.size(), 1u);
  EXPECT_EQ(TheCarveContext().tsExtents[0].first, 3u);
  // 40 × 188 = 7520 bytes round up to 15 sectors, so the remembered extent runs from sector 3 to
  // sector 17.
  EXPECT_EQ(TheCarveContext().tsExtents[0].last, 3u + (packets * 188 + 511) / 512 - 1);
}

}  // namespace
}  // namespace kestrova::test
