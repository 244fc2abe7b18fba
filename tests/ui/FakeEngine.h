#pragma once
// A scriptable engine for the desktop tests: it reports the progress steps it
// is given, hands out the records it holds, writes recovered files with
// chosen contents or failures, and can hold at a gate until the test opens it
// (reporting all the while, as a long scan does).
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/Text.h"
#include "engines/IFileRecoveryParse.h"
#include "engines/RecoveredFile.h"
#include "platform/FileHandle.h"

namespace kestrova::test {

// Closed until Open(); the engine waits at it, and the test can wait until
// the engine has arrived.
class Gate {
 public:
  void Open() {
    std::lock_guard guard(lock_);
    open_ = true;
    changed_.notify_all();
  }
  bool IsOpen() {
    std::lock_guard guard(lock_);
    return open_;
  }
  void Arrive() {
    std::lock_guard guard(lock_);
    arrived_ = true;
    changed_.notify_all();
  }
  // Blocks until opened.
  void Pass() {
    Arrive();
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return open_; });
  }
  bool WaitArrived(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, timeout, [this] { return arrived_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool open_ = false;
  bool arrived_ = false;
};

struct ScanStep {
  int32_t progress = 0;
  int32_t remainingSeconds = -1;
  uint64_t doneSectors = 0;
  uint64_t totalSectors = 0;
  uint64_t filesFound = 0;
};

inline FoundItemRecord NamedRecord(const std::string& name, uint16_t sourceId, int32_t index) {
  FoundItemRecord r = EmptyRecord();
  CopyToField(r.name, sizeof r.name, name);
  r.driveLetter = sourceId;
  r.recordIndex = index;
  return r;
}

class FakeEngine : public IFileRecoveryParse {
 public:
  // Scan: the steps in order. With holdAfterStep set, after that step the
  // engine keeps reporting it (one more file found each time, every 5 ms)
  // until `gate` opens.
  std::vector<ScanStep> scanSteps;
  int holdAfterStep = -1;
  Gate gate;
  int scans = 0;
  // Search: appends `records` after reporting 50 and 100 percent.
  std::vector<FoundItemRecord> records;
  std::string lastPattern;
  // Recover: writes contents[name] (default: the name) after reporting 50
  // percent; failures[name] is reported as that file's code instead; a name
  // in `throwing` throws. holdName waits at `gate` after its 50 percent.
  std::map<std::string, std::string> contents;
  std::map<std::string, Result> failures;
  std::vector<std::string> throwing;
  std::string holdName;
  std::vector<std::string> recovered;  // the names handed to Recover, in order

  Result OpenImageSource(const std::string&, uint16_t) override { return kSuccess; }
  Result OpenDiskPartition(int32_t, uint64_t, uint64_t, uint16_t) override { return kSuccess; }
  Result SetCallbacks(ScanProgressCallback scan, CopyProgressCallback copy, void* user, int32_t) override {
    scan_ = scan;
    copy_ = copy;
    user_ = user;
    return kSuccess;
  }
  Result Scan(std::string_view) override {
    ++scans;
    for (size_t i = 0; i < scanSteps.size(); ++i) {
      if (const Result r = Report(scanSteps[i]); r != kSuccess) return r;
      if (static_cast<int>(i) == holdAfterStep) {
        gate.Arrive();
        for (ScanStep step = scanSteps[i]; !gate.IsOpen();) {
          ++step.filesFound;
          if (const Result r = Report(step); r != kSuccess) return r;
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      }
    }
    return kSuccess;
  }
  Result ListChildren(const FoundItemRecord*, int32_t, std::vector<FoundItemRecord>&) override {
    return kSuccess;
  }
  Result CountFiles(const FoundItemRecord*, int32_t, uint32_t& count) override {
    count = 0;
    return kSuccess;
  }
  uint64_t GetFoundCount() override { return records.size(); }
  Result GetFolderPath(const FoundItemRecord*, std::string& out) override {
    out.clear();
    return kSuccess;
  }
  Result Recover(const FoundItemRecord* record, const std::string& destination, int32_t) override {
    const std::string name(record->Name());
    recovered.push_back(name);
    for (const std::string& t : throwing)
      if (t == name) throw std::runtime_error("fake engine failure");
    if (const Result r = Copy(50, kSuccess, destination); r != kSuccess) return r;
    if (name == holdName) gate.Pass();
    if (const auto it = failures.find(name); it != failures.end()) {
      Copy(100, it->second, destination);
      return it->second;
    }
    return WriteFile(name, destination);
  }
  int32_t NextFreeExtent(uint64_t&, uint64_t&) override { return 0; }
  Result SetSearchCallback(SearchProgressCallback callback, void* user) override {
    search_ = callback;
    searchUser_ = user;
    return kSuccess;
  }
  int32_t Search(std::string_view pattern, std::vector<FoundItemRecord>& out) override {
    lastPattern = pattern;
    for (const int32_t percent : {50, 100})
      if (search_ != nullptr && search_(searchUser_, percent, 0) != 0) return 1;
    out.insert(out.end(), records.begin(), records.end());
    return 1;
  }
  Result BuildAllocationMap() override { return kErrorNotSupported; }
  Result ExtractForPreview(const FoundItemRecord*, std::string&, uint8_t*, uint32_t& bytes,
                           PreviewProgressCallback, void*) override {
    bytes = 0;
    return kErrorNotSupported;
  }

 private:
  Result Report(const ScanStep& s) {
    return scan_ != nullptr ? scan_(user_, s.progress, 100, s.remainingSeconds, s.doneSectors, s.totalSectors,
                                    s.filesFound)
                            : kSuccess;
  }
  Result Copy(int32_t percent, Result code, const std::string& path) {
    return copy_ != nullptr ? copy_(user_, percent, 100, code, path.c_str()) : kSuccess;
  }
  Result WriteFile(const std::string& name, const std::string& destination) {
    const size_t slash = destination.rfind('/');
    if (const Result r = EnsureFolder(destination.substr(0, slash)); r != kSuccess) return r;
    platform::FileHandle file;
    std::string path;
    if (const Result r = CreateUniqueFile(destination, file, path); r != kSuccess) return r;
    const auto it = contents.find(name);
    const std::string text = it != contents.end() ? it->second : name;
    const Result r = WriteAll(file, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    Copy(100, r, path);
    return r;
  }

  ScanProgressCallback scan_ = nullptr;
  CopyProgressCallback copy_ = nullptr;
  SearchProgressCallback search_ = nullptr;
  void* user_ = nullptr;
  void* searchUser_ = nullptr;
};

}  // namespace kestrova::test
