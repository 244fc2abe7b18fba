/*
 * Answers tree, count, path and search questions from a ScanLog, and walks a folder subtree to
 * copy it. Each query first checks its arguments and returns success with nothing when no log is
 * open. Otherwise it flushes the log and asks it under a folder key built by KeyOf. OpenLog
 * replaces the log and passes it the stored search callback, so SetSearchCallback may come before
 * or after a scan. CopyFolderTree calls ListChildren for each folder and takes depth and file
 * copies from the caller's FolderTreeCopy rules.
 */
#include "engines/ScanLogEngine.h"

#include <deque>
#include <set>

#include "core/RecoverDestination.h"
#include "engines/RecoveredFile.h"

namespace kestrova {

namespace {
// Deeper than any real tree; a damaged medium's folders that list each
// other end here.
constexpr int32_t kMaxFolderTreeDepth = 4096;
}  // namespace

ScanLogEngine::~ScanLogEngine() = default;

Result ScanLogEngine::SetCallbacks(ScanProgressCallback scan, CopyProgressCallback copy, void* user,
                                   int32_t weightPercent) {
  scanCallback_ = scan;
  copyCallback_ = copy;
  user_ = user;
  weight_ = weightPercent;
  return kSuccess;
}

FolderKey ScanLogEngine::KeyOf(const FoundItemRecord* folder, int32_t depth) const {
  if (folder == nullptr) return RootKey();
  // The key is built from the folder's first unit and the depth given, both cast to unsigned.
  return MakeFolderKey(static_cast<uint32_t>(folder->firstUnit), static_cast<uint32_t>(depth));
}

Result ScanLogEngine::OpenLog(const std::string& name) {
  log_ = std::make_unique<ScanLog>();
  log_->SetSearchCallback(searchCallback_, searchUser_);
  return scanLogFolder_.empty() ? log_->Open(name) : log_->OpenIn(scanLogFolder_, name);
}

Result ScanLogEngine::ListChildren(const FoundItemRecord* folder, int32_t depth,
                                   std::vector<FoundItemRecord>& out) {
  if (folder == nullptr && depth != 0) return kErrorInvalidParameter;
  if (log_ == nullptr) return kSuccess;
  // A failed flush ends the question with that code before the log is asked.
  if (const Result r = log_->Flush(); r != kSuccess) return r;
  return log_->ListUnderKey(KeyOf(folder, depth), out);
}

Result ScanLogEngine::CountFiles(const FoundItemRecord* folder, int32_t depth, uint32_t& count) {
  count = 0;
  if (folder == nullptr && depth != 0) return kErrorInvalidParameter;
  if (log_ == nullptr) return kSuccess;
  if (const Result r = log_->Flush(); r != kSuccess) return r;
  return log_->CountUnderKey(KeyOf(folder, depth), count);
}

uint64_t ScanLogEngine::GetFoundCount() { return log_ != nullptr ? log_->RecordCount() : 0; }

Result ScanLogEngine::GetFolderPath(const FoundItemRecord* record, std::string& out) {
  out.clear();
  if (record == nullptr) return kErrorInvalidParameter;
  if (log_ == nullptr) return kSuccess;
  if (const Result r = log_->Flush(); r != kSuccess) return r;
  std::vector<FoundItemRecord> chain;
  const Result r = log_->FolderChain(*record, chain);
  // The chain is appended from its last element to its first, each name followed by '/'; a chain
  // {"docs", "home"} gives "home/docs/". Whatever FolderChain filled in is kept even when it
  // fails, and its result is returned.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    out.append(it->Name());
    out.push_back('/');
  }
  return r;
}

Result ScanLogEngine::SetSearchCallback(SearchProgressCallback callback, void* user) {
  searchCallback_ = callback;
  searchUser_ = user;
  if (log_ != nullptr) log_->SetSearchCallback(callback, user);
  return kSuccess;
}

int32_t ScanLogEngine::Search(std::string_view pattern, std::vector<FoundItemRecord>& out) {
  if (log_ == nullptr) return 0;
  // The flush result is not looked at; the search runs on the log as it stands.
  log_->Flush();
  return log_->SearchLog(pattern, out);
}

Result ScanLogEngine::CopyFolderTree(const FoundItemRecord& folder, const std::string& destination,
                                     int32_t startDepth, const FolderTreeCopy& rules) {
  if (const Result r = EnsureFolder(destination); r != kSuccess) return r;
  struct Item {
    FoundItemRecord record;
    std::string destination;
    int32_t queuedDepth;
  };
  // The start folder's own children go straight into destination. Each subfolder is queued with
  // its created target folder and a depth one greater than its parent's.
  std::deque<Item> queue{{folder, destination, startDepth}};
  std::set<FolderKey> done;
  std::vector<FoundItemRecord> children;
  while (!queue.empty()) {
    const Item item = std::move(queue.front());
    queue.pop_front();
    const int32_t depth = rules.depthOf(item.record, item.destination, item.queuedDepth);
    // A folder whose key was already entered, or one queued more than 4096 levels below the start,
    // is skipped, so folders that list each other cannot loop forever.
    if (item.queuedDepth > kMaxFolderTreeDepth || !done.insert(KeyOf(&item.record, depth)).second) continue;
    children.clear();
    // A folder that cannot be listed is passed over without ending the walk.
    if (ListChildren(&item.record, depth, children) != kSuccess) continue;
    for (const FoundItemRecord& child : children) {
      const std::string target = JoinSafe(item.destination, child.Name());
      if (child.isFolder != 0) {
        // A subfolder whose target folder cannot be made is skipped together with its whole
        // subtree.
        if (EnsureFolder(target) == kSuccess) queue.push_back({child, target, item.queuedDepth + 1});
        continue;
      }
      const Result r = rules.copyFile(child, target);
      // Only codes that stopsWalk accepts end the walk; other file copy failures go on to the next
      // child.
      if (rules.stopsWalk(r)) return r;
    }
  }
  return kSuccess;
}

}  // namespace kestrova
