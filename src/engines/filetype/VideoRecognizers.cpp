#include <algorithm>
#include <string_view>

#include "engines/filetype/CarveContext.h"
#include "engines/filetype/RecognizerBytes.h"
#include "engines/filetype/Recognizers.h"

namespace kestrova {

using namespace std::string_view_literals;
using recognizer::View;

FileTypeCode RecognizeMpeg(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  if (r.size() < 16) return kTypeNone;
  // A program stream opens with a pack header followed closely by its system
  // header; an elementary video stream with a sequence header and a GOP.
  const uint64_t window = std::min<uint64_t>(r.size(), 32);
  if (r.Matches(0, "\x00\x00\x01\xBA"sv) && recognizer::OccursBefore(r, window, "\x00\x00\x01\xBB"sv))
    return kTypeMpeg;
  if (r.Matches(0, "\x00\x00\x01\xB3"sv) && recognizer::OccursBefore(r, window, "\x00\x00\x01\xB8"sv))
    return kTypeMpeg;
  return kTypeNone;
}

FileTypeCode RecognizeMp4(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  if (r.size() < 32 || !r.Matches(4, "ftyp")) return kTypeNone;
  return r.Matches(8, "iso") || r.Matches(8, "mp42") ? kTypeMp4 : kTypeNone;
}

FileTypeCode RecognizeRealMedia(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  return r.size() >= 4 && r.Matches(0, ".RMF") ? kTypeRealMedia : kTypeNone;
}

FileTypeCode RecognizeAsf(const uint8_t* data, uint32_t length) {
  // The ASF header object's GUID.
  const ByteReader r = View(data, length);
  return r.size() >= 24 && r.Matches(0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"sv)
             ? kTypeAsf
             : kTypeNone;
}

FileTypeCode RecognizeSwf(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  if (r.size() < 8) return kTypeNone;
  const uint8_t version = r.u8(3);
  if (r.Matches(0, "CWS") && version >= 6 && version <= 15) return kTypeSwf;
  if (r.Matches(0, "FWS") && version < 6) return kTypeSwf;
  return kTypeNone;
}

FileTypeCode RecognizeAvi(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  return r.size() >= 16 && r.Matches(0, "RIFF") && r.Matches(8, "AVI ") && r.Matches(12, "LIST") ? kTypeAvi
                                                                                                 : kTypeNone;
}

FileTypeCode RecognizeFlv(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  return r.size() >= 16 && r.Matches(0, "FLV") && r.u8(3) == 1 && r.Matches(5, "\x00\x00\x00\x09"sv)
             ? kTypeFlv
             : kTypeNone;
}

FileTypeCode Recognize3gp(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  return r.size() >= 32 && r.Matches(4, "ftyp") && r.Matches(8, "3gp") ? kType3gp : kTypeNone;
}

FileTypeCode RecognizeMatroska(const uint8_t* data, uint32_t length) {
  // The EBML header element.
  const ByteReader r = View(data, length);
  return r.size() >= 16 && r.Matches(0, "\x1A\x45\xDF\xA3"sv) ? kTypeMkv : kTypeNone;
}

FileTypeCode RecognizeQuickTime(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  if (r.size() < 16) return kTypeNone;
  return r.Matches(4, "moov") || (r.Matches(4, "ftyp") && r.Matches(8, "qt  ")) ? kTypeMov : kTypeNone;
}

FileTypeCode RecognizeMxf(const uint8_t* data, uint32_t length) {
  // The key of a closed, complete header partition pack.
  const ByteReader r = View(data, length);
  return r.size() >= 16 && r.Matches(0, "\x06\x0E\x2B\x34\x02\x05\x01\x01\x0D\x01\x02\x01\x01\x02\x04\x00"sv)
             ? kTypeMxf
             : kTypeNone;
}

FileTypeCode RecognizeM2ts(const uint8_t* data, uint32_t length) {
  // The first 192-byte packet carries the program-association section. Right
  // after an M2TS start, a packet with a non-zero timestamp is the same
  // stream going on, not a new one.
  const ByteReader r = View(data, length);
  if (r.size() < 16 || !r.Matches(8, "\x00\x00\xB0\x11\x00\x00\xC1\x00"sv)) return kTypeNone;
  if (TheCarveContext().m2tsFollow && r.u32le(0) != 0) return kTypeNone;
  return kTypeM2ts;
}

}  // namespace kestrova
