#include "engines/fat/CProfessionalFatRecovery.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <set>

#include "app/WorkingFolder.h"
#include "core/RecoverDestination.h"
#include "engines/FileSystemProbes.h"
#include "engines/RecoveredFile.h"
#include "engines/fat/FatFileCopy.h"
#include "engines/fat/FatGeometry.h"
#include "engines/fat/FatPreviewExtract.h"
#include "engines/fat/FatProbes.h"
#include "engines/fat/SectorReads.h"
#include "platform/BlockDevices.h"
#include "platform/FileHandle.h"
#include "scanlog/ScanLog.h"

namespace kestrova {

namespace {

constexpr uint32_t kBootAreaRead = 4096;
// Folder trees of FAT volumes stay far below this depth.
constexpr int32_t kMaxRecoverDepth = 4096;

}  // namespace

CProfessionalFatRecovery::CProfessionalFatRecovery() {
  probeVolume_.source = &source_;
  FinishOpen(0, 0, 0, 512);
}

CProfessionalFatRecovery::~CProfessionalFatRecovery() = default;

// The sector size decides the size of every one-sector buffer.
Result CProfessionalFatRecovery::FinishOpen(uint64_t start, uint64_t sectors, uint16_t letter,
                                            int32_t sectorSize) {
  partitionStart_ = start;
  partitionSectors_ = sectors;
  driveLetter_ = letter;
  sectorSize_ = sectorSize;
  head_.assign(static_cast<size_t>(sectorSize), 0);
  probeVolume_.geometry.sectorSize = sectorSize;
  probes_ = std::make_unique<fat::FatProbes>(probeVolume_);
  return kSuccess;
}

Result CProfessionalFatRecovery::OpenImageSource(const std::string& imagePath, uint16_t sourceId) {
  if (open_) return kSuccess;
  if (const Result r = source_.OpenImage(imagePath); r != kSuccess) return r;
  open_ = true;
  return FinishOpen(0, static_cast<uint64_t>(source_.TotalSectors()), sourceId, 512);
}

// The sector count becomes the size of the whole disk when the drive tells
// its geometry: a lost volume need not end where a partition entry says.
Result CProfessionalFatRecovery::OpenDiskPartition(int32_t disk, uint64_t startSector, uint64_t sectorCount,
                                                   uint16_t driveLetter) {
  if (open_) return kSuccess;
  const Result opened = source_.OpenDisk(disk);
  if (!source_.IsOpen()) return opened;
  uint32_t sectorSize = 512;
  uint64_t sectors = sectorCount;
  platform::FileHandle probe;
  const std::string path = platform::DiskPath(disk);
  if (probe.OpenReadOnly(path) == kSuccess) {
    sectorSize = platform::LogicalSectorSize(probe);
    platform::DiskGeometry g;
    if (platform::QueryGeometry(probe, std::filesystem::path(path).filename().string(), g) == kSuccess &&
        g.cylinders > 0)
      sectors = static_cast<uint64_t>(g.cylinders) * g.tracksPerCylinder * g.sectorsPerTrack;
  }
  open_ = true;
  return FinishOpen(startSector, sectors, driveLetter, static_cast<int32_t>(sectorSize));
}

Result CProfessionalFatRecovery::OpenSource(SectorSource source, uint64_t partitionStart,
                                            uint64_t partitionSectors, uint16_t driveLetter,
                                            int32_t sectorSize) {
  if (open_) return kSuccess;
  if (sectorSize < 512 || sectorSize % 512 != 0) return kErrorInvalidParameter;
  source_ = std::move(source);
  open_ = true;
  return FinishOpen(partitionStart, partitionSectors, driveLetter, sectorSize);
}

Result CProfessionalFatRecovery::SetCallbacks(ScanProgressCallback scan, CopyProgressCallback copy,
                                              void* user, int32_t weightPercent) {
  scanCallback_ = scan;
  copyCallback_ = copy;
  user_ = user;
  weight_ = weightPercent;
  return kSuccess;
}

Result CProfessionalFatRecovery::Scan(std::string_view /*savedLogName*/) { return kSuccess; }

Result CProfessionalFatRecovery::OpenLog(const std::string& name) {
  log_ = std::make_unique<ScanLog>();
  log_->SetSearchCallback(searchCallback_, searchUser_);
  return scanLogFolder_.empty() ? log_->Open(name) : log_->OpenIn(scanLogFolder_, name);
}

Result CProfessionalFatRecovery::BeginFormattedLog(std::string_view savedLogName) {
  state_.Clear();
  candidatesTriedOnWaiting_ = 0;
  log_.reset();
  if (!savedLogName.empty()) return OpenLog(std::string(savedLogName));
  return OpenLog(ScanLog::MakeName("Pro_Fat_", static_cast<int64_t>(partitionStart_)));
}

Result CProfessionalFatRecovery::AddBootSectorGeometry() {
  std::vector<uint8_t> boot(std::max<size_t>(kBootAreaRead, static_cast<size_t>(sectorSize_)));
  const auto count = static_cast<int32_t>(boot.size() / static_cast<size_t>(sectorSize_));
  int32_t got = 0;
  const Result r = fat::ReadSectorsClamped(source_, boot.data(), static_cast<int64_t>(partitionStart_), count,
                                           sectorSize_, got);
  if (got == 0) return r != kSuccess ? r : kErrorReadFault;
  const std::span<const uint8_t> sector(boot.data(), 512);
  fat::FatGeometry g;
  if (!IsFatBootSector(sector) || !fat::ParseFatGeometry(sector, g)) return kSuccess;
  // The boot sector counts in its own sectors; the sweep counts in the medium's.
  if (g.sectorSize % sectorSize_ != 0) return kSuccess;
  const auto scale = static_cast<uint64_t>(g.sectorSize / sectorSize_);
  const uint64_t dataStart = g.dataStart * scale;
  const uint64_t sectorsPerCluster = g.sectorsPerCluster * scale;
  if (dataStart > UINT32_MAX || sectorsPerCluster > UINT32_MAX) return kSuccess;
  fat::CandidateEntry c;
  c.geometry = {static_cast<uint32_t>(sectorsPerCluster), static_cast<uint32_t>(dataStart), partitionStart_};
  c.highWords = g.IsFat32();
  const bool present = std::any_of(state_.candidates.begin(), state_.candidates.end(),
                                   [&](const fat::CandidateEntry& e) { return e.geometry == c.geometry; });
  if (!present) state_.AddCandidate(c);
  state_.rootCluster = g.IsFat32() ? g.rootCluster : 0;
  return kSuccess;
}

Result CProfessionalFatRecovery::SaveState(std::vector<uint8_t>& out) {
  out.clear();
  state_.Save(out);
  return log_ != nullptr ? log_->Flush() : kSuccess;
}

Result CProfessionalFatRecovery::RestoreState(std::span<const uint8_t> blob) {
  if (!state_.Restore(blob)) return kErrorInvalidParameter;
  candidatesTriedOnWaiting_ = 0;
  return kSuccess;
}

Result CProfessionalFatRecovery::ListChildren(const FoundItemRecord* folder, int32_t depth,
                                              std::vector<FoundItemRecord>& out) {
  if (folder == nullptr && depth != 0) return kErrorInvalidParameter;
  if (log_ == nullptr) return kSuccess;
  if (const Result r = log_->Flush(); r != kSuccess) return r;
  const FolderKey key = folder == nullptr ? 0
                                          : MakeFolderKey(static_cast<uint32_t>(folder->firstUnit),
                                                          static_cast<uint32_t>(depth));
  return log_->ListUnderKey(key, out);
}

Result CProfessionalFatRecovery::CountFiles(const FoundItemRecord* folder, int32_t depth, uint32_t& count) {
  count = 0;
  if (folder == nullptr && depth != 0) return kErrorInvalidParameter;
  if (log_ == nullptr) return kSuccess;
  if (const Result r = log_->Flush(); r != kSuccess) return r;
  const FolderKey key = folder == nullptr ? 0
                                          : MakeFolderKey(static_cast<uint32_t>(folder->firstUnit),
                                                          static_cast<uint32_t>(depth));
  return log_->CountUnderKey(key, count);
}

uint64_t CProfessionalFatRecovery::GetFoundCount() { return log_ != nullptr ? log_->RecordCount() : 0; }

Result CProfessionalFatRecovery::GetFolderPath(const FoundItemRecord* record, std::string& out) {
  out.clear();
  if (record == nullptr) return kErrorInvalidParameter;
  if (log_ == nullptr) return kSuccess;
  if (const Result r = log_->Flush(); r != kSuccess) return r;
  std::vector<FoundItemRecord> chain;
  const Result r = log_->FolderChain(*record, chain);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    out.append(it->Name());
    out.push_back('/');
  }
  return r;
}

