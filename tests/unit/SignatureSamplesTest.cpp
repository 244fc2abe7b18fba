// Recognition of real sample files (tests/fixtures/make_samples.sh) on their
// first sector, read back from a disk image so that the recognizers that
// read further sectors see the file's following sectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/ByteReader.h"
#include "engines/filetype/CheckSignature.h"
#include "engines/filetype/SignatureTable.h"
#include "unit/SignatureTestSupport.h"

namespace kestrova {
namespace {

struct SampleCase {
  const char* file;
  FileTypeCode code;
  const char* name;        // extension of the first row of the code
  uint32_t flipOffset;     // a byte of the magic ...
  uint8_t flipMask;        // ... changed by this mask
  FileTypeCode afterFlip;  // gives this instead
};

// clang-format off
const SampleCase kSamples[] = {
    {"sample.doc", kTypeDoc, "doc", 4, 0xFF, kTypeFla},   // bare D0 CF 11 E0 is a Flash source
    {"sample.docx", kTypeDocx, "docx", 3, 0xFF, kTypeNone},
    {"sample.ole", kTypeOle, "ole", 0, 0xFF, kTypeNone},
    {"sample.xls", kTypeXls, "xls", 7, 0x01, kTypeFla},
    {"sample.xlsx", kTypeXlsx, "xlsx", 2, 0x01, kTypeNone},
    {"sample.ppt", kTypePpt, "ppt", 5, 0x10, kTypeFla},
    {"sample.pptx", kTypePptx, "pptx", 0, 0x20, kTypeNone},
    {"sample.pdf", kTypePdf, "pdf", 4, 0x01, kTypeNone},
    {"sample.gho", kTypeGho, "gho", 1, 0x10, kTypeNone},
    {"sample.jpg", kTypeJpeg, "jpg", 6, 0x20, kTypeNone},
    {"sample.mp2", kTypeMp2, "mp2", 3, 0x04, kTypeNone},  // the "original" bit
    {"sample.mp3", kTypeMp3, "mp3", 5, 0x01, kTypeNone},  // an undefined tag flag
    {"sample.mid", kTypeMidi, "mid", 7, 0x01, kTypeNone},
    {"sample.mmf", kTypeMmf, "mmf", 3, 0x01, kTypeNone},
    {"sample.mpeg", kTypeMpeg, "mpeg", 15, 0x01, kTypeNone},
    {"sample.3gp", kType3gp, "3gp", 8, 0x01, kTypeNone},
    {"sample.mov", kTypeMov, "mov", 8, 0x01, kTypeNone},
    {"sample.mp4", kTypeMp4, "mp4", 8, 0x01, kTypeNone},
    {"sample.mkv", kTypeMkv, "mkv", 0, 0x01, kTypeNone},
    {"sample.ts", kTypeTs, "ts", 188, 0x01, kTypeNone},   // second packet's sync byte
    {"sample.wav", kTypeWav, "wav", 12, 0x20, kTypeNone},
    {"sample.avi", kTypeAvi, "avi", 12, 0x20, kTypeNone},
    {"sample.rm", kTypeRealMedia, "rmvb", 1, 0x01, kTypeNone},
    {"sample.wmv", kTypeAsf, "wmv", 15, 0x01, kTypeNone},
    {"sample.ape", kTypeApe, "ape", 3, 0x01, kTypeNone},
    {"sample.swf", kTypeSwf, "swf", 3, 0x10, kTypeNone},  // version 22
    {"sample.flv", kTypeFlv, "flv", 8, 0x01, kTypeNone},
    {"sample.psd", kTypePsd, "psd", 3, 0x01, kTypeNone},
    {"sample.bmp", kTypeBmp, "bmp", 14, 0x01, kTypeNone},  // info header size
    {"sample.png", kTypePng, "png", 7, 0x01, kTypeNone},
    {"sample.gif", kTypeGif, "gif", 5, 0x20, kTypeNone},   // "89A"
    {"sample.tif", kTypeTiff, "tif", 2, 0x01, kTypeNone},
    {"sample.cab", kTypeCab, "cab", 0, 0x01, kTypeNone},
    {"sample.7z", kType7z, "7z", 4, 0x01, kTypeNone},
    {"sample.zip", kTypeZip, "zip", 3, 0x01, kTypeNone},
    {"sample.gz", kTypeGzip, "gz", 8, 0x02, kTypeNone},   // no compression-level flag
    {"sample.rar", kTypeRar, "rar", 6, 0x01, kTypeNone},
    {"sample.pst", kTypePst, "pst", 9, 0x01, kTypeNone},
    {"sample.db", kTypeSqlite, "db", 15, 0x01, kTypeNone},
    {"sample.dbx", kTypeDbx, "dbx", 3, 0x01, kTypeNone},
    {"sample.exe", kTypeExe, "exe", 0x80 + 22, 0x02, kTypeNone},  // not an executable image
    {"sample.dll", kTypeDll, "dll", 0x80 + 23, 0x20, kTypeExe},
    {"sample.sys", kTypeSys, "sys", 0x80 + 23, 0x10, kTypeExe},
    {"sample.fla", kTypeFla, "fla", 3, 0x01, kTypeNone},
    {"sample.ttf", kTypeTtf, "ttf", 12 + 16 * 14 + 1, 0x01, kTypeNone},  // the table after the directory
    {"sample.ico", kTypeIco, "ico", 18, 0x01, kTypeNone},  // image offset
    {"sample.mts", kTypeM2ts, "mts", 10, 0x01, kTypeNone},
    {"sample.mxf", kTypeMxf, "mxf", 14, 0x06, kTypeNone},  // an open header partition
};
// clang-format on

std::vector<uint8_t> LoadSample(const char* file) {
  const std::string path = test::FixturePath(std::string("samples/") + file);
  return path.empty() ? std::vector<uint8_t>() : test::ReadWholeFile(path);
}

bool IsCompound(FileTypeCode code) {
  return code == kTypeDoc || code == kTypeXls || code == kTypePpt || code == kTypeOle;
}

using SignatureSamples = test::SignatureTest;

TEST_F(SignatureSamples, EveryTypeIsRecognizedOnItsFirstSectorAndOneChangedByteUndoesIt) {
  if (test::FixturePath("samples").empty())
    GTEST_SKIP() << "samples missing (tests/fixtures/make_samples.sh)";
  for (const SampleCase& c : kSamples) {
    SCOPED_TRACE(c.file);
    const auto bytes = LoadSample(c.file);
    if (bytes.empty()) {
      ADD_FAILURE() << "sample missing";
      continue;
    }
    test::SampleImage image(bytes);
    Aim(image.source(), 512, 0);
    std::vector<uint8_t> sector = image.first();
    EXPECT_EQ(RecognizeContent(sector.data(), 512), c.code);
    const SignatureRow* row = FirstRowForCode(c.code);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->extension, c.name);

    sector[c.flipOffset] ^= c.flipMask;
    EXPECT_EQ(RecognizeContent(sector.data(), 512), c.afterFlip);
  }
}

TEST_F(SignatureSamples, CutSectorsAreReadOnlyUpToTheirLengthAndNeverMisnamed) {
  if (test::FixturePath("samples").empty())
    GTEST_SKIP() << "samples missing (tests/fixtures/make_samples.sh)";
  for (const SampleCase& c : kSamples) {
    SCOPED_TRACE(c.file);
    const auto bytes = LoadSample(c.file);
    if (bytes.empty()) continue;
    test::SampleImage image(bytes);
    for (uint32_t length = 0; length <= 512; ++length) {
      // An exact-size heap copy, so that a read past `length` is caught by ASan.
      std::vector<uint8_t> cut(image.first().begin(), image.first().begin() + length);
      Aim(image.source(), 512, 0);
      const FileTypeCode code = RecognizeContent(cut.data(), length);
      // A compound-file header cut before its directory field can still be
      // typed from its first stream, or only as "other compound document".
      const bool acceptable = code == c.code || code == kTypeNone || (IsCompound(c.code) && code == kTypeOle);
      EXPECT_TRUE(acceptable) << "length " << length << " gave " << code;
    }
  }
}

struct ExtensionCase {
  const char* file;
  const char* extension;
  int32_t expected;
};

TEST_F(SignatureSamples, ExtensionCheckRunsTheRecognizerOfTheExtensionsFirstRow) {
  const ExtensionCase cases[] = {
      {"sample.jpg", "JPG", 1},  // case does not matter
      {"sample.jpg", "Jfif", 1},  {"sample.png", "jpg", 0},
      {"sample.png", "txt", 1},                              // no row: nothing to contradict
      {"sample.doc", "doc", 1},   {"sample.doc", "xls", 0},  // a word-processor document is not a spreadsheet
      {"sample.doc", "ole", 0},   {"sample.xls", "ET", 1},
      {"sample.ole", "ole", 1},   {"sample.docx", "docx", 1},
      {"sample.docx", "zip", 1},                                // the zip row's test is the bare local header
      {"sample.docx", "xlsx", 0}, {"sample.docx", "mso07", 0},  // nothing ever yields that type
      {"sample.pptx", "ppsx", 1}, {"sample.zip", "docx", 0},
      {"sample.ts", "ts", 1},     {"sample.wmv", "WMA", 1},
      {"sample.dll", "exe", 0},   {"sample.dll", "dll", 1},
  };
  for (const ExtensionCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " as " + c.extension);
    const auto bytes = LoadSample(c.file);
    if (bytes.empty()) GTEST_SKIP() << c.file << " missing (tests/fixtures/make_samples.sh)";
    test::SampleImage image(bytes);
    CarveContext check;
    EXPECT_EQ(
        CheckSignatureForExtension(check, image.first().data(), 512, c.extension, &image.source(), 512, 0),
        c.expected);
  }
}

