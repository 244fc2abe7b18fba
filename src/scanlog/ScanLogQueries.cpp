// Reading a scan log back: folder listings, file counts, folder chains and
// folder look-ups. The relation and folder names come from files that may be
// damaged, so every walk here is bounded by what the log holds.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <deque>
#include <unordered_set>

#include "core/ByteReader.h"
#include "core/Text.h"
#include "scanlog/ExtensionRules.h"
#include "scanlog/ScanLog.h"
#include "scanlog/ScanLogIo.h"

namespace kestrova {

namespace {

constexpr uint32_t kRecordsPerBlock = kScanLogBufferBytes / kFoundItemRecordSize;

// The first key, in key order, whose list holds `index`.
const FolderKey* KeyListing(const std::map<FolderKey, std::vector<uint32_t>>& relation, uint32_t index) {
  for (const auto& [key, indices] : relation) {
    if (std::find(indices.begin(), indices.end(), index) != indices.end()) return &key;
  }
  return nullptr;
}

}  // namespace

void SortListing(std::vector<FoundItemRecord>& records) {
  std::sort(records.begin(), records.end(), [](const FoundItemRecord& a, const FoundItemRecord& b) {
    const bool aFolder = a.isFolder != 0;
    const bool bFolder = b.isFolder != 0;
    if (aFolder != bFolder) return !aFolder;
    return CompareNoCase(a.Name(), b.Name()) < 0;
  });
}

// Key 0 names the log's root: the smallest key present.
const std::vector<uint32_t>* ScanLog::ListFor(FolderKey key, FolderKey* actualKey) const {
  const auto it = key == 0 ? relation_.begin() : relation_.find(key);
  if (it == relation_.end()) return nullptr;
  if (actualKey != nullptr) *actualKey = it->first;
  return &it->second;
}

Result ScanLog::ReadBlockAt(uint64_t offset, size_t& got) {
  if (readBlock_.size() != kScanLogBufferBytes) readBlock_.assign(kScanLogBufferBytes, 0);
  return ReadFullAt(main_, readBlock_.data(), readBlock_.size(), offset, got);
}

Result ScanLog::ReadRecord(uint32_t recordIndex, FoundItemRecord& out, bool& found) {
  found = false;
  if (recordIndex == 0) return kSuccess;
  if (recordIndex < cacheFirst_ || recordIndex - cacheFirst_ >= cacheCount_) {
    const uint32_t first = (recordIndex - 1) / kRecordsPerBlock * kRecordsPerBlock + 1;
    cacheCount_ = 0;
    size_t got = 0;
    const Result r = ReadBlockAt(uint64_t{first - 1} * kFoundItemRecordSize, got);
    if (r != kSuccess) return r;
    cacheFirst_ = first;
    cacheCount_ = static_cast<uint32_t>(got / kFoundItemRecordSize);
    if (recordIndex - first >= cacheCount_) return kSuccess;  // past the end of the main file
  }
  out = RecordFromBytes(readBlock_.data() + size_t{recordIndex - cacheFirst_} * kFoundItemRecordSize);
  found = true;
  return kSuccess;
}

Result ScanLog::ListUnderKey(FolderKey key, std::vector<FoundItemRecord>& out) {
  WritePending();
  const std::vector<uint32_t>* indices = ListFor(key);
  if (indices == nullptr) return kSuccess;
  size_t appended = 0;
  FoundItemRecord record;
  for (const uint32_t index : *indices) {
    bool found = false;
    const Result r = ReadRecord(index, record, found);
    if (r != kSuccess) return r;
    if (!found || IsDamagedPhoto(record.Name(), record.isFolder, record.isIntact)) continue;
    out.push_back(record);
    ++appended;
  }
  if (appended > 1) SortListing(out);
  return kSuccess;
}

Result ScanLog::CountUnderKey(FolderKey key, uint32_t& count) {
  count = 0;
  WritePending();
  std::deque<FolderKey> queue{key};
  // Each folder is walked once, so a damaged relation that lists a folder
  // inside itself or inside its own subtree can neither loop nor count twice.
  std::unordered_set<FolderKey> walked;
  FoundItemRecord record;
  while (!queue.empty()) {
    const FolderKey k = queue.front();
    queue.pop_front();
    FolderKey actual = 0;
    const std::vector<uint32_t>* indices = ListFor(k, &actual);
    if (indices == nullptr || !walked.insert(actual).second) continue;
    for (const uint32_t index : *indices) {
      bool found = false;
      const Result r = ReadRecord(index, record, found);
      if (r != kSuccess) return r;
      if (!found) continue;
      if (record.isFolder != 0) {
        queue.push_back(MakeFolderKey(static_cast<uint32_t>(record.firstUnit), FolderKeyHigh(k) + 1));
      } else {
        ++count;
      }
    }
  }
  return kSuccess;
}

Result ScanLog::FolderChain(const FoundItemRecord& record, std::vector<FoundItemRecord>& out) {
  WritePending();
  auto current = static_cast<uint32_t>(record.recordIndex);
  // A chain that comes back to a folder already on it is damage: the
  // ancestors found so far stand and the walk ends.
  std::unordered_set<uint32_t> onChain{current};
  const uint64_t stepLimit = folderInfo_.size() + uint64_t{RecordIndexOfLast()} + 1;
  for (uint64_t step = 0; step < stepLimit; ++step) {
    const FolderKey* key = KeyListing(relation_, current);
    if (key == nullptr || *key == relation_.begin()->first) return kSuccess;
    const uint32_t number = FolderKeyLow(*key);
    FoundItemRecord parent = EmptyRecord();
    const auto entry = std::find_if(folderInfo_.begin(), folderInfo_.end(),
                                    [number](const DirInfoEntry& e) { return e.folderNumber == number; });
    if (entry != folderInfo_.end()) {
      if (entry->recordIndex == current) return kSuccess;
      std::memcpy(parent.name, entry->name, sizeof(parent.name));
      parent.name[sizeof(parent.name) - 1] = '\0';
      parent.recordIndex = static_cast<int32_t>(entry->recordIndex);
    } else {
      const Result r = FindFolderRecord(number, parent);
      if (r != kSuccess) return r;
      if (static_cast<uint32_t>(parent.recordIndex) == current) return kSuccess;
    }
    current = static_cast<uint32_t>(parent.recordIndex);
    if (!onChain.insert(current).second) return kErrorInvalidParameter;
    out.push_back(parent);
  }
  return kErrorInvalidParameter;
}

Result ScanLog::FindFolderRecord(uint32_t folderNumber, FoundItemRecord& out) {
  WritePending();
  cacheCount_ = 0;  // the block buffer is reused below
  for (uint64_t offset = 0;; offset += kScanLogBufferBytes) {
    size_t got = 0;
    const Result r = ReadBlockAt(offset, got);
    if (r != kSuccess) return r;
    const ByteReader block(readBlock_.data(), got);
    for (size_t pos = 0; block.Has(pos, kFoundItemRecordSize); pos += kFoundItemRecordSize) {
      if (block.u32le(pos + offsetof(FoundItemRecord, firstUnit)) == folderNumber &&
          block.i32le(pos + offsetof(FoundItemRecord, isFolder)) != 0) {
        out = RecordFromBytes(readBlock_.data() + pos);
        return kSuccess;
      }
    }
    if (got < kScanLogBufferBytes) return kErrorInvalidParameter;
  }
}

}  // namespace kestrova
