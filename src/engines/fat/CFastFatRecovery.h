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

#include "engines/IFileRecoveryParse.h"
#include "engines/fat/AllocationBitmap.h"
#include "engines/fat/FatVolume.h"
#include "sources/SectorSource.h"

namespace kestrova {

class ScanLog;

class CFastFatRecovery final : public IFileRecoveryParse {
 public:
  CFastFatRecovery();
  ~CFastFatRecovery() override;
  CFastFatRecovery(const CFastFatRecovery&) = delete;
  CFastFatRecovery& operator=(const CFastFatRecovery&) = delete;

  Result OpenImageSource(const std::string& imagePath, uint16_t sourceId) override;
  Result OpenDiskPartition(int32_t disk, uint64_t startSector, uint64_t sectorCount,
                           uint16_t driveLetter) override;
  Result SetCallbacks(ScanProgressCallback scan, CopyProgressCallback copy, void* user,
                      int32_t weightPercent) override;
  Result Scan(std::string_view savedLogName = {}) override;
  Result ListChildren(const FoundItemRecord* folder, int32_t depth,
                      std::vector<FoundItemRecord>& out) override;
  Result CountFiles(const FoundItemRecord* folder, int32_t depth, uint32_t& count) override;
  uint64_t GetFoundCount() override;
  Result GetFolderPath(const FoundItemRecord* record, std::string& out) override;
  Result Recover(const FoundItemRecord* record, const std::string& destination,
                 int32_t rootSeparators) override;
  int32_t NextFreeExtent(uint64_t& startSector, uint64_t& lengthSectors) override;
  Result SetSearchCallback(SearchProgressCallback callback, void* user) override;
  int32_t Search(std::string_view pattern, std::vector<FoundItemRecord>& out) override;
  Result BuildAllocationMap() override;
  Result ExtractForPreview(const FoundItemRecord* record, std::string& tempPath, uint8_t* buffer,
                           uint32_t& inOutBytes, PreviewProgressCallback callback, void* user) override;

  // Opens any sector source (tests and in-memory media) as the opens do,
  // with the given sector size.
  Result OpenSource(SectorSource source, uint64_t partitionStart, uint64_t partitionSectors,
                    uint16_t driveLetter, uint32_t sectorSize = 512);
  // Scan logs go to `folder` instead of the resume index's current scan
  // folder (tests, and callers that keep their own scan folders).
  void SetScanLogFolder(std::string folder) { scanLogFolder_ = std::move(folder); }
  // The geometry read at open; valid only when IsFatVolume().
  const fat::FatGeometry& Geometry() const { return volume_.geometry; }
  bool IsFatVolume() const { return geometryValid_; }
  // The scan log of the last Scan, or null.
  ScanLog* Log() { return log_.get(); }

 private:
  Result OpenBootArea(uint32_t mediumSectorSize);
  Result OpenLog(const std::string& name);
  FolderKey KeyOf(const FoundItemRecord* folder, int32_t depth) const;
  Result RecoverFolder(const FoundItemRecord& folder, const std::string& destination);

  SectorSource source_;
  fat::FatVolume volume_;
  bool open_ = false;
  bool geometryValid_ = false;
  std::array<uint8_t, 4096> bootArea_{};
  ScanProgressCallback scanCallback_ = nullptr;
  CopyProgressCallback copyCallback_ = nullptr;
  void* user_ = nullptr;
  int32_t weight_ = 100;
  SearchProgressCallback searchCallback_ = nullptr;
  void* searchUser_ = nullptr;
  std::unique_ptr<ScanLog> log_;
  fat::AllocationBitmap bitmap_;
  std::string scanLogFolder_;
};

}  // namespace kestrova
