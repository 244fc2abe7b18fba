/*
 * Recognizes archive and backup formats from the first bytes of an identified sector. Each
 * function reads through recognizer::View and returns its type code on a match, or kTypeNone
 * otherwise. The gzip check also vets the header fields, and the zip and cabinet checks require a
 * minimum length.
 */
#include <string_view>

#include "engines/filetype/RecognizerBytes.h"
#include "engines/filetype/Recognizers.h"

namespace kestrova {

using namespace std::string_view_literals;
using recognizer::View;

FileTypeCode RecognizeGzip(const uint8_t* data, uint32_t length) {
  // Deflate, no flag but an optional file name, best or fastest compression,
  // and a known operating system (or "unknown").
  const ByteReader r = View(data, length);
  // The check needs 16 bytes, which is more than the fixed 10-byte gzip header.
  if (r.size() < 16 || !r.Matches(0, "\x1F\x8B\x08"sv)) return kTypeNone;
  const uint8_t flags = r.u8(3);
  const uint8_t extraFlags = r.u8(8);
  const uint8_t os = r.u8(9);
  // Flag 0x08 is the only flag allowed, so any other set bit rejects the header.
  if (flags != 0 && flags != 0x08) return kTypeNone;
  if (extraFlags != 2 && extraFlags != 4) return kTypeNone;
  return os < 14 || os == 0xFF ? kTypeGzip : kTypeNone;
}

FileTypeCode Recognize7z(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  return r.Matches(0, "\x37\x7A\xBC\xAF\x27"sv) ? kType7z : kTypeNone;
}

FileTypeCode RecognizeZip(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  // Besides the local-header signature, at least 48 bytes must be present.
  return r.size() >= 48 && r.Matches(0, "PK\x03\x04"sv) ? kTypeZip : kTypeNone;
}

FileTypeCode RecognizeRar(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  return r.Matches(0, "Rar!\x1A\x07\x00"sv) ? kTypeRar : kTypeNone;
}

FileTypeCode RecognizeCabinet(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  return r.size() >= 36 && r.Matches(0, "MSCF") ? kTypeCab : kTypeNone;
}

FileTypeCode RecognizeDiskImageBackup(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  return r.Matches(0, "\xFE\xEF\x00\x00"sv) ? kTypeGho : kTypeNone;
}

}  // namespace kestrova
