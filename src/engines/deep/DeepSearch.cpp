// The merged search of the deep scan. A file that a file system still
// describes is usually also found by carving at its first sector; the
// carved copy is dropped so the user sees each file once, with its name.
#include <string>
#include <unordered_map>

#include "core/Text.h"
#include "engines/deep/CProfessionalRecovery.h"
#include "scanlog/ScanLog.h"

namespace kestrova {

namespace {

bool IsNtfsKind(int32_t kind) {
  return kind == static_cast<int32_t>(EngineKind::FastNtfs) ||
         kind == static_cast<int32_t>(EngineKind::ProfessionalNtfs);
}

bool IsFatKind(int32_t kind) {
  return kind == static_cast<int32_t>(EngineKind::FastFat) ||
         kind == static_cast<int32_t>(EngineKind::ProfessionalFat);
}

}  // namespace

// The absolute sector where a file-system record's content starts. The
// record's own partition start wins: the formatted engines find volumes
// that start elsewhere than the scanned partition.
bool CProfessionalRecovery::FileSystemSector(const FoundItemRecord& record, uint64_t& sector) {
  const uint64_t base = record.partitionStartSector != 0 ? record.partitionStartSector : partitionStart_;
  if (sectorSize_ <= 0 || record.clusterBytes <= 0) return false;
  const uint64_t sectorsPerCluster = static_cast<uint64_t>(record.clusterBytes) / sectorSize_;
  if (IsNtfsKind(record.engineKind)) {
    runs_.clear();
    if (ntfs_.ReadRunsAtSector(record.entrySector, runs_) != kSuccess || runs_.empty()) return false;
    sector = base + static_cast<uint64_t>(runs_.front().delta) * sectorsPerCluster;
    return true;
  }
  if (IsFatKind(record.engineKind)) {
    const auto cluster = static_cast<uint32_t>(record.firstUnit);
    sector = cluster == 0 ? base + record.dataStartSector - 32
                          : base + record.dataStartSector + sectorsPerCluster * (cluster - 2ull);
    return true;
  }
  return false;
}

int32_t CProfessionalRecovery::Search(std::string_view pattern, std::vector<FoundItemRecord>& out) {
  std::vector<FoundItemRecord> found;
  if (quick_ != nullptr) quick_->Search(pattern, found);
  fat_.Search(pattern, found);
  ntfs_.Search(pattern, found);

  std::unordered_map<uint64_t, std::string> extensionAt;
  for (const FoundItemRecord& record : found) {
    uint64_t sector = 0;
    if (FileSystemSector(record, sector)) extensionAt[sector] = ToLowerAscii(ExtensionOf(record.Name()));
  }

  std::vector<FoundItemRecord> carved;
  carve_.Search(pattern, carved);
  for (const FoundItemRecord& record : carved) {
    const uint64_t sector = record.entrySector;  // a copy: the record is packed
    const auto it = extensionAt.find(sector);
    if (it != extensionAt.end()) {
      const std::string extension = ToLowerAscii(ExtensionOf(record.Name()));
      // A camera's thumbnail file is a JPEG under another extension.
      if (extension == it->second || (extension == "jpg" && it->second == "thm")) continue;
    }
    found.push_back(record);
  }
  out.insert(out.end(), found.begin(), found.end());
  SortListing(out);
  return 0;
}

}  // namespace kestrova
