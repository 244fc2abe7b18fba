#pragma once
// The carving engine: turns the files that signature identification finds
// into result records. It never sweeps a source by itself; the deep scan
// hands it every sector that no file-system structure claims, and the
// records it writes are listed, searched, previewed and recovered through
// the ordinary engine interface. Carved files have no folders: every record
// lies under the scan log's root key.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engines/IFileRecoveryParse.h"
#include "sources/SectorSource.h"

namespace kestrova {

class ScanLog;

class CFileTypeRecovery final : public IFileRecoveryParse {
 public:
  CFileTypeRecovery();
  ~CFileTypeRecovery() override;
  CFileTypeRecovery(const CFileTypeRecovery&) = delete;
  CFileTypeRecovery& operator=(const CFileTypeRecovery&) = delete;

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

  // Identifies the file that starts at `startSector` (whose sector is
  // `data`), records it and sets `sectorsToSkip`: 1 for types measured from
  // a header (so files inside them are still found), else the file's
  // sectors. 0, kErrorInvalidParameter (nothing carved there; the skip count is left alone) or
  // STOP_BY_USER. `source` is the deep scan's own source.
  Result CarveAtSector(int32_t sectorSize, const uint8_t* data, uint32_t length, uint64_t startSector,
                       uint64_t sectorsDone, uint64_t totalSectors, int32_t remainingSeconds,
                       SectorSource* source, uint64_t& sectorsToSkip, uint64_t& filesFound);

  // Open the source and attach to the saved log `logName` of a resumed scan
  // (its records stay and new ones are added). The source's open result.
  Result OpenPartitionWithLog(int32_t sectorSize, int32_t disk, const std::string& logName,
                              uint16_t driveLetter);
  Result OpenImageWithLog(int32_t sectorSize, const std::string& imagePath, const std::string& logName,
                          uint16_t sourceId);
  // The same over any sector source (tests and in-memory media).
  Result OpenSourceWithLog(int32_t sectorSize, SectorSource source, const std::string& logName,
                           uint16_t sourceId);

  // Scan logs go to `folder` instead of the resume index's current scan
  // folder (tests, and callers that keep their own scan folders).
  void SetScanLogFolder(std::string folder) { scanLogFolder_ = std::move(folder); }
  ScanLog* Log() { return log_.get(); }
  int32_t SectorSize() const { return sectorSize_; }

 private:
  void OpenLog(const std::string& name);
  void WriteRecord(const char* name, uint64_t size, uint64_t startSector);

  uint16_t driveLetter_ = 0;
  uint64_t partitionStart_ = 0;
  uint64_t partitionSectors_ = 0;
  int32_t sectorSize_ = 512;
  SectorSource source_;
  std::unique_ptr<ScanLog> log_;
  int32_t weight_ = WeightOf(ScanPhase::kWholeScan);
  ScanProgressCallback scanCallback_ = nullptr;
  CopyProgressCallback copyCallback_ = nullptr;
  SearchProgressCallback searchCallback_ = nullptr;
  void* searchUser_ = nullptr;
  void* user_ = nullptr;
  std::string scanLogFolder_;
};

}  // namespace kestrova
