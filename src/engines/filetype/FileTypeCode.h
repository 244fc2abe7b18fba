#pragma once
// The file types the carving engine knows. A recognizer answers one of these
// codes, or kTypeNone when the sector starts no file it knows.
#include <cstdint>

namespace kestrova {

enum FileTypeCode : int32_t {
  kTypeDoc = 0,    // word-processor compound document
  kTypeDocx = 1,   // word-processor office archive
  kTypeOle = 2,    // other compound document
  kTypeXls = 3,    // spreadsheet compound document
  kTypeXlsx = 4,   // spreadsheet office archive
  kTypePpt = 5,    // presentation compound document
  kTypePptx = 6,   // presentation office archive
  kTypeMso07 = 7,  // office archive of no known kind (no recognizer yields it)
  kTypePdf = 8,
  kTypeGho = 9,  // disk-image backup (recognized, never carved)
  kTypeJpeg = 10,
  kTypeMp2 = 11,  // MPEG audio layer II
  kTypeMp3 = 12,  // MP3 with an ID3v2 header
  kTypeMidi = 13,
  kTypeMmf = 14,   // mobile synthetic music file
  kTypeMpeg = 15,  // MPEG program or elementary video stream
  kType3gp = 16,
  kTypeMov = 17,
  kTypeMp4 = 18,
  kTypeMkv = 19,
  kTypeTs = 20,  // MPEG transport stream, 188-byte packets
  kTypeWav = 21,
  kTypeAvi = 22,
  kTypeRealMedia = 23,
  kTypeAsf = 24,
  kTypeApe = 25,
  kTypeSwf = 26,
  kTypeFlv = 27,
  kTypePsd = 28,
  kTypeBmp = 29,
  kTypePng = 30,
  kTypeGif = 31,
  kTypeTiff = 32,
  kTypeCab = 33,
  kType7z = 34,
  kTypeZip = 35,
  kTypeGzip = 36,
  kTypeRar = 37,
  kTypePst = 38,
  kTypeSqlite = 39,
  kTypeDbx = 40,
  kTypeExe = 41,  // recognized, never carved
  kTypeDll = 42,  // recognized, never carved
  kTypeSys = 43,  // recognized, never carved
  kTypeFla = 44,  // Flash source (bare compound-file magic)
  kTypeTtf = 45,
  kTypeIco = 46,
  kTypeM2ts = 47,  // MPEG transport stream, 192-byte packets
  kTypeMxf = 48,
  kTypeNone = 49,
};

inline constexpr int32_t kFileTypeCount = 49;

}  // namespace kestrova
