/*
 * Gathers the string helpers for names from a medium: ASCII case folding and comparison, a natural
 * sort order, UTF-16LE decoding, UTF-8 checks and truncation at character boundaries. SafeFileName
 * combines these to turn an untrusted name into one path component. Only ASCII letters are folded,
 * so the bytes of multi-byte characters pass through unchanged.
 */
#include "core/Text.h"

#include <algorithm>

namespace kestrova {

char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ToLowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ToLowerAscii(c);
  return out;
}

// Bytes are compared unsigned after folding; when one string is a prefix of the other, the shorter
// sorts first.
int CompareNoCase(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(ToLowerAscii(a[i]));
    const auto cb = static_cast<unsigned char>(ToLowerAscii(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Digit runs compare by value and other characters case-insensitively, so "file2" sorts before
// "file10" because the runs "2" and "10" differ in length.
int CompareNatural(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // Values of any length: without leading zeros, the longer run is larger.
      size_t si = i, sj = j;
      while (si < a.size() && a[si] == '0') ++si;
      while (sj < b.size() && b[sj] == '0') ++sj;
      size_t ei = si, ej = sj;
      while (ei < a.size() && IsDigit(a[ei])) ++ei;
      while (ej < b.size() && IsDigit(b[ej])) ++ej;
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      if (const int order = a.substr(si, ei - si).compare(b.substr(sj, ej - sj)); order != 0)
        return order < 0 ? -1 : 1;
      i = ei;
      j = ej;
      continue;
    }
    const auto ca = static_cast<unsigned char>(ToLowerAscii(a[i]));
    const auto cb = static_cast<unsigned char>(ToLowerAscii(b[j]));
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  // When one string runs out first, the one with characters left is larger.
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  // Ties such as "007" against "7" are broken case-insensitively and then bytewise, so "a" sorts
  // after "A" and the order is total.
  if (const int order = CompareNoCase(a, b); order != 0) return order;
  const int bytes = a.compare(b);
  return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
}

// The text after the last dot: "a.tar.gz" gives "gz", while "name." and a name without a dot give
// an empty view.
std::string_view ExtensionOf(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return name.substr(dot + 1);
}

namespace {

// Length of the longest prefix of `text` not longer than `limit` bytes that
// ends on a UTF-8 character boundary.
size_t Utf8PrefixLength(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text.size();
  size_t n = limit;
  // Step back over continuation bytes so a character is never split.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

}  // namespace

void CopyToField(char* field, size_t capacity, std::string_view text) {
  if (capacity == 0) return;
  // One byte is kept for the terminator and every byte after the text is zeroed, so a 260-byte
  // field holds at most 259 bytes of name.
  const size_t n = Utf8PrefixLength(text, capacity - 1);
  std::copy_n(text.data(), n, field);
  std::fill(field + n, field + capacity, '\0');
}

void AppendUtf8(std::string& out, uint32_t cp) {
  // Surrogates and values past U+10FFFF become U+FFFD, so the output is always valid UTF-8; 0xE9
  // encodes as C3 A9.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Reads 2 * unitCount bytes. A high surrogate followed by a low one combines, as D83D DE00 gives
// U+1F600; any unpaired surrogate becomes U+FFFD in AppendUtf8.
std::string Utf16LeToUtf8(const uint8_t* bytes, size_t unitCount) {
  std::string out;
  out.reserve(unitCount);
  for (size_t i = 0; i < unitCount; ++i) {
    uint32_t u = static_cast<uint32_t>(bytes[2 * i]) | (static_cast<uint32_t>(bytes[2 * i + 1]) << 8);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < unitCount) {
      const uint32_t lo =
          static_cast<uint32_t>(bytes[2 * i + 2]) | (static_cast<uint32_t>(bytes[2 * i + 3]) << 8);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      }
    }
    AppendUtf8(out, u);
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t len = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > text.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Rejects overlong forms, surrogates and values past U+10FFFF; a truncated sequence or a stray
    // continuation byte has already failed above.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

std::string SafeFileName(std::string_view untrusted) {
  std::string out;
  out.reserve(untrusted.size());
  for (char ch : untrusted) {
    const auto c = static_cast<unsigned char>(ch);
    // Control bytes, DEL and both separators become '_', so "a/../b" becomes "a_.._b" and the name
    // stays one component.
    if (c < 0x20 || c == 0x7F || ch == '/' || ch == '\\') {
      out.push_back('_');
    } else {
      out.push_back(ch);
    }
  }
  // One bad sequence makes the whole name re-encoded byte by byte, including characters in it that
  // were valid multi-byte UTF-8.
  if (!IsValidUtf8(out)) {
    // Bytes that are not UTF-8 (an old code page) are kept readable and safe.
    std::string fixed;
    for (char ch : out) {
      const auto c = static_cast<unsigned char>(ch);
      if (c < 0x80) {
        fixed.push_back(ch);
      } else {
        AppendUtf8(fixed, c);  // Latin-1 reading of the byte
      }
    }
    out = std::move(fixed);
  }
  out.resize(Utf8PrefixLength(out, 255));
  // Empty, "." and ".." get a leading '_', as in "_..", so none of them is returned as it stands.
  if (out.empty() || out == "." || out == "..") out = "_" + out;
  return out;
}

}  // namespace kestrova
