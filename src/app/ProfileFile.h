#pragma once
// A small reader and writer of profile (ini) files: "[section]" lines open a
// section, every other line is "key=value". Section and key names match
// without regard to case, and the first of repeated sections or keys wins.
// Reads take a capacity in characters, as the program's fixed-size buffers
// do; whatever does not fit is left out.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ResultCode.h"

namespace kestrova {

class ProfileFile {
 public:
  // Longer lines are cut to this many characters when the file is read.
  static constexpr size_t kMaxLineChars = 1023;

  // Reads the file at `path`; false (and nothing held) when it cannot be read.
  bool Load(const std::string& path);

  // Section names in file order, as many as fit into a list of `capacity`
  // characters (each name with its terminator, then the list's terminator).
  std::vector<std::string> SectionNames(size_t capacity) const;
  // The lines of a section, as many whole lines as fit into `capacity`
  // characters counted the same way.
  std::vector<std::string> SectionLines(std::string_view section, size_t capacity) const;
  // The value of `key` in `section`, or `fallback` when either is missing;
  // cut to `capacity` - 1 characters.
  std::string GetString(std::string_view section, std::string_view key, std::string_view fallback,
                        size_t capacity) const;

  // Sets `key` in `section` of the file at `path`, adding the file, section or
  // key as needed and keeping every other line. The file is replaced whole,
  // through a temporary file beside it.
  static Result WriteString(const std::string& path, std::string_view section, std::string_view key,
                            std::string_view value);

 private:
  struct Section {
    std::string name;
    std::vector<std::string> lines;
  };
  const Section* Find(std::string_view name) const;

  std::vector<Section> sections_;
};

// Splits a profile line at its first '=': key before, value after (both
// trimmed). A line without '=' is its own key and value.
std::pair<std::string, std::string> SplitProfileLine(std::string_view line);

// The first `maxChars` characters of a UTF-8 text.
std::string FirstChars(std::string_view text, size_t maxChars);

}  // namespace kestrova
