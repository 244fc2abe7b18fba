/*
 * Image recognizers, each taking one sector and answering its type code or kTypeNone. Each checks
 * a magic at offset 0, and GIF, BMP, JPEG and icon also check further header fields to cut false
 * matches. All reads go through a ByteReader view of the sector.
 */
#include <string_view>

#include "engines/filetype/RecognizerBytes.h"
#include "engines/filetype/Recognizers.h"

namespace kestrova {

using namespace std::string_view_literals;
using recognizer::View;

FileTypeCode RecognizeGif(const uint8_t* data, uint32_t length) {
  // "GIF" and a version such as 87a or 89a.
  const ByteReader r = View(data, length);
  // Needs eight bytes even though only bytes 0 to 5 are read.
  if (r.size() < 8 || !r.Matches(0, "GIF")) return kTypeNone;
  const auto digit = [](uint8_t c) { return c >= '0' && c <= '9'; };
  const uint8_t letter = r.u8(5);
  // The version must be two digits followed by a lowercase letter.
  return digit(r.u8(3)) && digit(r.u8(4)) && letter >= 'a' && letter <= 'z' ? kTypeGif : kTypeNone;
}

FileTypeCode RecognizeBmp(const uint8_t* data, uint32_t length) {
  // File header with zero reserved words followed by a 40-byte info header.
  const ByteReader r = View(data, length);
  // Forty bytes covers the info-header size read at offset 14.
  if (r.size() < 40 || !(r.Matches(0, "BM") || r.Matches(0, "BA"))) return kTypeNone;
  return r.u16le(6) == 0 && r.u16le(8) == 0 && r.u32le(14) == 40 ? kTypeBmp : kTypeNone;
}

FileTypeCode RecognizeJpeg(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  if (r.size() < 16) return kTypeNone;
  // Only an APP0 or APP1 segment with its identifier at offset 6 counts, so other JPEG starts are
  // not recognized.
  if (r.Matches(0, "\xFF\xD8\xFF\xE0"sv) && r.Matches(6, "JFIF")) return kTypeJpeg;
  if (r.Matches(0, "\xFF\xD8\xFF\xE1"sv) && r.Matches(6, "Exif")) return kTypeJpeg;
  return kTypeNone;
}

FileTypeCode RecognizePng(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  return r.Matches(0, "\x89PNG\r\n\x1A\n"sv) ? kTypePng : kTypeNone;
}

FileTypeCode RecognizePsd(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  return r.size() >= 40 && r.Matches(0, "8BPS") ? kTypePsd : kTypeNone;
}

FileTypeCode RecognizeTiff(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  // Either byte-order mark followed by 42 in that byte order.
  return r.Matches(0, "MM\x00\x2A"sv) || r.Matches(0, "II\x2A\x00"sv) ? kTypeTiff : kTypeNone;
}

FileTypeCode RecognizeIcon(const uint8_t* data, uint32_t length) {
  // The icon directory must fit in the sector, and its images must follow it
  // back to back in directory order.
  const ByteReader r = View(data, length);
  if (r.size() < 16 || !r.Matches(0, "\x00\x00\x01\x00"sv)) return kTypeNone;
  const uint64_t count = r.u16le(4);
  const uint64_t directoryEnd = 6 + 16 * count;
  // An empty directory, or one running past the sector, is rejected.
  if (count == 0 || directoryEnd > r.size()) return kTypeNone;
  // For example, count 2 gives directoryEnd 38: the first image must start at 38, and the second
  // at 38 plus the first's size.
  uint64_t expectedOffset = directoryEnd;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t entry = 6 + 16 * i;
    // Byte 3 of each entry must be zero.
    if (r.u8(entry + 3) != 0 || r.u32le(entry + 12) != expectedOffset) return kTypeNone;
    expectedOffset += r.u32le(entry + 8);
  }
  return kTypeIco;
}

}  // namespace kestrova
