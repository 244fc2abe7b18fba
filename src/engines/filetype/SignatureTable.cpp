/*
 * Holds the single ordered table of formats, where each row pairs an extension and a type code
 * with a start recognizer and an end rule, and answers three lookups over it: by content, by
 * result code and by extension. The content lookup does not walk the rows directly. It uses a list
 * of recognizers with duplicates removed, built once on first use, in row order except that the
 * compound-document test is moved ahead of the Flash-source test. The code and extension lookups
 * scan the rows in order and return the first match, so row order decides which row answers when
 * several share a code or an extension.
 */
#include "engines/filetype/SignatureTable.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "core/Text.h"
#include "engines/filetype/EndRules.h"

namespace kestrova {
namespace {

// End rule of each type (EndRules.h). exe, dll, sys and gho have none and
// are therefore never carved.
constexpr EndRule kEndMpeg = EndMpeg;
constexpr EndRule kEndMp4 = EndMp4;
constexpr EndRule kEndRealMedia = EndRealMedia;
constexpr EndRule kEndAsf = EndAsf;
constexpr EndRule kEndSwf = EndSwf;
// The AVI row and the WAV row below both use EndRiff as their end rule.
constexpr EndRule kEndAvi = EndRiff;
constexpr EndRule kEndFlv = EndFlv;
constexpr EndRule kEnd3gp = End3gp;
constexpr EndRule kEndMatroska = EndMatroska;
constexpr EndRule kEndTransportStream = EndTransportStream;
constexpr EndRule kEndM2ts = EndM2ts;
constexpr EndRule kEndMxf = EndMxf;
constexpr EndRule kEndMp3 = EndMp3;
constexpr EndRule kEndMidi = EndMidi;
constexpr EndRule kEndApe = EndApe;
constexpr EndRule kEndWav = EndRiff;
constexpr EndRule kEndQuickTime = EndQuickTime;
constexpr EndRule kEndMp2 = EndMp2;
constexpr EndRule kEndMmf = EndMmf;
constexpr EndRule kEndFla = EndFla;
constexpr EndRule kEndGif = EndGif;
constexpr EndRule kEndBmp = EndBmp;
constexpr EndRule kEndJpeg = EndJpeg;
constexpr EndRule kEndPng = EndPng;
constexpr EndRule kEndPsd = EndPsd;
constexpr EndRule kEndTiff = EndTiff;
constexpr EndRule kEndIcon = EndIcon;
constexpr EndRule kEndCompoundFile = EndCompoundFile;
constexpr EndRule kEndOfficeArchive = EndOfficeArchive;
constexpr EndRule kEndPdf = EndPdf;
constexpr EndRule kEndGzip = EndGzip;
constexpr EndRule kEnd7z = End7z;
constexpr EndRule kEndZip = EndZip;
constexpr EndRule kEndRar = EndRar;
constexpr EndRule kEndCabinet = EndCabinet;
constexpr EndRule kEndSqlite = EndSqlite;
constexpr EndRule kEndDbx = EndDbx;
constexpr EndRule kEndPst = EndPst;
constexpr EndRule kEndTrueType = EndTrueType;
// A null end rule marks a row whose type is recognized and named but never carved; the exe, dll,
// sys and gho rows use it.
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
  // One slot per row is enough. Add stores each distinct non-null recognizer once, and every
  // recognizer it is given, RecognizeCompoundDocument included, appears in some row.
  std::array<Recognizer, kSignatureRowCount> recognizers{};
  // Number of filled slots; the slots at or past it stay null from value-initialization.
  size_t count = 0;

  // Null is skipped (the mso07 row), and so is anything already present, so each recognizer keeps
  // the position of its first appearance. The duplicate search is linear over the filled prefix.
  void Add(Recognizer r) {
    if (r == nullptr) return;
    const auto end = recognizers.begin() + static_cast<std::ptrdiff_t>(count);
    if (std::find(recognizers.begin(), end, r) == end) recognizers[count++] = r;
  }
};

// Walks the rows once, leaving out the terminator. At the first fla row, which comes after the
// mpeg through mmf rows, it adds the compound-document recognizer and then RecognizeFla. When the
// doc rows come later, their recognizer is already present and is skipped, and the second fla row
// adds nothing.
ContentOrder BuildContentOrder() {
  ContentOrder order;
  for (size_t i = 0; i < kSignatureRowCount; ++i) {
    if (kRows[i].code == kTypeFla) order.Add(RecognizeCompoundDocument);
    order.Add(kRows[i].recognize);
  }
  return order;
}

// Built on the first call and kept for the life of the process. The language guarantees that a
// function-local static is initialized once, even when several threads make the first call at the
// same time.
const ContentOrder& TheContentOrder() {
  static const ContentOrder order = BuildContentOrder();
  return order;
}

}  // namespace

// The span covers all kSignatureRowCount + 1 entries. Callers can stop at the kTypeNone terminator
// or use the span's size.
std::span<const SignatureRow> SignatureTable() { return kRows; }

// Tries each recognizer at most once, in the built order, and returns the first answer other than
// kTypeNone. A recognizer that reads further sectors through the carve context runs only after
// every earlier one has declined.
FileTypeCode RecognizeContent(const uint8_t* data, uint32_t length) {
  const ContentOrder& order = TheContentOrder();
  for (size_t i = 0; i < order.count; ++i) {
    const FileTypeCode code = order.recognizers[i](data, length);
    if (code != kTypeNone) return code;
  }
  return kTypeNone;
}

// kTypeNone is refused before the scan. The scan returns the first row that carries the code:
// kTypeJpeg gives the jpg row and kTypeXls gives the xls row, so the earliest extension names the
// file. kTypeMso07 finds its row even though no recognizer returns it.
const SignatureRow* FirstRowForCode(FileTypeCode code) {
  if (code == kTypeNone) return nullptr;
  for (size_t i = 0; i < kSignatureRowCount; ++i)
    if (kRows[i].code == code) return &kRows[i];
  return nullptr;
}

// The comparison ignores case, so "JPG" finds the jpg row. When an extension occurs in more than
// one row, the earlier row is returned.
const SignatureRow* RowForExtension(std::string_view extension) {
  for (size_t i = 0; i < kSignatureRowCount; ++i)
    if (EqualsNoCase(kRows[i].extension, extension)) return &kRows[i];
  return nullptr;
}

}  // namespace kestrova
