// Searching a scan log for file records by extension.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/ByteReader.h"
#include "scanlog/ExtensionRules.h"
#include "scanlog/ScanLog.h"

namespace kestrova {

namespace {

// Longer patterns are cut to this many bytes before matching.
constexpr size_t kMaxPatternBytes = 4096;
// Above this size a log is too big to list every unknown file in "others".
constexpr uint64_t kOthersModeMaxLogBytes = 134217727;

// Reads the fields straight from the block bytes, so only matches become records; folders never
// match, and the name is bounded by its field even without a terminator.
bool RecordMatches(const ByteReader& block, size_t pos, std::string_view pattern, bool others) {
  if (block.i32le(pos + offsetof(FoundItemRecord, isFolder)) != 0) return false;
  const auto field = block.Slice(pos + offsetof(FoundItemRecord, name), kRecordNameCapacity);
  const auto* text = reinterpret_cast<const char*>(field.data());
  const std::string_view name(text, strnlen(text, field.size()));
  return MatchesSearchPattern(name, block.i32le(pos + offsetof(FoundItemRecord, isIntact)), pattern, others);
}

}  // namespace

int32_t ScanLog::SearchLog(std::string_view pattern, std::vector<FoundItemRecord>& out) {
  if (!main_.IsOpen()) return 0;
  WritePending();
  uint64_t size = 0;
  if (main_.Size(size) != kSuccess) return 0;
  pattern = pattern.substr(0, kMaxPatternBytes);
  // Others mode needs ".other" in the pattern and a main file no larger than the limit.
  const bool others = pattern.find(".other") != std::string_view::npos && size <= kOthersModeMaxLogBytes;
  // readBlock_ is overwritten below, so the cached block is dropped.
  cacheCount_ = 0;  // the block buffer is reused below
  size_t appended = 0;
  for (uint64_t offset = 0; offset < size;) {
    size_t got = 0;
    if (ReadBlockAt(offset, got) != kSuccess || got == 0) break;
    const ByteReader block(readBlock_.data(), got);
    for (size_t pos = 0; block.Has(pos, kFoundItemRecordSize); pos += kFoundItemRecordSize) {
      if (!RecordMatches(block, pos, pattern, others)) continue;
      out.push_back(RecordFromBytes(readBlock_.data() + pos));
      ++appended;
    }
    offset += got;
    if (searchCallback_ != nullptr &&
        searchCallback_(searchUser_, static_cast<int32_t>(std::min(offset, size) * 100 / size), 0) != 0) {
      break;
    }
    // A short block means the end of the file.
    if (got < kScanLogBufferBytes) break;
  }
  if (appended > 1) SortListing(out);
  // Read failures and a stop from the callback still return 1 with the matches found so far.
  return 1;
}

}  // namespace kestrova
