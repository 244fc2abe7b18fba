/*
 * Builds output paths for recovered files. The category folder comes from the raw record name, the
 * name passes through SafeFileName as one component, and NumberedPath makes the "(n)" variants.
 */
#include "core/RecoverDestination.h"

#include "core/Categories.h"
#include "core/Text.h"

namespace kestrova {

namespace {

constexpr size_t kMaxNameBytes = 255;
// Longest prefix of `text` of at most `limit` bytes that does not split a UTF-8 character.
std::string_view Utf8Prefix(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

}  // namespace

std::string JoinSafe(std::string_view folder, std::string_view untrustedName) {
  std::string out(folder);
  if (out.empty() || out.back() != '/') out.push_back('/');
  out += SafeFileName(untrustedName);
  return out;
}

std::string BuildRecoverDestination(std::string_view outputFolder, std::string_view recordName) {
  std::string out(outputFolder);
  if (out.empty() || out.back() != '/') out.push_back('/');
  // Example: "/out" and "x.JPG" give "/out/photo/x.JPG".
  out += CategoryFolderOf(recordName);
  return JoinSafe(out, recordName);
}

std::string NumberedPath(std::string_view path, int n) {
  const size_t slash = path.find_last_of('/');
  const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view folder = path.substr(0, nameStart);
  const std::string_view fileName = path.substr(nameStart);
  const size_t dot = fileName.rfind('.');
  // A leading dot does not start an extension: ".bashrc" with n = 1 becomes ".bashrc(1)".
  const bool hasExtension = dot != std::string_view::npos && dot > 0;
  std::string_view base = hasExtension ? fileName.substr(0, dot) : fileName;
  std::string_view extension = hasExtension ? fileName.substr(dot) : std::string_view();
  const std::string counter = "(" + std::to_string(n) + ")";
  // The extension leaves room for the counter and at least one base byte; "a/photo.jpg" with n = 2
  // stays whole as "a/photo(2).jpg".
  extension = Utf8Prefix(extension, kMaxNameBytes - counter.size() - 1);
  base = Utf8Prefix(base, kMaxNameBytes - counter.size() - extension.size());
  std::string out(folder);
  out.append(base).append(counter).append(extension);
  return out;
}

int32_t CountPathSeparators(std::string_view path) {
  int32_t count = 0;
  // Stopping one character short skips a trailing separator, so "a/b/" counts 1.
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    if (path[i] == '/' || path[i] == '\\') ++count;
  }
  return count;
}

}  // namespace kestrova
