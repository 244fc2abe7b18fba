/*
 * Turns raw bytes into displayable text one code point at a time, and reads a bounded head of a
 * file through the same decoder.
 */
#include "ui/preview/PreviewText.h"

#include <vector>

#include "platform/FileHandle.h"

namespace kestrova::ui {

namespace {

// Length of the valid UTF-8 sequence at data[0] with its code point, or 0.
size_t Utf8Sequence(const uint8_t* data, size_t size, char32_t& codePoint) {
  const uint8_t lead = data[0];
  size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  // Leads C0 and C1 (always overlong), F5 upward (beyond U+10FFFF) and stray continuation bytes
  // are rejected here.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (size < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((data[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (data[i] & 0x3F);
  }
  // Overlong forms, values past U+10FFFF and UTF-16 surrogates count as invalid: E0 80 80 builds
  // 0, below the 0x800 minimum.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  codePoint = value;
  return length;
}

char32_t Shown(char32_t c) {
  if (c == '\t' || c == '\n' || c == '\r') return c;
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return '.';
  return c;
}

}  // namespace

QString DecodePreviewText(const uint8_t* data, size_t size) {
  std::u32string codePoints;
  codePoints.reserve(size);
  size_t at = 0;
  while (at < size) {
    char32_t c = data[at];
    size_t length = c < 0x80 ? 1 : Utf8Sequence(data + at, size - at, c);
    // An invalid or cut-short sequence costs one byte: a lone E9 before a space shows as é, and C3
    // A9 decodes to 0xE9, é as well.
    if (length == 0) {
      c = data[at];  // Latin-1
      length = 1;
    }
    codePoints.push_back(Shown(c));
    at += length;
  }
  return QString::fromUcs4(codePoints.data(), static_cast<qsizetype>(codePoints.size()));
}

QString ReadFileHeadAsText(const std::string& path, size_t limit) {
  platform::FileHandle file;
  if (file.OpenReadOnly(path) != 0) return {};
  std::vector<uint8_t> head(limit);
  size_t filled = 0;
  while (filled < limit) {
    size_t got = 0;
    // A read error or end of file stops early; only the bytes actually read are decoded.
    if (file.ReadSome(head.data() + filled, limit - filled, got) != 0 || got == 0) break;
    filled += got;
  }
  return DecodePreviewText(head.data(), filled);
}

}  // namespace kestrova::ui
