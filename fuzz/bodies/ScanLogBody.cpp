// Fuzzed scan-log files attached as a saved log: the "_Relation" and
// "_DirInfo" loaders, then the listing, counting, folder-chain and search
// queries over every folder key the relation names.
//
// Input: two little-endian 16-bit lengths (relation text, folder names),
// those two files' bytes, and the rest as the main file of records.
#include <cstring>

#include "FuzzBodies.h"
#include "FuzzSupport.h"
#include "scanlog/ScanLog.h"

using namespace kestrova;

namespace {

constexpr size_t kMaxInputBytes = size_t{1} << 20;
constexpr size_t kMaxKeys = 64;
constexpr size_t kMaxChains = 16;

int32_t KeepSearching(void*, int32_t, int32_t) { return 0; }

void Query(ScanLog& log) {
  std::vector<FolderKey> keys;
  for (const auto& entry : log.Relation()) {
    if (keys.size() == kMaxKeys) break;
    keys.push_back(entry.first);
  }
  keys.push_back(MakeFolderKey(0, 0));
  keys.push_back(MakeFolderKey(0xFFFFFFFF, 0xFFFFFFFF));
  size_t chains = 0;
  for (const FolderKey key : keys) {
    std::vector<FoundItemRecord> listed;
    (void)log.ListUnderKey(key, listed);
    uint32_t count = 0;
    (void)log.CountUnderKey(key, count);
    for (const FoundItemRecord& r : listed) {
      if (chains++ == kMaxChains) break;
      std::vector<FoundItemRecord> chain;
      (void)log.FolderChain(r, chain);
    }
  }
  for (size_t i = 0; i < log.FolderInfo().size() && i < kMaxKeys; ++i) {
    FoundItemRecord folder;
    (void)log.FindFolderRecord(log.FolderInfo()[i].folderNumber, folder);
  }
  log.SetSearchCallback(&KeepSearching, nullptr);
  for (const char* pattern : {"*", "*.jpg", "a?c*"}) {
    std::vector<FoundItemRecord> found;
    (void)log.SearchLog(pattern, found);
  }
}

}  // namespace

int fuzz::ScanLogBody(const uint8_t* data, size_t size) {
  if (size < 4 || size > kMaxInputBytes) return 0;
  const size_t relationBytes = std::min<size_t>(data[0] | data[1] << 8, size - 4);
  const size_t dirInfoBytes = std::min<size_t>(data[2] | data[3] << 8, size - 4 - relationBytes);
  const uint8_t* relation = data + 4;
  const uint8_t* dirInfo = relation + relationBytes;
  const uint8_t* main = dirInfo + dirInfoBytes;
  const size_t mainBytes = size - 4 - relationBytes - dirInfoBytes;

  const std::string folder = fuzz::FreshFolder("scan");
  if (!fuzz::WriteFile(folder + "Fast_1", main, mainBytes) ||
      !fuzz::WriteFile(folder + "Fast_1_Relation", relation, relationBytes) ||
      !fuzz::WriteFile(folder + "Fast_1_DirInfo", dirInfo, dirInfoBytes))
    std::abort();

  ScanLog log;
  if (log.OpenIn(folder, "Fast_1") != kSuccess) return 0;
  Query(log);
  log.Close();
  return 0;
}
