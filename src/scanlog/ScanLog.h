#pragma once
// An engine's scan log: the main file of 346-byte records, the "_Relation"
// text that lists each folder's records by folder key, and the "_DirInfo"
// file that names folders by number. Engines append while they scan and
// query the log afterwards; a resumed deep scan attaches to saved logs.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Callbacks.h"
#include "core/FoundItemRecord.h"
#include "core/ResultCode.h"
#include "platform/FileHandle.h"

namespace kestrova {

inline constexpr size_t kScanLogBufferBytes = 69200;  // 200 records
inline constexpr size_t kDirInfoEntrySize = 268;

struct DirInfoEntry {
  uint32_t folderNumber = 0;
  uint32_t recordIndex = 0;
  char name[260] = {};
};

class ScanLog {
 public:
  ScanLog();
  ~ScanLog();
  ScanLog(const ScanLog&) = delete;
  ScanLog& operator=(const ScanLog&) = delete;

  // "<prefix><start>_<year><month><day><hour><minute %2d>" for the local time now.
  static std::string MakeName(std::string_view prefix, int64_t partitionStart);
  static std::string MakeName(std::string_view prefix, int64_t partitionStart, int year, int month, int day,
                              int hour, int minute);

  // Creates or attaches the log `name` in the resume index's current folder.
  Result Open(const std::string& name);
  // The same in an explicit scan folder (ends with '/').
  Result OpenIn(const std::string& folder, const std::string& name);

  // 346 bytes in the record buffer for the caller to fill completely. Its
  // recordIndex must be RecordIndexOfLast() after the call.
  FoundItemRecord* AllocateRecord();
  void Register(FolderKey key, uint32_t recordIndex, uint32_t folderNumber, const char* name);
  Result Flush();
  Result ListUnderKey(FolderKey key, std::vector<FoundItemRecord>& out);
  Result CountUnderKey(FolderKey key, uint32_t& count);
  Result FolderChain(const FoundItemRecord& record, std::vector<FoundItemRecord>& out);
  Result FindFolderRecord(uint32_t folderNumber, FoundItemRecord& out);
  int32_t SearchLog(std::string_view pattern, std::vector<FoundItemRecord>& out);
  void SetSearchCallback(SearchProgressCallback callback, void* user);
  void Close();

  // Records allocated since this log was opened or attached.
  uint32_t RecordCount() const { return recordCount_; }
  // The recordIndex of the last allocated record: the whole records the main
  // file held when attached, plus those allocated since.
  uint32_t RecordIndexOfLast() const { return baseRecords_ + recordCount_; }
  bool IsOpen() const { return main_.IsOpen(); }
  const std::string& MainPath() const { return mainPath_; }
  const std::map<FolderKey, std::vector<uint32_t>>& Relation() const { return relation_; }
  const std::vector<DirInfoEntry>& FolderInfo() const { return folderInfo_; }

 private:
  Result WritePending();
  // Copies record `recordIndex` out of the main file. `found` is false for an
  // index that addresses no whole record (0, or past the end of the file).
  Result ReadRecord(uint32_t recordIndex, FoundItemRecord& out, bool& found);
  Result ReadBlockAt(uint64_t offset, size_t& got);
  const std::vector<uint32_t>* ListFor(FolderKey key, FolderKey* actualKey = nullptr) const;
  Result OpenMain();
  Result LoadRelation();
  void LoadFolderInfo();
  Result WriteRelation();
  Result WriteFolderInfo();
  void NoteDeferredError(Result r);

  int32_t pendingBytes_ = 0;
  uint32_t recordCount_ = 0;
  uint32_t baseRecords_ = 0;
  // A write of buffered records that failed while allocating: returned by
  // the next Flush so that lost records are never reported as saved.
  Result deferredError_ = kSuccess;
  std::unique_ptr<uint8_t[]> buffer_;
  // Stands in for the record buffer when it could not be allocated, so that
  // callers always get writable storage; its contents are never saved.
  FoundItemRecord scratch_{};
  // One block of the main file kept for record reads: folder lists name
  // neighbouring records, so most reads hit the block already loaded.
  std::vector<uint8_t> readBlock_;
  uint32_t cacheFirst_ = 0;
  uint32_t cacheCount_ = 0;
  platform::FileHandle main_;
  platform::FileHandle relationFile_;
  platform::FileHandle dirInfoFile_;
  uint64_t relationFileBytes_ = 0;
  uint64_t dirInfoFileBytes_ = 0;
  bool relationDirty_ = false;
  bool dirInfoDirty_ = false;
  SearchProgressCallback searchCallback_ = nullptr;
  void* searchUser_ = nullptr;
  std::string mainPath_;
  std::string relationPath_;
  std::string dirInfoPath_;
  std::map<FolderKey, std::vector<uint32_t>> relation_;
  std::vector<DirInfoEntry> folderInfo_;
};

// The listing order: files before folders, then names compared without
// regard to ASCII case.
void SortListing(std::vector<FoundItemRecord>& records);

}  // namespace kestrova
