/*
 * Opens a FAT volume from an image, a disk or any sector source by reading its first 4096 bytes,
 * parsing the geometry and loading the FAT, then scans, recovers and previews through that volume.
 * Each open that gets its source ends in OpenBootArea; once open, every further open returns
 * kSuccess and changes nothing. A volume whose geometry fails still counts as open: Scan then
 * leaves an empty log, while recovery, preview and the allocation map refuse with
 * kErrorInvalidHandle. NextFreeExtent gives extents only after BuildAllocationMap has run.
 */
#include "engines/fat/CFastFatRecovery.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "app/WorkingFolder.h"
#include "core/RecoverDestination.h"
#include "engines/RecoveredFile.h"
#include "engines/fat/FatFileCopy.h"
#include "engines/fat/FatFolderWalk.h"
#include "engines/fat/FatPreviewExtract.h"
#include "engines/fat/FatProbes.h"
#include "engines/fat/QuickScanProgress.h"
#include "scanlog/ScanLog.h"
#include "sources/DiskFacts.h"

namespace kestrova {

namespace {
constexpr uint32_t kBootAreaRead = 4096;
}  // namespace

CFastFatRecovery::CFastFatRecovery() = default;
CFastFatRecovery::~CFastFatRecovery() = default;

Result CFastFatRecovery::OpenBootArea(uint32_t mediumSectorSize) {
  const uint64_t start = volume_.geometry.partitionStart;
  int32_t got = 0;
  // Start and sector count are in the medium's sectors here; a short read fails the open rather
  // than parse a partial boot area.
  const Result r = source_.ReadSectors(bootArea_.data(), static_cast<int64_t>(start),
                                       static_cast<int32_t>(kBootAreaRead / mediumSectorSize),
                                       static_cast<int32_t>(mediumSectorSize), &got);
  if (r != kSuccess) return r;
  if (static_cast<uint32_t>(got) * mediumSectorSize < kBootAreaRead) return kErrorReadFault;
  volume_.source = &source_;
  geometryValid_ = fat::ParseFatGeometry(bootArea_, volume_.geometry);
  // The volume's place came in the medium's sectors; the geometry counts in
  // the file system's, which may be larger (a 4096-byte-sector volume in an
  // image read in 512-byte sectors).
  const auto fsSector = static_cast<uint32_t>(volume_.geometry.sectorSize);
  if (geometryValid_ && fsSector > mediumSectorSize) {
    const uint64_t ratio = fsSector / mediumSectorSize;
    // Example: 4096-byte volume sectors in a 512-byte medium give ratio 8, so start 2048 becomes
    // 256; a start of 2050 cannot be expressed and the geometry is dropped.
    geometryValid_ = fsSector % mediumSectorSize == 0 && start % ratio == 0;
    volume_.geometry.partitionStart = start / ratio;
    volume_.geometry.partitionSectors /= ratio;
  }
  // The FAT is loaded only for a valid geometry; open_ is set either way.
  if (geometryValid_) volume_.fat.Load(&source_, volume_.geometry);
  open_ = true;
  return kSuccess;
}

Result CFastFatRecovery::OpenImageSource(const std::string& imagePath, uint16_t sourceId) {
  if (open_) return kSuccess;
  if (const Result r = source_.OpenImage(imagePath); r != kSuccess) return r;
  volume_.geometry.partitionStart = 0;
  volume_.geometry.partitionSectors = static_cast<uint64_t>(source_.TotalSectors());
  volume_.geometry.driveLetter = sourceId;
  const Result r = OpenBootArea(512);
  // Closing on failure leaves open_ false, so a later open may try again.
  if (r != kSuccess) source_.Close();
  return r;
}

Result CFastFatRecovery::OpenDiskPartition(int32_t disk, uint64_t startSector, uint64_t sectorCount,
                                           uint16_t driveLetter) {
  if (open_) return kSuccess;
  const Result opened = source_.OpenDisk(disk);
  // A non-success result with the disk open still goes on to read the boot area.
  if (!source_.IsOpen()) return opened;
  uint32_t sectorSize = 512;
  {
    FileHandle probe;
    // The device's own sector size replaces 512 only when the probe handle opens; the block ends
    // the probe's lifetime before the boot area is read.
    if (OpenDiskDevice(disk, probe) == kSuccess) sectorSize = DeviceSectorSize(probe);
  }
  volume_.geometry.partitionStart = startSector;
  volume_.geometry.partitionSectors = sectorCount;
  volume_.geometry.driveLetter = driveLetter;
  const Result r = OpenBootArea(sectorSize);
  if (r != kSuccess) source_.Close();
  return r;
}

Result CFastFatRecovery::OpenSource(SectorSource source, uint64_t partitionStart, uint64_t partitionSectors,
                                    uint16_t driveLetter, uint32_t sectorSize) {
  if (open_) return kSuccess;
  // The boot read must be whole sectors: 512, 1024, 2048 and 4096 pass, while 520 or 8192 is
  // refused.
  if (sectorSize == 0 || kBootAreaRead % sectorSize != 0) return kErrorInvalidParameter;
  source_ = std::move(source);
  volume_.geometry.partitionStart = partitionStart;
  volume_.geometry.partitionSectors = partitionSectors;
  volume_.geometry.driveLetter = driveLetter;
  const Result r = OpenBootArea(sectorSize);
  if (r != kSuccess) source_.Close();
  return r;
}

Result CFastFatRecovery::Scan(std::string_view savedLogName) {
  log_.reset();
  // A saved log is attached and returned without a walk, even when no volume is open.
  if (!savedLogName.empty()) return OpenLog(std::string(savedLogName));
  if (!open_) return kErrorInvalidHandle;
  const auto start = static_cast<int64_t>(volume_.geometry.partitionStart);
  // The log name comes from the start in the file system's sectors, as rescaled at open.
  if (const Result r = OpenLog(ScanLog::MakeName("Fast_", start)); r != kSuccess) return r;
  // The log exists (empty) even when the boot sector cannot describe a volume.
  if (!geometryValid_) return kErrorInvalidParameter;
  fat::QuickScanProgress progress(scanCallback_, user_, weight_);
  fat::FatFolderWalk walk(volume_, *log_, progress);
  return walk.Run();
}

Result CFastFatRecovery::Recover(const FoundItemRecord* record, const std::string& destination,
                                 int32_t /*rootSeparators*/) {
  if (record == nullptr) return kErrorInvalidParameter;
  if (!open_ || !geometryValid_) return kErrorInvalidHandle;
  if (record->isFolder != 0) return RecoverFolder(*record, destination);
  // Only the parent folder is made here; the file itself is created by the copy.
  const std::string parent = std::filesystem::path(destination).parent_path().string();
  // A failure here shows up as the failed creation of the file itself.
  if (!parent.empty()) EnsureFolder(parent);
  return fat::CopyFileRecord(volume_, *record, destination, {copyCallback_, user_, weight_});
}

// A folder's key depth is found the way the scan found it when it
// registered the folder's children (by its ".." entries), not from the shape
// of the destination path, which the caller is free to choose.
Result CFastFatRecovery::RecoverFolder(const FoundItemRecord& folder, const std::string& destination) {
  fat::FatProbes probes(volume_);
  const fat::CopyProgress progress{copyCallback_, user_, weight_};
  const FolderTreeCopy rules{
      [&probes](const FoundItemRecord& queued, const std::string&, int32_t) {
        return static_cast<int32_t>(probes.FolderDepth(static_cast<uint32_t>(queued.firstUnit)));
      },
      [this, &progress](const FoundItemRecord& file, const std::string& target) {
        return fat::CopyFileRecord(volume_, file, target, progress);
      },
      [](Result r) { return r < 0; },
  };
  // The top folder starts at depth 0 here.
  return CopyFolderTree(folder, destination, 0, rules);
}

int32_t CFastFatRecovery::NextFreeExtent(uint64_t& startSector, uint64_t& lengthSectors) {
  // The 1 tells the caller that start and length were filled, even when length is 0 at the end of
  // the free space.
  if (!bitmap_.IsBuilt()) return 0;
  bitmap_.NextFreeExtent(volume_.geometry, startSector, lengthSectors);
  return 1;
}

Result CFastFatRecovery::ExtractForPreview(const FoundItemRecord* record, std::string& tempPath,
                                           uint8_t* buffer, uint32_t& inOutBytes,
                                           PreviewProgressCallback callback, void* user) {
  if (record == nullptr) return kErrorInvalidParameter;
  if (!open_ || !geometryValid_) return kErrorInvalidHandle;
  return fat::ExtractRecordForPreview(volume_, *record, WorkingFolder(), tempPath, buffer, inOutBytes,
                                      {callback, user});
}

Result CFastFatRecovery::BuildAllocationMap() {
  if (!open_ || !geometryValid_) return kErrorInvalidHandle;
  // A second build reads the whole FAT again and replaces the previous map.
  bitmap_.Build(volume_.fat, volume_.geometry);
  return kSuccess;
}

}  // namespace kestrova