int32_t CProfessionalFatRecovery::NextFreeExtent(uint64_t& /*startSector*/, uint64_t& /*lengthSectors*/) {
  return 0;
}

Result CProfessionalFatRecovery::SetSearchCallback(SearchProgressCallback callback, void* user) {
  searchCallback_ = callback;
  searchUser_ = user;
  if (log_ != nullptr) log_->SetSearchCallback(callback, user);
  return kSuccess;
}

int32_t CProfessionalFatRecovery::Search(std::string_view pattern, std::vector<FoundItemRecord>& out) {
  if (log_ == nullptr) return 0;
  log_->Flush();
  return log_->SearchLog(pattern, out);
}

Result CProfessionalFatRecovery::BuildAllocationMap() { return kSuccess; }

// A record carries its own geometry; its clusters are read one after the
// other, since no FAT says otherwise.
bool CProfessionalFatRecovery::VolumeForRecord(const FoundItemRecord& record, fat::FatVolume& volume) {
  if (record.clusterBytes <= 0 || record.clusterBytes % sectorSize_ != 0) return false;
  const auto total = static_cast<uint64_t>(std::max<int64_t>(source_.TotalSectors(), 0));
  if (record.partitionStartSector > total || record.dataStartSector > UINT32_MAX) return false;
  fat::FatGeometryCandidate c;
  c.sectorsPerCluster = static_cast<uint32_t>(record.clusterBytes / sectorSize_);
  c.dataStart = static_cast<uint32_t>(record.dataStartSector);
  c.partitionStart = record.partitionStartSector;
  volume.source = &source_;
  volume.geometry = GeometryOf(c);
  return true;
}

