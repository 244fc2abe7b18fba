#include "engines/filetype/SignatureTable.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "core/Text.h"

namespace kestrova {
namespace {

// End rule of each type. A rule is written in its own file and named here;
// until then the slot is empty. exe, dll, sys and gho have none and are
// therefore never carved.
constexpr EndRule kEndMpeg = nullptr;
constexpr EndRule kEndMp4 = nullptr;
constexpr EndRule kEndRealMedia = nullptr;
constexpr EndRule kEndAsf = nullptr;
constexpr EndRule kEndSwf = nullptr;
constexpr EndRule kEndAvi = nullptr;
constexpr EndRule kEndFlv = nullptr;
constexpr EndRule kEnd3gp = nullptr;
constexpr EndRule kEndMatroska = nullptr;
constexpr EndRule kEndTransportStream = nullptr;
constexpr EndRule kEndM2ts = nullptr;
constexpr EndRule kEndMxf = nullptr;
constexpr EndRule kEndMp3 = nullptr;
constexpr EndRule kEndMidi = nullptr;
constexpr EndRule kEndApe = nullptr;
constexpr EndRule kEndWav = nullptr;
constexpr EndRule kEndQuickTime = nullptr;
constexpr EndRule kEndMp2 = nullptr;
constexpr EndRule kEndMmf = nullptr;
constexpr EndRule kEndFla = nullptr;
constexpr EndRule kEndGif = nullptr;
constexpr EndRule kEndBmp = nullptr;
constexpr EndRule kEndJpeg = nullptr;
constexpr EndRule kEndPng = nullptr;
constexpr EndRule kEndPsd = nullptr;
constexpr EndRule kEndTiff = nullptr;
constexpr EndRule kEndIcon = nullptr;
constexpr EndRule kEndCompoundFile = nullptr;
constexpr EndRule kEndOfficeArchive = nullptr;
constexpr EndRule kEndPdf = nullptr;
constexpr EndRule kEndGzip = nullptr;
constexpr EndRule kEnd7z = nullptr;
constexpr EndRule kEndZip = nullptr;
constexpr EndRule kEndRar = nullptr;
constexpr EndRule kEndCabinet = nullptr;
constexpr EndRule kEndSqlite = nullptr;
constexpr EndRule kEndDbx = nullptr;
constexpr EndRule kEndPst = nullptr;
constexpr EndRule kEndTrueType = nullptr;
constexpr EndRule kNotCarved = nullptr;

// clang-format off
constexpr SignatureRow kRows[] = {
    {"mpeg", kTypeMpeg, RecognizeMpeg, kEndMpeg},
    {"mpg", kTypeMpeg, RecognizeMpeg, kEndMpeg},
    {"vob", kTypeMpeg, RecognizeMpeg, kEndMpeg},
    {"mp4", kTypeMp4, RecognizeMp4, kEndMp4},
    {"rmvb", kTypeRealMedia, RecognizeRealMedia, kEndRealMedia},
    {"rm", kTypeRealMedia, RecognizeRealMedia, kEndRealMedia},
    {"wmv", kTypeAsf, RecognizeAsf, kEndAsf},
    {"asf", kTypeAsf, RecognizeAsf, kEndAsf},
    {"wma", kTypeAsf, RecognizeAsf, kEndAsf},
    {"swf", kTypeSwf, RecognizeSwf, kEndSwf},
    {"avi", kTypeAvi, RecognizeAvi, kEndAvi},
    {"flv", kTypeFlv, RecognizeFlv, kEndFlv},
    {"3gp", kType3gp, Recognize3gp, kEnd3gp},
    {"mkv", kTypeMkv, RecognizeMatroska, kEndMatroska},
    {"ts", kTypeTs, RecognizeTransportStream, kEndTransportStream},
    {"mts", kTypeM2ts, RecognizeM2ts, kEndM2ts},
    {"mxf", kTypeMxf, RecognizeMxf, kEndMxf},
    {"mp3", kTypeMp3, RecognizeMp3, kEndMp3},
    {"mid", kTypeMidi, RecognizeMidi, kEndMidi},
    {"ape", kTypeApe, RecognizeApe, kEndApe},
    {"wav", kTypeWav, RecognizeWav, kEndWav},
    {"mov", kTypeMov, RecognizeQuickTime, kEndQuickTime},
    {"mp2", kTypeMp2, RecognizeMp2, kEndMp2},
    {"mmf", kTypeMmf, RecognizeMmf, kEndMmf},
    {"fla", kTypeFla, RecognizeFla, kEndFla},
    {"gif", kTypeGif, RecognizeGif, kEndGif},
    {"bmp", kTypeBmp, RecognizeBmp, kEndBmp},
    {"dib", kTypeBmp, RecognizeBmp, kEndBmp},
    {"jpg", kTypeJpeg, RecognizeJpeg, kEndJpeg},
    {"jpeg", kTypeJpeg, RecognizeJpeg, kEndJpeg},
    {"jpe", kTypeJpeg, RecognizeJpeg, kEndJpeg},
    {"jfif", kTypeJpeg, RecognizeJpeg, kEndJpeg},
    {"png", kTypePng, RecognizePng, kEndPng},
    {"psd", kTypePsd, RecognizePsd, kEndPsd},
    {"tif", kTypeTiff, RecognizeTiff, kEndTiff},
    {"tiff", kTypeTiff, RecognizeTiff, kEndTiff},
    {"ico", kTypeIco, RecognizeIcon, kEndIcon},
    {"doc", kTypeDoc, RecognizeCompoundDocument, kEndCompoundFile},
    {"dot", kTypeDoc, RecognizeCompoundDocument, kEndCompoundFile},
    {"wps", kTypeDoc, RecognizeCompoundDocument, kEndCompoundFile},
    {"wpt", kTypeDoc, RecognizeCompoundDocument, kEndCompoundFile},
    {"xls", kTypeXls, RecognizeCompoundDocument, kEndCompoundFile},
    {"xlt", kTypeXls, RecognizeCompoundDocument, kEndCompoundFile},
    {"xla", kTypeXls, RecognizeCompoundDocument, kEndCompoundFile},
    {"et", kTypeXls, RecognizeCompoundDocument, kEndCompoundFile},
    {"ett", kTypeXls, RecognizeCompoundDocument, kEndCompoundFile},
    {"ppt", kTypePpt, RecognizeCompoundDocument, kEndCompoundFile},
    {"pot", kTypePpt, RecognizeCompoundDocument, kEndCompoundFile},
    {"pps", kTypePpt, RecognizeCompoundDocument, kEndCompoundFile},
    {"dps", kTypePpt, RecognizeCompoundDocument, kEndCompoundFile},
    {"dpt", kTypePpt, RecognizeCompoundDocument, kEndCompoundFile},
    {"ole", kTypeOle, RecognizeCompoundDocument, kEndCompoundFile},
    {"docx", kTypeDocx, RecognizeOfficeArchive, kEndOfficeArchive},
    {"docm", kTypeDocx, RecognizeOfficeArchive, kEndOfficeArchive},
    {"dotm", kTypeDocx, RecognizeOfficeArchive, kEndOfficeArchive},
    {"dotx", kTypeDocx, RecognizeOfficeArchive, kEndOfficeArchive},
    {"xlsx", kTypeXlsx, RecognizeOfficeArchive, kEndOfficeArchive},
    {"xlsb", kTypeXlsx, RecognizeOfficeArchive, kEndOfficeArchive},
    {"xlsm", kTypeXlsx, RecognizeOfficeArchive, kEndOfficeArchive},
    {"xlsx", kTypeXlsx, RecognizeOfficeArchive, kEndOfficeArchive},
    {"xlam", kTypeXlsx, RecognizeOfficeArchive, kEndOfficeArchive},
    {"xltx", kTypeXlsx, RecognizeOfficeArchive, kEndOfficeArchive},
    {"xltm", kTypeXlsx, RecognizeOfficeArchive, kEndOfficeArchive},
    {"pptx", kTypePptx, RecognizeOfficeArchive, kEndOfficeArchive},
    {"pptm", kTypePptx, RecognizeOfficeArchive, kEndOfficeArchive},
    {"potx", kTypePptx, RecognizeOfficeArchive, kEndOfficeArchive},
    {"potm", kTypePptx, RecognizeOfficeArchive, kEndOfficeArchive},
    {"ppsx", kTypePptx, RecognizeOfficeArchive, kEndOfficeArchive},
    {"ppsm", kTypePptx, RecognizeOfficeArchive, kEndOfficeArchive},
    {"mso07", kTypeMso07, nullptr, kEndOfficeArchive},
    {"pdf", kTypePdf, RecognizePdf, kEndPdf},
    {"gz", kTypeGzip, RecognizeGzip, kEndGzip},
    {"gzip", kTypeGzip, RecognizeGzip, kEndGzip},
    {"7z", kType7z, Recognize7z, kEnd7z},
    {"zip", kTypeZip, RecognizeZip, kEndZip},
    {"rar", kTypeRar, RecognizeRar, kEndRar},
    {"cab", kTypeCab, RecognizeCabinet, kEndCabinet},
    {"exe", kTypeExe, RecognizePortableExecutable, kNotCarved},
    {"dll", kTypeDll, RecognizePortableExecutable, kNotCarved},
    {"sys", kTypeSys, RecognizePortableExecutable, kNotCarved},
    {"gho", kTypeGho, RecognizeDiskImageBackup, kNotCarved},
    {"db", kTypeSqlite, RecognizeSqlite, kEndSqlite},
    {"dbx", kTypeDbx, RecognizeDbx, kEndDbx},
    {"pst", kTypePst, RecognizePst, kEndPst},
    {"fla", kTypeFla, RecognizeFla, kEndFla},
    {"ttf", kTypeTtf, RecognizeTrueType, kEndTrueType},
    {"ico", kTypeIco, RecognizeIcon, kEndIcon},
    {"", kTypeNone, nullptr, nullptr},
};
// clang-format on
static_assert(std::size(kRows) == kSignatureRowCount + 1 && kRows[kSignatureRowCount].code == kTypeNone,
              "the rows end with exactly one terminator");

// A recognizer shared by several rows gives the same answer at each of them,
// so the content lookup tries each one once, at its first row. The
// compound-document recognizer goes just before the first fla row: both
// accept D0 CF 11 E0, and only the full compound-file magic should make a
// document rather than a Flash source.
struct ContentOrder {
  std::array<Recognizer, kSignatureRowCount> recognizers{};
  size_t count = 0;

