#include "ui/preview/ZipParts.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>

namespace kestrova::ui {

namespace {

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};

// Appends at most `limit` bytes of the current entry's data. False when the
// data is damaged or cut short (a part past the limit is only cut).
bool ReadEntry(archive* a, size_t limit, std::string& out) {
  char chunk[16384];
  while (out.size() < limit) {
    const la_ssize_t got = archive_read_data(a, chunk, std::min(sizeof(chunk), limit - out.size()));
    if (got < 0) return false;
    if (got == 0) break;
    out.append(chunk, static_cast<size_t>(got));
  }
  return true;
}

}  // namespace

bool ReadZipParts(const std::string& path, const std::function<bool(const std::string&)>& wanted,
                  std::map<std::string, std::string>& parts, const ZipPartLimits& limits) {
  std::unique_ptr<archive, ArchiveCloser> a(archive_read_new());
  if (!a) return false;
  archive_read_support_format_zip(a.get());
  if (archive_read_open_filename(a.get(), path.c_str(), 65536) != ARCHIVE_OK) return false;
  size_t used = 0;
  archive_entry* entry = nullptr;
  for (size_t seen = 0; seen < limits.entries; ++seen) {
    const int status = archive_read_next_header(a.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status == ARCHIVE_FATAL) return false;  // cut short or damaged
    const char* name = archive_entry_pathname(entry);
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) continue;
    if (name == nullptr || !wanted(name) || parts.count(name) != 0 || used >= limits.total) continue;
    std::string& part = parts[name];
    if (!ReadEntry(a.get(), std::min(limits.perPart, limits.total - used), part)) return false;
    used += part.size();
  }
  return true;
}

}  // namespace kestrova::ui
