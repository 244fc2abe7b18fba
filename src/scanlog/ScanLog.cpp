/*
 * Creates or attaches a scan log's three files, collects new records in a memory buffer, and
 * writes each batch where its record indices place it in the main file. Register updates the
 * in-memory relation and folder names. Flush writes pending records, then rewrites both side files
 * whole. OpenIn must succeed before records are allocated. A write failure during allocation is
 * kept and returned by the next Flush. Close flushes and clears all state.
 */
#include "scanlog/ScanLog.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

#include "app/ScanResumeIndex.h"
#include "core/ByteReader.h"
#include "core/Text.h"
#include "platform/Paths.h"
#include "scanlog/RelationText.h"
#include "scanlog/ScanLogIo.h"

namespace kestrova {

namespace {

constexpr size_t kTextChunk = 65536;
// 244 entries of 268 bytes are 65392 bytes per chunk.
constexpr size_t kDirInfoChunkEntries = 244;  // about 64 KiB per read or write

// An existing folder is no error.
Result CreateScanFolder(const std::string& folder) { return platform::CreatePrivateFolders(folder); }

}  // namespace

ScanLog::ScanLog() = default;

ScanLog::~ScanLog() { Close(); }

std::string ScanLog::MakeName(std::string_view prefix, int64_t partitionStart, int year, int month, int day,
                              int hour, int minute) {
  char text[96];
  std::snprintf(text, sizeof(text), "%lld_%d%d%d%d%2d", static_cast<long long>(partitionStart), year, month,
                day, hour, minute);
  return std::string(prefix) + text;
}

std::string ScanLog::MakeName(std::string_view prefix, int64_t partitionStart) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // std::tm counts years from 1900 and months from 0.
  return MakeName(prefix, partitionStart, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min);
}

Result ScanLog::Open(const std::string& name) {
  return OpenIn(ScanResumeIndex::Instance().CurrentFolder(), name);
}

Result ScanLog::OpenIn(const std::string& folder, const std::string& name) {
  // Any log already open is flushed and closed before its counters are reset.
  Close();
  recordCount_ = 0;
  baseRecords_ = 0;
  deferredError_ = kSuccess;
  std::string dir = folder;
  // An empty folder leaves the name as given, with no folder created.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  if (!dir.empty()) {
    const Result r = CreateScanFolder(dir);
    if (r != kSuccess) return r;
  }
  mainPath_ = dir + name;
  relationPath_ = mainPath_ + "_Relation";
  dirInfoPath_ = mainPath_ + "_DirInfo";

  Result r = OpenMain();
  if (r == kSuccess) r = relationFile_.OpenReadWriteCreate(relationPath_);
  if (r == kSuccess) r = LoadRelation();
  // A failure of the main or relation file undoes both opens; a missing "_DirInfo" file does not
  // fail the open.
  if (r != kSuccess) {
    main_.Close();
    relationFile_.Close();
    relation_.clear();
    return r;
  }
  Result result = kSuccess;
  // Without the buffer the log stays open and the error is returned, while AllocateRecord falls
  // back to scratch_.
  buffer_.reset(new (std::nothrow) uint8_t[kScanLogBufferBytes]);
  if (!buffer_) result = kErrorNotEnoughMemory;
  LoadFolderInfo();
  // The first flush writes back what was understood, which drops any damaged
  // text the files held.
  relationDirty_ = true;
  dirInfoDirty_ = dirInfoFile_.IsOpen();
  return result;
}