  void Add(Recognizer r) {
    if (r == nullptr) return;
    const auto end = recognizers.begin() + static_cast<std::ptrdiff_t>(count);
    if (std::find(recognizers.begin(), end, r) == end) recognizers[count++] = r;
  }
};

ContentOrder BuildContentOrder() {
  ContentOrder order;
  for (size_t i = 0; i < kSignatureRowCount; ++i) {
    if (kRows[i].code == kTypeFla) order.Add(RecognizeCompoundDocument);
    order.Add(kRows[i].recognize);
  }
  return order;
}

const ContentOrder& TheContentOrder() {
  static const ContentOrder order = BuildContentOrder();
  return order;
}

}  // namespace

std::span<const SignatureRow> SignatureTable() { return kRows; }

FileTypeCode RecognizeContent(const uint8_t* data, uint32_t length) {
  const ContentOrder& order = TheContentOrder();
  for (size_t i = 0; i < order.count; ++i) {
    const FileTypeCode code = order.recognizers[i](data, length);
    if (code != kTypeNone) return code;
  }
  return kTypeNone;
}

const SignatureRow* FirstRowForCode(FileTypeCode code) {
  if (code == kTypeNone) return nullptr;
  for (size_t i = 0; i < kSignatureRowCount; ++i)
    if (kRows[i].code == code) return &kRows[i];
  return nullptr;
}

const SignatureRow* RowForExtension(std::string_view extension) {
  for (size_t i = 0; i < kSignatureRowCount; ++i)
    if (EqualsNoCase(kRows[i].extension, extension)) return &kRows[i];
  return nullptr;
}

}  // namespace kestrova
