/*
 * Orders and pages the rows of the results list. SortListedFiles turns the three-way Compare of
 * one column into a less-than for either direction, so rows that compare equal keep their order
 * both ways. PageCountOf and PageRange then cut the sorted vector into pages, both treating a
 * per-page count below 1 as 1.
 */
#include "ui/workflow/FileListOrder.h"

#include <algorithm>

#include "core/RecordState.h"
#include "core/Text.h"
#include "ui/workflow/ResultTypes.h"

namespace kestrova::ui {

namespace {

// <0, 0, >0 for a before, equal to, after b in ascending order.
int Compare(const ListedFile& a, const ListedFile& b, ListColumn column) {
  const auto numbers = [](uint64_t x, uint64_t y) { return x < y ? -1 : (x > y ? 1 : 0); };
  switch (column) {
    case ListColumn::kFileName: return CompareNatural(a.record.Name(), b.record.Name());
    case ListColumn::kState: {
      const RecordState sa = StateOf(a.record), sb = StateOf(b.record);
      const auto key = [](const RecordState& s) {
        // Origin weighs double, so states group by origin first as long as the condition's value
        // stays below 2.
        return static_cast<int>(s.origin) * 2 + static_cast<int>(s.condition);
      };
      return key(sa) < key(sb) ? -1 : (key(sa) > key(sb) ? 1 : 0);
    }
    case ListColumn::kSize: return numbers(a.record.fileSize, b.record.fileSize);
    case ListColumn::kModifiedTime: return numbers(a.record.writeTime, b.record.writeTime);
    case ListColumn::kCreatedTime: return numbers(a.record.creationTime, b.record.creationTime);
    case ListColumn::kPath: return CompareNatural(a.path, b.path);
    case ListColumn::kType: return CompareNoCase(TypeColumnText(a.record), TypeColumnText(b.record));
  }
  // Reached only for a column value outside the enum; such rows compare equal and keep their
  // order.
  return 0;
}

}  // namespace

void SortListedFiles(std::vector<ListedFile>& files, ListColumn column, bool ascending) {
  std::stable_sort(files.begin(), files.end(), [column, ascending](const ListedFile& a, const ListedFile& b) {
    const int order = Compare(a, b, column);
    return ascending ? order < 0 : order > 0;
  });
}

int PageCountOf(size_t files, int perPage) {
  const size_t per = static_cast<size_t>(std::max(perPage, 1));
  // Ceiling division: 250 files at 100 per page gives (250 + 99) / 100 = 3 pages, and 0 files
  // gives 0, raised to 1.
  return static_cast<int>(std::max<size_t>(1, (files + per - 1) / per));
}

void PageRange(size_t files, int page, size_t& first, size_t& last, int perPage) {
  const size_t per = static_cast<size_t>(std::max(perPage, 1));
  // Page 0 reads as page 1 and page 9 of 3 as page 3; for 250 files page 3 gives first 200 and
  // last 250.
  const size_t index = static_cast<size_t>(std::clamp(page, 1, PageCountOf(files, perPage)) - 1);
  first = std::min(files, index * per);
  last = std::min(files, first + per);
}

}  // namespace kestrova::ui