Result CProfessionalFatRecovery::Recover(const FoundItemRecord* record, const std::string& destination,
                                         int32_t /*rootSeparators*/) {
  if (record == nullptr) return kErrorInvalidParameter;
  if (record->isFolder != 0) return RecoverFolder(*record, destination);
  fat::FatVolume volume;
  if (!VolumeForRecord(*record, volume)) return kErrorInvalidParameter;
  const std::string parent = std::filesystem::path(destination).parent_path().string();
  // A failure here shows up as the failed creation of the file itself.
  if (!parent.empty()) EnsureFolder(parent);
  return fat::CopyFileRecord(volume, *record, destination, {copyCallback_, user_, weight_});
}

// A folder's key depth is its place in the listing tree (its ancestors in
// the scan log plus one), whatever shape the destination path has.
Result CProfessionalFatRecovery::RecoverFolder(const FoundItemRecord& folder,
                                               const std::string& destination) {
  if (const Result r = EnsureFolder(destination); r != kSuccess) return r;
  std::vector<FoundItemRecord> ancestors;
  if (log_ != nullptr && log_->Flush() == kSuccess) log_->FolderChain(folder, ancestors);
  struct Item {
    FoundItemRecord record;
    std::string destination;
    int32_t depth;
  };
  const fat::CopyProgress progress{copyCallback_, user_, weight_};
  std::deque<Item> queue{{folder, destination, static_cast<int32_t>(ancestors.size()) + 1}};
  std::set<FolderKey> done;
  while (!queue.empty()) {
    Item item = std::move(queue.front());
    queue.pop_front();
    const FolderKey key =
        MakeFolderKey(static_cast<uint32_t>(item.record.firstUnit), static_cast<uint32_t>(item.depth));
    if (item.depth > kMaxRecoverDepth || !done.insert(key).second) continue;
    std::vector<FoundItemRecord> children;
    if (ListChildren(&item.record, item.depth, children) != kSuccess) continue;
    for (const FoundItemRecord& child : children) {
      const std::string target = JoinSafe(item.destination, child.Name());
      if (child.isFolder != 0) {
        if (EnsureFolder(target) == kSuccess) queue.push_back({child, target, item.depth + 1});
        continue;
      }
      fat::FatVolume volume;
      if (!VolumeForRecord(child, volume)) continue;
      const Result r = fat::CopyFileRecord(volume, child, target, progress);
      if (r < 0) return r;
    }
  }
  return kSuccess;
}

Result CProfessionalFatRecovery::ExtractForPreview(const FoundItemRecord* record, std::string& tempPath,
                                                   uint8_t* buffer, uint32_t& inOutBytes,
                                                   PreviewProgressCallback callback, void* user) {
  if (record == nullptr) return kErrorInvalidParameter;
  fat::FatVolume volume;
  if (!VolumeForRecord(*record, volume)) return kErrorInvalidParameter;
  return fat::ExtractRecordForPreview(volume, *record, WorkingFolder(), tempPath, buffer, inOutBytes,
                                      {callback, user});
}

}  // namespace kestrova