// An attached main file is continued after its last whole record: the
// record with recordIndex n always lies at (n - 1) * 346, so indices of old
// and new records never clash, and a torn record at the end is overwritten
// by the first new one.
Result ScanLog::OpenMain() {
  Result r = main_.OpenReadWriteCreate(mainPath_);
  if (r != kSuccess) return r;
  uint64_t size = 0;
  r = main_.Size(size);
  if (r != kSuccess) return r;
  // A 1000-byte file holds 2 whole records (692 bytes); baseRecords_ becomes 2 and the next
  // record, index 3, is written at byte 692 over the 308 torn bytes.
  const uint64_t whole = size / kFoundItemRecordSize;
  // recordIndex is a signed 32-bit field; a bigger file cannot be addressed.
  if (whole > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return kErrorInvalidParameter;
  baseRecords_ = static_cast<uint32_t>(whole);
  return kSuccess;
}

Result ScanLog::LoadRelation() {
  relation_.clear();
  Result r = relationFile_.Size(relationFileBytes_);
  if (r != kSuccess) return r;
  // Indices above baseRecords_ name no saved record and are dropped while parsing.
  RelationTextParser parser(relation_, baseRecords_);
  std::string chunk(kTextChunk, '\0');
  for (uint64_t offset = 0; offset < relationFileBytes_;) {
    size_t got = 0;
    r = ReadFullAt(relationFile_, chunk.data(), chunk.size(), offset, got);
    if (r != kSuccess) return r;
    // A file shorter than its reported size ends the read loop instead of spinning.
    if (got == 0) break;
    parser.Feed(std::string_view(chunk.data(), got));
    offset += got;
  }
  return kSuccess;
}

void ScanLog::LoadFolderInfo() {
  folderInfo_.clear();
  dirInfoFileBytes_ = 0;
  if (dirInfoFile_.OpenReadWriteCreate(dirInfoPath_) != kSuccess ||
      dirInfoFile_.Size(dirInfoFileBytes_) != kSuccess) {
    dirInfoFile_.Close();  // the log goes on without folder names
    return;
  }
  std::vector<uint8_t> chunk(kDirInfoChunkEntries * kDirInfoEntrySize);
  for (uint64_t offset = 0; offset < dirInfoFileBytes_;) {
    size_t got = 0;
    if (ReadFullAt(dirInfoFile_, chunk.data(), chunk.size(), offset, got) != kSuccess) break;
    const ByteReader reader(chunk.data(), got);
    // A partial entry at the end of the file is ignored.
    for (size_t pos = 0; reader.Has(pos, kDirInfoEntrySize); pos += kDirInfoEntrySize) {
      DirInfoEntry& entry = folderInfo_.emplace_back();
      entry.folderNumber = reader.u32le(pos);
      entry.recordIndex = reader.u32le(pos + 4);
      // One byte less than the field is copied, so the zeroed last byte keeps the name terminated.
      reader.CopyTo(pos + 8, entry.name, sizeof(entry.name) - 1);
    }
    if (got < chunk.size()) break;
    offset += got;
  }
}

FoundItemRecord* ScanLog::AllocateRecord() {
  if (!buffer_) {
    ++recordCount_;
    // The count still advances so indices stay in step with callers; the error is reported by the
    // next Flush.
    NoteDeferredError(main_.IsOpen() ? kErrorNotEnoughMemory : kErrorInvalidHandle);
    scratch_ = EmptyRecord();
    return &scratch_;
  }
  // The buffer holds 200 records (69200 / 346), so the 201st allocation first writes the 200
  // pending ones.
  if (static_cast<size_t>(pendingBytes_) + kFoundItemRecordSize > kScanLogBufferBytes) {
    WritePending();  // a failure is kept for the next Flush
  }
  uint8_t* slot = buffer_.get() + pendingBytes_;
  pendingBytes_ += static_cast<int32_t>(kFoundItemRecordSize);
  ++recordCount_;
  return new (slot) FoundItemRecord();
}

void ScanLog::Register(FolderKey key, uint32_t recordIndex, uint32_t folderNumber, const char* name) {
  // Indices are appended as given; a repeated registration lists the record twice.
  relation_[key].push_back(recordIndex);
  relationDirty_ = true;
  if (name == nullptr) return;
  DirInfoEntry& entry = folderInfo_.emplace_back();
  entry.folderNumber = folderNumber;
  entry.recordIndex = recordIndex;
  CopyToField(entry.name, sizeof(entry.name), std::string_view(name, strnlen(name, kRecordNameCapacity)));
  dirInfoDirty_ = true;
}

void ScanLog::NoteDeferredError(Result r) {
  // Only the first error is kept until a Flush reports it.
  if (deferredError_ == kSuccess) deferredError_ = r;
}

Result ScanLog::WritePending() {
  if (pendingBytes_ == 0) return kSuccess;
  const uint64_t pendingRecords = static_cast<uint64_t>(pendingBytes_) / kFoundItemRecordSize;
  // With baseRecords_ 2, recordCount_ 5 and 3 records pending, the last index is 7, the first is
  // 5, and the write lands at 4 * 346 = 1384.
  const uint64_t firstIndex = uint64_t{RecordIndexOfLast()} - pendingRecords + 1;
  const Result r = WriteAllAt(main_, buffer_.get(), static_cast<size_t>(pendingBytes_),
                              (firstIndex - 1) * kFoundItemRecordSize);
  pendingBytes_ = 0;
  // The cached read block may predate these records, so it is dropped.
  cacheCount_ = 0;
  if (r != kSuccess) NoteDeferredError(r);
  return r;
}

Result ScanLog::Flush() {
  if (!main_.IsOpen()) return kErrorInvalidHandle;
  Result r = WritePending();
  if (r != kSuccess) {
    // The failed write was also noted as deferred; clearing it keeps the same error from being
    // returned twice.
    deferredError_ = kSuccess;  // reported now
    return r;
  }
  r = WriteRelation();
  if (r == kSuccess) r = WriteFolderInfo();
  if (r != kSuccess) return r;
  // An error kept from an earlier allocation-time write is returned even though this flush
  // succeeded.
  r = deferredError_;
  deferredError_ = kSuccess;
  return r;
}

// The text is rewritten from the start. It only shrinks when the file held
// damaged text on attach; cutting the file there keeps stale entries from
// coming back on the next attach.
Result ScanLog::WriteRelation() {
  if (!relationDirty_) return kSuccess;
  std::string text;
  text.reserve(kTextChunk + 64);
  uint64_t offset = 0;
  auto writeOut = [&]() {
    const Result r = WriteAllAt(relationFile_, text.data(), text.size(), offset);
    offset += text.size();
    text.clear();
    return r;
  };
  for (const auto& [key, indices] : relation_) {
    AppendRelationEntry(text, key, indices);
    // Text is written in pieces of about 64 KiB rather than built whole.
    if (text.size() >= kTextChunk) {
      const Result r = writeOut();
      if (r != kSuccess) return r;
    }
  }
  Result r = writeOut();
  if (r == kSuccess && offset < relationFileBytes_) r = relationFile_.Truncate(offset);
  if (r != kSuccess) return r;
  relationFileBytes_ = offset;
  relationDirty_ = false;
  return kSuccess;
}

Result ScanLog::WriteFolderInfo() {
  // Without a "_DirInfo" file the names stay in memory for this session.
  if (!dirInfoDirty_ || !dirInfoFile_.IsOpen()) return kSuccess;
  std::vector<uint8_t> chunk;
  chunk.reserve(kDirInfoChunkEntries * kDirInfoEntrySize);
  uint64_t offset = 0;
  for (size_t i = 0; i < folderInfo_.size(); ++i) {
    const DirInfoEntry& entry = folderInfo_[i];
    const size_t pos = chunk.size();
    chunk.resize(pos + kDirInfoEntrySize);
    PutU32le(chunk.data() + pos, entry.folderNumber);
    PutU32le(chunk.data() + pos + 4, entry.recordIndex);
    std::memcpy(chunk.data() + pos + 8, entry.name, sizeof(entry.name));
    // With no entries nothing is written, and the truncation below empties the file.
    if (chunk.size() >= kDirInfoChunkEntries * kDirInfoEntrySize || i + 1 == folderInfo_.size()) {
      const Result r = WriteAllAt(dirInfoFile_, chunk.data(), chunk.size(), offset);
      if (r != kSuccess) return r;
      offset += chunk.size();
      chunk.clear();
    }
  }
  if (offset < dirInfoFileBytes_) {
    const Result r = dirInfoFile_.Truncate(offset);
    if (r != kSuccess) return r;
  }
  dirInfoFileBytes_ = offset;
  dirInfoDirty_ = false;
  return kSuccess;
}

void ScanLog::SetSearchCallback(SearchProgressCallback callback, void* user) {
  searchCallback_ = callback;
  searchUser_ = user;
}

void ScanLog::Close() {
  // The result of this final flush is not returned to the caller.
  if (main_.IsOpen()) Flush();
  buffer_.reset();
  pendingBytes_ = 0;
  readBlock_ = {};
  cacheCount_ = 0;
  main_.Close();
  relationFile_.Close();
  dirInfoFile_.Close();
  relation_.clear();
  folderInfo_.clear();
  relationDirty_ = false;
  dirInfoDirty_ = false;
}

}  // namespace kestrova
