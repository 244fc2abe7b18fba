#pragma once
// Copies one listed NTFS file out of the medium, for recovery or preview:
// its resident value, or its data runs read sector by sector into a sink.
// Both NTFS engines copy through it; they differ only in where a record's
// data runs come from (the live volume's records, or a record whose
// attribute list the formatted sweep cannot follow).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Callbacks.h"
#include "core/FoundItemRecord.h"
#include "core/ResultCode.h"
#include "engines/ScanLogEngine.h"
#include "engines/ntfs/NtfsDataSink.h"
#include "engines/ntfs/NtfsRecordReader.h"
#include "engines/ntfs/NtfsRunList.h"

namespace kestrova {

class NtfsFileCopy {
 public:
  // The runs of a record's $DATA: 0, or a code that says why there are none.
  using DataRuns = std::function<Result(const FoundItemRecord& record, std::vector<NtfsRun>& runs)>;

  NtfsFileCopy(NtfsRecordReader& reader, DataRuns dataRuns)
      : reader_(reader), dataRuns_(std::move(dataRuns)) {}

  // Copies a file (not a folder) to `destination`, creating the folder it
  // goes into.
  Result RecoverFile(const FoundItemRecord& record, const std::string& destination,
                     CopyProgressCallback callback, void* user);
  // How a folder's subtree is copied: a folder's key depth is the number of
  // folders its destination lies below the output root, which has
  // `rootSeparators` separators; only the user's stop ends the walk.
  FolderTreeCopy FolderTreeRules(int32_t rootSeparators, CopyProgressCallback callback, void* user);
  // Copies a file (not a folder) to `requested`, or beside it under a
  // numbered name when that is taken; nothing that exists is overwritten.
  Result CopyToFile(const FoundItemRecord& record, const std::string& requested,
                    CopyProgressCallback callback, void* user);
  Result ExtractForPreview(const FoundItemRecord* record, std::string& tempPath, uint8_t* buffer,
                           uint32_t& inOutBytes, PreviewProgressCallback callback, void* user);

 private:
  // The resident value of a record's data: 0 with its bytes in resident_,
  // kDataNotResident when the data is not resident, or an error.
  Result ReadResident(const FoundItemRecord& record, uint32_t& size);
  // Streams the first `size` bytes of a non-resident file into `sink`.
  Result CopyRuns(const FoundItemRecord& record, uint64_t size, NtfsDataSink& sink);

  NtfsRecordReader& reader_;
  DataRuns dataRuns_;
  std::vector<uint8_t> resident_;
  std::vector<uint8_t> chunk_;
};

}  // namespace kestrova
