/*
 * Opens a source without reading its boot sector, then serves the formatted sweep and the recovery
 * of what it found. Each open that takes effect, and the constructor, ends in FinishOpen, which
 * sets the sector size that sizes head_ and rebuilds the probes. BeginFormattedLog clears the
 * sweep state and picks the log; AddBootSectorGeometry or RestoreState then seeds the candidates.
 * Recovery and preview build a throwaway volume from each record's own cluster size and data
 * start.
 */
#include "engines/fat/CProfessionalFatRecovery.h"

#include <algorithm>
#include <filesystem>

#include "app/WorkingFolder.h"
#include "core/RecoverDestination.h"
#include "engines/FileSystemProbes.h"
#include "engines/RecoveredFile.h"
#include "engines/fat/FatFileCopy.h"
#include "engines/fat/FatGeometry.h"
#include "engines/fat/FatPreviewExtract.h"
#include "engines/fat/FatProbes.h"
#include "engines/fat/SectorReads.h"
#include "scanlog/ScanLog.h"
#include "sources/DiskFacts.h"

namespace kestrova {

namespace {

constexpr uint32_t kBootAreaRead = 4096;

}  // namespace

CProfessionalFatRecovery::CProfessionalFatRecovery() {
  probeVolume_.source = &source_;
  // Running FinishOpen here gives head_ and probes_ a 512-byte sector before any open.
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
  FileHandle probe;
  if (OpenDiskDevice(disk, probe) == kSuccess) {
    sectorSize = DeviceSectorSize(probe);
    // Only a positive count replaces the caller's; 0 keeps sectorCount.
    if (const uint64_t spanned = GeometrySectors(disk, probe); spanned > 0) sectors = spanned;
  }
  open_ = true;
  return FinishOpen(startSector, sectors, driveLetter, static_cast<int32_t>(sectorSize));
}

Result CProfessionalFatRecovery::OpenSource(SectorSource source, uint64_t partitionStart,
                                            uint64_t partitionSectors, uint16_t driveLetter,
                                            int32_t sectorSize) {
  if (open_) return kSuccess;
  // Only whole multiples of 512 pass: 512 and 4096 do, 256 and 520 are refused.
  if (sectorSize < 512 || sectorSize % 512 != 0) return kErrorInvalidParameter;
  source_ = std::move(source);
  open_ = true;
  return FinishOpen(partitionStart, partitionSectors, driveLetter, sectorSize);
}

Result CProfessionalFatRecovery::Scan(std::string_view /*savedLogName*/) { return kSuccess; }

Result CProfessionalFatRecovery::BeginFormattedLog(std::string_view savedLogName) {
  state_.Clear();
  // Resetting the count makes every candidate be tried again on the waiting files of the new
  // sweep.
  candidatesTriedOnWaiting_ = 0;
  log_.reset();
  if (!savedLogName.empty()) return OpenLog(std::string(savedLogName));
  return OpenLog(ScanLog::MakeName("Pro_Fat_", static_cast<int64_t>(partitionStart_)));
}

Result CProfessionalFatRecovery::AddBootSectorGeometry() {
  std::vector<uint8_t> boot(std::max<size_t>(kBootAreaRead, static_cast<size_t>(sectorSize_)));
  // At least 4096 bytes: with 512-byte sectors that is 8 sectors, with 8192-byte sectors 1.
  const auto count = static_cast<int32_t>(boot.size() / static_cast<size_t>(sectorSize_));
  int32_t got = 0;
  const Result r = fat::ReadSectorsClamped(source_, boot.data(), static_cast<int64_t>(partitionStart_), count,
                                           sectorSize_, got);
  // A partial read still goes on; nothing read returns the read's error, or kErrorReadFault when
  // it reported success.
  if (got == 0) return r != kSuccess ? r : kErrorReadFault;
  const std::span<const uint8_t> sector(boot.data(), 512);
  fat::FatGeometry g;
  // A sector that is no FAT boot sector adds no candidate and is not an error.
  if (!IsFatBootSector(sector) || !fat::ParseFatGeometry(sector, g)) return kSuccess;
  // The boot sector counts in its own sectors; the sweep counts in the medium's.
  if (g.sectorSize % sectorSize_ != 0) return kSuccess;
  const auto scale = static_cast<uint64_t>(g.sectorSize / sectorSize_);
  // Example: a 4096-byte boot sector on a 512-byte medium gives scale 8, so data at 100 becomes
  // 800 and 1 sector per cluster becomes 8. A 512-byte boot sector on a 4096-byte medium fails the
  // test above.
  const uint64_t dataStart = g.dataStart * scale;
  const uint64_t sectorsPerCluster = g.sectorsPerCluster * scale;
  // The candidate keeps 32-bit sector counts, so larger values add nothing.
  if (dataStart > UINT32_MAX || sectorsPerCluster > UINT32_MAX) return kSuccess;
  fat::CandidateEntry c;
  c.geometry = {static_cast<uint32_t>(sectorsPerCluster), static_cast<uint32_t>(dataStart), partitionStart_};
  c.highWords = g.IsFat32();
  const bool present = std::any_of(state_.candidates.begin(), state_.candidates.end(),
                                   [&](const fat::CandidateEntry& e) { return e.geometry == c.geometry; });
  // A geometry already among the candidates is not added twice, but the root cluster below is
  // still set.
  if (!present) state_.AddCandidate(c);
  // FAT32 names its root cluster; the other widths set 0.
  state_.rootCluster = g.IsFat32() ? g.rootCluster : 0;
  return kSuccess;
}

Result CProfessionalFatRecovery::SaveState(std::vector<uint8_t>& out) {
  out.clear();
  state_.Save(out);
  // With no log open there is nothing to flush and the save returns kSuccess.
  return log_ != nullptr ? log_->Flush() : kSuccess;
}

Result CProfessionalFatRecovery::RestoreState(std::span<const uint8_t> blob) {
  if (!state_.Restore(blob)) return kErrorInvalidParameter;
  // A restored state has not yet been tried on the waiting files here, so every candidate is tried
  // again.
  candidatesTriedOnWaiting_ = 0;
  return kSuccess;
}

int32_t CProfessionalFatRecovery::NextFreeExtent(uint64_t& /*startSector*/, uint64_t& /*lengthSectors*/) {
  return 0;
}

Result CProfessionalFatRecovery::BuildAllocationMap() { return kSuccess; }

// A record carries its own geometry; its clusters are read one after the
// other, since no FAT says otherwise.
bool CProfessionalFatRecovery::VolumeForRecord(const FoundItemRecord& record, fat::FatVolume& volume) {
  // Example: 4096-byte clusters on 512-byte sectors give 8 sectors per cluster; 0, negative or
  // 1000-byte sizes refuse the record.
  if (record.clusterBytes <= 0 || record.clusterBytes % sectorSize_ != 0) return false;
  // A negative total counts as 0, so a record then fits only with partition start 0.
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
  // A record whose sizes do not fit the source is refused before any folder is made.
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
  std::vector<FoundItemRecord> ancestors;
  // The flush lets FolderChain see folders written earlier in this sweep; a failed flush leaves no
  // ancestors, so the depth is 1.
  if (log_ != nullptr && log_->Flush() == kSuccess) log_->FolderChain(folder, ancestors);
  const fat::CopyProgress progress{copyCallback_, user_, weight_};
  const FolderTreeCopy rules{
      [](const FoundItemRecord&, const std::string&, int32_t queuedDepth) { return queuedDepth; },
      [this, &progress](const FoundItemRecord& file, const std::string& target) {
        fat::FatVolume volume;
        // A file whose record gives no volume is skipped with kSuccess rather than a failure.
        if (!VolumeForRecord(file, volume)) return kSuccess;
        return fat::CopyFileRecord(volume, file, target, progress);
      },
      [](Result r) { return r < 0; },
  };
  return CopyFolderTree(folder, destination, static_cast<int32_t>(ancestors.size()) + 1, rules);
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
