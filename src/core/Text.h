#pragma once
// Small text helpers shared by engines, scan logs and fronts. Names read from
// media are untrusted bytes: they are stored as UTF-8 and cut at a character
// boundary, and they are made safe before they become part of an output path.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrova {

char ToLowerAscii(char c);
std::string ToLowerAscii(std::string_view s);

// Case-insensitive byte comparison (ASCII letters folded): <0, 0, >0.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
// Case-insensitive comparison in which runs of digits compare by their value,
// so "note_2" sorts before "note_10": <0, 0, >0. Names equal but for leading
// zeros or case are ordered by CompareNoCase, then by their bytes, so the
// order is total.
int CompareNatural(std::string_view a, std::string_view b);

// The text after the last '.', or empty when there is none.
std::string_view ExtensionOf(std::string_view name);

// Copies `text` into a NUL-terminated field of `capacity` bytes, cut at a
// UTF-8 character boundary so that no partial character is stored.
void CopyToField(char* field, size_t capacity, std::string_view text);

// Appends the UTF-8 encoding of a code point (invalid ones become U+FFFD).
void AppendUtf8(std::string& out, uint32_t codePoint);

// Decodes UTF-16LE code units (as found in long names and MFT names) to UTF-8.
// Unpaired surrogates become U+FFFD.
std::string Utf16LeToUtf8(const uint8_t* bytes, size_t unitCount);

// A name from a medium made safe as one path component inside an output
// folder: no '/', NUL or control characters, never "." or "..", at most
// 255 bytes (cut at a character boundary), never empty.
std::string SafeFileName(std::string_view untrusted);

// True when `text` is valid UTF-8.
bool IsValidUtf8(std::string_view text);

}  // namespace kestrova
