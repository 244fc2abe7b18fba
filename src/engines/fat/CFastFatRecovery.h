#pragma once
// The FAT quick-scan engine: trusts the volume's boot sector and FAT, walks
// every folder it can reach (deleted folders included) and reports every
// deleted file, every file inside a deleted folder and the folders leading
// to them. Content is read along the FAT chain, or from consecutive free
// clusters where a deletion cleared the chain.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engines/ScanLogEngine.h"
#include "engines/fat/AllocationBitmap.h"
#include "engines/fat/FatVolume.h"
#include "sources/SectorSource.h"

namespace kestrova {

class ScanLog;

class CFastFatRecovery final : public ScanLogEngine {
 public:
  CFastFatRecovery();
  ~CFastFatRecovery() override;
  CFastFatRecovery(const CFastFatRecovery&) = delete;
  CFastFatRecovery& operator=(const CFastFatRecovery&) = delete;

  Result OpenImageSource(const std::string& imagePath, uint16_t sourceId) override;
  Result OpenDiskPartition(int32_t disk, uint64_t startSector, uint64_t sectorCount,
                           uint16_t driveLetter) override;
  Result Scan(std::string_view savedLogName = {}) override;
  Result Recover(const FoundItemRecord* record, const std::string& destination,
                 int32_t rootSeparators) override;
  int32_t NextFreeExtent(uint64_t& startSector, uint64_t& lengthSectors) override;
  Result BuildAllocationMap() override;
  Result ExtractForPreview(const FoundItemRecord* record, std::string& tempPath, uint8_t* buffer,
                           uint32_t& inOutBytes, PreviewProgressCallback callback, void* user) override;

  // Opens any sector source (tests and in-memory media) as the opens do,
  // with the given sector size.
  Result OpenSource(SectorSource source, uint64_t partitionStart, uint64_t partitionSectors,
                    uint16_t driveLetter, uint32_t sectorSize = 512);
  // The geometry read at open; valid only when IsFatVolume().
  const fat::FatGeometry& Geometry() const { return volume_.geometry; }
  bool IsFatVolume() const { return geometryValid_; }

 private:
  Result OpenBootArea(uint32_t mediumSectorSize);
  FolderKey RootKey() const override { return MakeFolderKey(volume_.geometry.rootCluster, 0); }
  Result RecoverFolder(const FoundItemRecord& folder, const std::string& destination);

  SectorSource source_;
  fat::FatVolume volume_;
  bool open_ = false;
  bool geometryValid_ = false;
  std::array<uint8_t, 4096> bootArea_{};
  fat::AllocationBitmap bitmap_;
};

}  // namespace kestrova
