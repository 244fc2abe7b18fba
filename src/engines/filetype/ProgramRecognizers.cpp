#include <string_view>

#include "engines/filetype/RecognizerBytes.h"
#include "engines/filetype/Recognizers.h"

namespace kestrova {

using namespace std::string_view_literals;
using recognizer::View;

FileTypeCode RecognizePortableExecutable(const uint8_t* data, uint32_t length) {
  // An MZ stub whose PE header lies in the first sector and whose image is
  // executable; the characteristics then tell driver, library or program.
  constexpr uint16_t kExecutableImage = 0x0002;
  constexpr uint16_t kSystemFile = 0x1000;
  constexpr uint16_t kLibrary = 0x2000;
  const ByteReader r = View(data, length);
  if (r.size() < 512 || !r.Matches(0, "MZ")) return kTypeNone;
  const uint64_t header = r.u32le(60);
  if (header > 488 || !r.Matches(header, "PE\x00\x00"sv)) return kTypeNone;
  const uint16_t characteristics = r.u16le(header + 22);
  if ((characteristics & kExecutableImage) == 0) return kTypeNone;
  if ((characteristics & kSystemFile) != 0) return kTypeSys;
  if ((characteristics & kLibrary) != 0) return kTypeDll;
  return kTypeExe;
}

FileTypeCode RecognizeTrueType(const uint8_t* data, uint32_t length) {
  // Version 1.0 offset table with a plausible binary-search header, and the
  // first table's data (a version-1.0 table) right behind the directory.
  const ByteReader r = View(data, length);
  if (r.size() < 16 || !r.Matches(0, "\x00\x01\x00\x00"sv)) return kTypeNone;
  const uint64_t tables = r.u16be(4);
  if (tables == 0 || r.u16be(6) == 0 || r.u16be(8) == 0 || r.u16be(10) == 0) return kTypeNone;
  if (16 * tables + 16 > r.size()) return kTypeNone;
  return r.Matches(12 + 16 * tables, "\x00\x01\x00\x00"sv) ? kTypeTtf : kTypeNone;
}

}  // namespace kestrova
