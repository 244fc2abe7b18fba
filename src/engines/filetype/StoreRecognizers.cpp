/*
 * Tells PDF, SQLite, DBX and PST starts from fixed magic bytes at the start of the sector, plus a
 * minimum length for DBX and PST; each returns its one type or kTypeNone.
 */
#include <string_view>

#include "engines/filetype/RecognizerBytes.h"
#include "engines/filetype/Recognizers.h"

namespace kestrova {

using namespace std::string_view_literals;
using recognizer::View;

FileTypeCode RecognizePdf(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  return r.Matches(0, "%PDF-") ? kTypePdf : kTypeNone;
}

FileTypeCode RecognizeSqlite(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  // The sv suffix keeps the trailing NUL in the pattern, so all 16 bytes are compared.
  return r.Matches(0, "SQLite format 3\x00"sv) ? kTypeSqlite : kTypeNone;
}

FileTypeCode RecognizeDbx(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  return r.size() >= 16 && r.Matches(0, "\xCF\xAD\x12\xFE"sv) ? kTypeDbx : kTypeNone;
}

FileTypeCode RecognizePst(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  // Two signatures must match: four bytes at offset 0 and two at offset 8.
  return r.size() >= 16 && r.Matches(0, "!BDN") && r.Matches(8, "SM") ? kTypePst : kTypeNone;
}

}  // namespace kestrova
