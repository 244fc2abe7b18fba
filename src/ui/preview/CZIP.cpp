/*
 * Lists an archive's entries under a fixed header, one line each with time, size and name. Convert
 * first tries every archive format. When that lists nothing, it reopens the file in raw mode,
 * where a recognised compression filter makes a single compressed file one entry.
 */
#include "ui/preview/CZIP.h"

#include <archive.h>
#include <archive_entry.h>

#include <QDateTime>
#include <memory>

namespace kestrova::ui {

namespace {

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};
using Archive = std::unique_ptr<archive, ArchiveCloser>;

Archive Open(const std::string& path, bool raw) {
  Archive a(archive_read_new());
  if (!a) return a;
  archive_read_support_filter_all(a.get());
  if (raw) {
    archive_read_support_format_raw(a.get());
  } else {
    archive_read_support_format_all(a.get());
  }
  // A failed open leaves a null reader for the caller.
  if (archive_read_open_filename(a.get(), path.c_str(), 65536) != ARCHIVE_OK) a.reset();
  return a;
}

QString LineOf(archive_entry* entry) {
  // An entry without a time gets 19 spaces, the width of a formatted time, so the size and name
  // columns stay aligned.
  const QString when = archive_entry_mtime_is_set(entry)
                           ? QDateTime::fromSecsSinceEpoch(archive_entry_mtime(entry))
                                 .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                           : QStringLiteral("                   ");
  const QString size = archive_entry_size_is_set(entry)
                           ? QString::number(static_cast<qlonglong>(archive_entry_size(entry)))
                           : QStringLiteral("-");
  const char* utf8 = archive_entry_pathname_utf8(entry);
  // The UTF-8 form of the name is preferred; the raw name is used when that form is missing.
  const char* name = utf8 ? utf8 : archive_entry_pathname(entry);
  QString shown = name ? QString::fromUtf8(name) : QString();
  if (archive_entry_filetype(entry) == AE_IFDIR && !shown.endsWith(u'/')) shown += u'/';
  return QStringLiteral("%1  %2  %3\n").arg(when, size.rightJustified(12), shown);
}

// Lists the entries; the count listed, or -1 when not even one could be read.
int List(archive* a, QString& text) {
  archive_entry* entry = nullptr;
  int listed = 0;
  while (listed < kArchiveListMaxEntries) {
    const int status = archive_read_next_header(a, &entry);
    if (status == ARCHIVE_EOF || status == ARCHIVE_FATAL) break;
    if (status == ARCHIVE_RETRY) continue;
    text += LineOf(entry);
    ++listed;
  }
  if (listed == kArchiveListMaxEntries) text += QStringLiteral("...\n");
  return listed;
}

}  // namespace

int CZIP::Convert(const std::string& path, QString& text) {
  text = QStringLiteral("Date       Time            Size  Name\n");
  if (Archive a = Open(path, false); a && List(a.get(), text) > 0) return 0;
  // A compressed single file: one entry, when a decompressor recognised it.
  Archive a = Open(path, true);
  // The raw read of the file itself is one filter; a second one means a decompressor recognised
  // the file, so a plain file is not shown as a one-entry archive.
  if (!a || archive_filter_count(a.get()) < 2) return 87;
  return List(a.get(), text) > 0 ? 0 : 87;
}

}  // namespace kestrova::ui
