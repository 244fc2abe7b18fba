#pragma once
// The rows of the results list: which records a tree node lists, in which
// order, and which of them one page shows.
#include <cstddef>
#include <string>
#include <vector>

#include "core/FoundItemRecord.h"

namespace kestrova::ui {

enum class ListColumn { kFileName, kState, kSize, kModifiedTime, kCreatedTime, kPath, kType };

struct ListedFile {
  FoundItemRecord record;
  std::string path;  // the folders above the file, filled on demand
  bool pathKnown = false;
};

// Sorts by one column; names and paths in natural order ("note_2" before
// "note_10"), types without case, states by origin then condition, sizes and
// times as numbers. Equal rows keep their order.
void SortListedFiles(std::vector<ListedFile>& files, ListColumn column, bool ascending);

inline constexpr int kFilesPerPage = 100;

// At least one page, so an empty list still shows page 1.
int PageCountOf(size_t files, int perPage = kFilesPerPage);
// The [first, last) rows of a 1-based page, clamped to the list.
void PageRange(size_t files, int page, size_t& first, size_t& last, int perPage = kFilesPerPage);

}  // namespace kestrova::ui