// Compound-document typing falls back from the first stream to the root's
// class to the stream names, and names an unreadable document "ole".
struct CompoundCase {
  const char* name;
  const char* file;
  void (*mutate)(std::vector<uint8_t>& image);
  FileTypeCode expected;
};

// Where the sample's directory sector lies in the image: compound sector x
// is image sector x + 1.
size_t DirectoryAt(const std::vector<uint8_t>& b) {
  return 512 * (1 + size_t{ByteReader(b.data(), 512).u32le(48)});
}
void ClearRootClass(std::vector<uint8_t>& b) { std::fill_n(b.begin() + DirectoryAt(b) + 80, 16, 0); }
void SpoilFirstStream(std::vector<uint8_t>& b) { b[512] = 0; }

TEST_F(SignatureSamples, CompoundDocumentTypingStepsAndReadFailures) {
  const CompoundCase cases[] = {
      {"word by class identifier", "sample.doc", SpoilFirstStream, kTypeDoc},
      {"word by stream name", "sample.doc", [](auto& b) { SpoilFirstStream(b), ClearRootClass(b); },
       kTypeDoc},
      {"spreadsheet by stream name", "sample.xls", [](auto& b) { SpoilFirstStream(b), ClearRootClass(b); },
       kTypeXls},
      {"presentation by stream name", "sample.ppt", ClearRootClass, kTypePpt},
      {"stream name in another case", "sample.doc",
       [](auto& b) {
         SpoilFirstStream(b), ClearRootClass(b);
         b[DirectoryAt(b) + 128] = 'w', b[DirectoryAt(b) + 130] = 'O';  // "wOrdDocument"
       },
       kTypeDoc},
      {"no known stream", "sample.doc",
       [](auto& b) { SpoilFirstStream(b), ClearRootClass(b), b[DirectoryAt(b) + 128] = 'X'; }, kTypeOle},
      {"directory beyond the medium", "sample.ppt",
       [](auto& b) { b[48] = 0xF0, b[49] = 0xFF, b[50] = 0xFF, b[51] = 0x7F; }, kTypeOle},
      {"medium ends after the header", "sample.doc", [](auto& b) { b.resize(512); }, kTypeOle},
  };
  for (const CompoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = LoadSample(c.file);
    if (bytes.empty()) GTEST_SKIP() << c.file << " missing (tests/fixtures/make_samples.sh)";
    c.mutate(bytes);
    SectorSource medium = test::MemoryMedium(bytes);
    std::vector<uint8_t> first(bytes.begin(), bytes.begin() + 512);
    Aim(medium, 512, 0);
    EXPECT_EQ(RecognizeContent(first.data(), 512), c.expected);
  }
}

TEST_F(SignatureSamples, M2tsFollowFlagRejectsAPacketWithATimestamp) {
  auto bytes = LoadSample("sample.mts");
  if (bytes.empty()) GTEST_SKIP() << "sample.mts missing (tests/fixtures/make_samples.sh)";
  std::vector<uint8_t> sector(bytes.begin(), bytes.begin() + 512);
  ASSERT_NE(sector[0] | sector[1] | sector[2] | sector[3], 0);
  CarveContext& context = TheCarveContext();
  context.m2tsFollow = false;
  EXPECT_EQ(RecognizeM2ts(sector.data(), 512), kTypeM2ts);
  context.m2tsFollow = true;
  EXPECT_EQ(RecognizeM2ts(sector.data(), 512), kTypeNone);
  std::fill_n(sector.begin(), 4, 0);  // a stream restarting at timestamp zero is a new one
  EXPECT_EQ(RecognizeM2ts(sector.data(), 512), kTypeM2ts);
}

}  // namespace
}  // namespace kestrova
