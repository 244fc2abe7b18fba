#pragma once
// What the engines that keep their findings in a scan log share: the
// callbacks, the log itself, the questions answered from it (children, counts,
// folder paths, search) and the breadth-first walk that copies a folder with
// its subtree. An engine adds how it opens and scans a medium and how it
// copies one file.
//
// Before a scan (or after a scan that could not open its log) there is
// nothing to answer from: every question then succeeds with nothing found.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engines/IFileRecoveryParse.h"
#include "scanlog/ScanLog.h"

namespace kestrova {

// How an engine's folder tree is copied: the key depth of a queued folder,
// and the copy of one file with the codes that end the whole walk.
struct FolderTreeCopy {
  // `queuedDepth` is the folder's depth counted from the start folder's
  // (which has the walk's start depth); `destination` is where it goes.
  std::function<int32_t(const FoundItemRecord& folder, const std::string& destination, int32_t queuedDepth)>
      depthOf;
  std::function<Result(const FoundItemRecord& file, const std::string& destination)> copyFile;
  std::function<bool(Result)> stopsWalk;
};

class ScanLogEngine : public IFileRecoveryParse {
 public:
  ~ScanLogEngine() override;

  Result SetCallbacks(ScanProgressCallback scan, CopyProgressCallback copy, void* user,
                      int32_t weightPercent) override;
  Result ListChildren(const FoundItemRecord* folder, int32_t depth,
                      std::vector<FoundItemRecord>& out) override;
  Result CountFiles(const FoundItemRecord* folder, int32_t depth, uint32_t& count) override;
  uint64_t GetFoundCount() override;
  Result GetFolderPath(const FoundItemRecord* record, std::string& out) override;
  Result SetSearchCallback(SearchProgressCallback callback, void* user) override;
  int32_t Search(std::string_view pattern, std::vector<FoundItemRecord>& out) override;

  // Scan logs go to `folder` instead of the resume index's current scan
  // folder (tests, benchmarks, and callers that keep their own folders).
  void SetScanLogFolder(std::string folder) { scanLogFolder_ = std::move(folder); }
  // The scan log of the last scan, or null.
  ScanLog* Log() { return log_.get(); }

 protected:
  // The key of a folder's children; the root's is RootKey().
  virtual FolderKey RootKey() const { return 0; }
  FolderKey KeyOf(const FoundItemRecord* folder, int32_t depth) const;
  // Replaces the log by a new or saved one named `name`.
  Result OpenLog(const std::string& name);
  // Copies `folder` into `destination` and everything below it, breadth
  // first. A folder is entered once per key; a folder that cannot be listed
  // or created is passed over.
  Result CopyFolderTree(const FoundItemRecord& folder, const std::string& destination, int32_t startDepth,
                        const FolderTreeCopy& rules);

  std::unique_ptr<ScanLog> log_;
  std::string scanLogFolder_;
  ScanProgressCallback scanCallback_ = nullptr;
  CopyProgressCallback copyCallback_ = nullptr;
  void* user_ = nullptr;
  int32_t weight_ = WeightOf(ScanPhase::kWholeScan);
  SearchProgressCallback searchCallback_ = nullptr;
  void* searchUser_ = nullptr;
};

}  // namespace kestrova
