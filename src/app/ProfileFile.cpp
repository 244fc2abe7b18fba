/*
 * Reads profile files into sections of trimmed entry lines, with case-insensitive lookups, and
 * rewrites single keys in place. Load keeps each line cut to kMaxLineChars characters, and lines
 * of a repeated section are dropped. Characters are counted as UTF-8 lead bytes, and FitList keeps
 * only whole items that fit a capacity that also counts terminators. WriteString edits the file's
 * raw lines, not loaded sections, so comments and layout survive, and it replaces the file through
 * platform::ReplaceAtomically.
 */
#include "app/ProfileFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/Text.h"
#include "platform/FileHandle.h"
#include "platform/ReplaceFile.h"

namespace kestrova {

namespace {

// Only space, tab, CR and LF count as blanks.
std::string_view Trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Counts every byte that is not a 10xxxxxx continuation byte, so "é" (two bytes) counts as one.
size_t CharCount(std::string_view text) {
  return static_cast<size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The name of a "[name]" line, or false for any other line.
bool SectionHeader(std::string_view line, std::string& name) {
  line = Trim(line);
  // A header with no ']' takes the rest of the line as its name: "[abc" gives "abc"; text after
  // ']' is ignored.
  if (line.empty() || line.front() != '[') return false;
  line.remove_prefix(1);
  name = std::string(Trim(line.substr(0, line.find(']'))));
  return true;
}

bool IsEntry(std::string_view line) {
  line = Trim(line);
  // Blank lines and lines starting with ';' are not entries.
  return !line.empty() && line.front() != ';';
}

// Keeps the leading items whose characters, each with a terminator, fit into
// `capacity` together with the list's closing terminator.
std::vector<std::string> FitList(const std::vector<std::string>& items, size_t capacity) {
  std::vector<std::string> kept;
  // Starts at 1 for the list's terminator. With capacity 8, "ab" brings used to 4 and "cde" to 8,
  // so both are kept; a third item goes over and stops the list, even if later items are shorter.
  size_t used = 1;
  for (const std::string& item : items) {
    used += CharCount(item) + 1;
    if (used > capacity) break;
    kept.push_back(item);
  }
  return kept;
}

bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  if (!lines.empty() && lines.front().starts_with("\xEF\xBB\xBF")) lines.front().erase(0, 3);
  // A last line without a newline sets failbit at end of file, so only bad() counts as failure.
  return !in.bad();
}

}  // namespace

std::string FirstChars(std::string_view text, size_t maxChars) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // Stops at the lead byte of character maxChars + 1, keeping the last character's continuation
    // bytes: "aéb" with maxChars 2 gives "aé"; maxChars 0 gives "".
    if (chars++ == maxChars) return std::string(text.substr(0, i));
  }
  return std::string(text);
}

std::pair<std::string, std::string> SplitProfileLine(std::string_view line) {
  line = Trim(line);
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return {std::string(line), std::string(line)};
  return {std::string(Trim(line.substr(0, eq))), std::string(Trim(line.substr(eq + 1)))};
}

bool ProfileFile::Load(const std::string& path) {
  // Cleared first, so a file that cannot be read leaves nothing held.
  sections_.clear();
  std::vector<std::string> lines;
  if (!ReadLines(path, lines)) return false;
  Section* current = nullptr;
  for (const std::string& raw : lines) {
    // Trimmed before cutting, so leading blanks do not use up characters.
    const std::string line = FirstChars(Trim(raw), kMaxLineChars);
    std::string name;
    if (SectionHeader(line, name)) {
      // A repeated section is looked up as its first occurrence.
      current = Find(name) != nullptr ? nullptr : &sections_.emplace_back(Section{name, {}});
    } else if (current != nullptr && IsEntry(line)) {
      current->lines.push_back(std::string(Trim(line)));
    }
  }
  return true;
}

const ProfileFile::Section* ProfileFile::Find(std::string_view name) const {
  const auto it = std::find_if(sections_.begin(), sections_.end(),
                               [&](const Section& s) { return EqualsNoCase(s.name, name); });
  return it == sections_.end() ? nullptr : &*it;
}

std::vector<std::string> ProfileFile::SectionNames(size_t capacity) const {
  std::vector<std::string> names;
  for (const Section& s : sections_) names.push_back(s.name);
  return FitList(names, capacity);
}

std::vector<std::string> ProfileFile::SectionLines(std::string_view section, size_t capacity) const {
  const Section* s = Find(section);
  return s == nullptr ? std::vector<std::string>{} : FitList(s->lines, capacity);
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key, std::string_view fallback,
                                   size_t capacity) const {
  // A capacity of 0 gives an empty result.
  const size_t maxChars = capacity > 0 ? capacity - 1 : 0;
  if (const Section* s = Find(section); s != nullptr) {
    for (const std::string& line : s->lines) {
      auto [k, v] = SplitProfileLine(line);
      // The first matching key wins; a line without '=' matches a key equal to the whole line.
      if (EqualsNoCase(k, key)) return FirstChars(v, maxChars);
    }
  }
  return FirstChars(fallback, maxChars);
}

Result ProfileFile::WriteString(const std::string& path, std::string_view section, std::string_view key,
                                std::string_view value) {
  // A line break would smuggle further lines into the file.
  const auto breaks = [](std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; };
  if (breaks(section) || breaks(key) || breaks(value)) return kErrorInvalidParameter;
  std::vector<std::string> lines;
  std::error_code ec;
  // A missing file starts from no lines; an existing one that cannot be read leaves the file
  // untouched.
  if (std::filesystem::exists(path, ec) && !ReadLines(path, lines)) return kErrorAccessDenied;

  const std::string entry = std::string(key) + "=" + std::string(value);
  // Find the section, the key inside it, and the line after its last entry.
  ptrdiff_t header = -1, found = -1, insertAt = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name;
    if (SectionHeader(lines[i], name)) {
      // Only the first section with the name is edited, as Load reads only that one.
      if (header >= 0) break;
      if (EqualsNoCase(name, section)) header = insertAt = static_cast<ptrdiff_t>(i);
    } else if (header >= 0 && IsEntry(lines[i])) {
      // New keys go right after the section's last entry, so blank and comment lines after it stay
      // below.
      insertAt = static_cast<ptrdiff_t>(i);
      if (found < 0 && EqualsNoCase(SplitProfileLine(lines[i]).first, key)) found = static_cast<ptrdiff_t>(i);
    }
  }
  if (found >= 0) {
    lines[static_cast<size_t>(found)] = entry;
  } else if (header >= 0) {
    lines.insert(lines.begin() + insertAt + 1, entry);
  } else {
    // Appended piece by piece: GCC 12 at -O3 warns falsely on "[" + section + "]".
    std::string sectionLine(1, '[');
    sectionLine.append(section);
    sectionLine.push_back(']');
    lines.push_back(std::move(sectionLine));
    lines.push_back(entry);
  }

  std::string text;
  // Every line gets "\n"; a CR kept at the end of an old line stays, so old CRLF lines keep it.
  for (const std::string& line : lines) text += line + "\n";
  return platform::ReplaceAtomically(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace kestrova
