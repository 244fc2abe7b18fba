/*
 * Recognizes audio formats by fixed bytes at the start of an identified sector. Each function
 * returns its type code on a match, or kTypeNone otherwise. MP3 is known only by an ID3v2 tag, MP2
 * only by one exact frame header, and MIDI and WAV also check fields after their signature.
 */
#include <string_view>

#include "engines/filetype/RecognizerBytes.h"
#include "engines/filetype/Recognizers.h"

namespace kestrova {

using namespace std::string_view_literals;
using recognizer::View;

FileTypeCode RecognizeMp3(const uint8_t* data, uint32_t length) {
  // An ID3v2 tag header: version bytes never FF, no undefined flag bits, and
  // a synchsafe size (every byte below 80 hex).
  const ByteReader r = View(data, length);
  if (!r.Has(0, 10) || !r.Matches(0, "ID3")) return kTypeNone;
  // The flags byte may set only its top three bits, so 0x80 passes and 0x81 fails.
  if (r.u8(3) == 0xFF || r.u8(4) == 0xFF || (r.u8(5) & 0x1F) != 0) return kTypeNone;
  for (uint64_t i = 6; i <= 9; ++i)
    if (r.u8(i) >= 0x80) return kTypeNone;
  return kTypeMp3;
}

FileTypeCode RecognizeMidi(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  // The header chunk length must be 6, so the first track chunk begins right after it, at 8 + 6 =
  // 14.
  return r.size() >= 16 && r.Matches(0, "MThd") && r.u32be(4) == 6 && r.Matches(14, "MTrk") ? kTypeMidi
                                                                                            : kTypeNone;
}

FileTypeCode RecognizeApe(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  return r.size() >= 4 && r.Matches(0, "MAC ") ? kTypeApe : kTypeNone;
}

FileTypeCode RecognizeWav(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  // The format chunk must come first, directly after the WAVE form type.
  return r.size() >= 16 && r.Matches(0, "RIFF") && r.Matches(8, "WAVE") && r.Matches(12, "fmt ") ? kTypeWav
                                                                                                 : kTypeNone;
}

FileTypeCode RecognizeMp2(const uint8_t* data, uint32_t length) {
  // One exact frame header: MPEG-1 layer II without CRC, 384 kbit/s, 48 kHz, stereo.
  const ByteReader r = View(data, length);
  return r.size() >= 4 && r.Matches(0, "\xFF\xFD\xE4\x00"sv) ? kTypeMp2 : kTypeNone;
}

FileTypeCode RecognizeMmf(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  return r.size() >= 4 && r.Matches(0, "MMMD") ? kTypeMmf : kTypeNone;
}

}  // namespace kestrova
