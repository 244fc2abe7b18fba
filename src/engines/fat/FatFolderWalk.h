#pragma once
// The quick scan's walk over every folder that can be reached from the root,
// deleted folders included. Every deleted file, and every file inside a
// deleted folder, becomes a record of the scan log; afterwards the folders
// that lead to them are written too, so the log holds a browsable tree.
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/FoundItemRecord.h"
#include "core/ResultCode.h"
#include "engines/fat/FatProbes.h"
#include "engines/fat/FatVolume.h"
#include "engines/fat/LongNameAssembler.h"
#include "engines/fat/QuickScanProgress.h"

namespace kestrova {
class ScanLog;
}

namespace kestrova::fat {

class FatFolderWalk {
 public:
  FatFolderWalk(FatVolume& volume, ScanLog& log, QuickScanProgress& progress);

  // Walks from the root, then writes the folder records. Returns 0 or the
  // stop code of a progress answer.
  Result Run();

  // The number of folders whose blocks could not be read.
  uint32_t UnreadableFolders() const { return unreadable_; }

 private:
  // A folder met in a directory entry, with the cluster of the folder that holds it.
  struct FolderNode {
    FoundItemRecord record;
    uint32_t parent = 0;
  };
  // State of the folder being scanned.
  struct FolderState {
    uint32_t current = 0;  // P: the folder's own cluster, as its "." entry says
    bool deleted = false;  // D: deleted itself or inside a deleted folder
    LongNameAssembler longName;
  };
  enum class EntryOutcome { Next, EndOfFolder };

  void ScanFolder(uint32_t cluster);
  bool StartsLikeFolder(const ByteReader& block) const;
  EntryOutcome ScanEntry(const ByteReader& block, uint64_t offset, uint64_t entrySector, FolderState& state);
  void AddFolder(const ByteReader& block, uint64_t offset, const std::string& name, FolderState& state);
  void AddFile(const ByteReader& block, uint64_t offset, uint64_t entrySector, const std::string& name,
               const FolderState& state);
  void MarkFoundFolders(uint32_t cluster);
  void WriteFolderRecords();
  uint32_t DepthOf(uint32_t cluster);
  FoundItemRecord BaseRecord(const ByteReader& block, uint64_t offset, const std::string& name) const;

  FatVolume& volume_;
  ScanLog& log_;
  QuickScanProgress& progress_;
  FatProbes probes_;
  std::vector<uint8_t> block_;

  std::unordered_map<uint32_t, FolderNode> folders_;
  std::deque<uint32_t> queue_;
  std::unordered_set<uint32_t> visited_;
  std::vector<uint32_t> found_;
  std::unordered_set<uint32_t> foundSet_;
  std::unordered_map<uint32_t, uint32_t> depths_;
  uint32_t unreadable_ = 0;
};

}  // namespace kestrova::fat
