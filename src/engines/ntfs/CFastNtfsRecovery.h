#pragma once
// The quick ("deleted files") engine for a live NTFS volume: reads every
// record of the $MFT through the $MFT's own runs, lists the records of deleted
// files with the folders above them, and copies them out afterwards.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engines/ScanLogEngine.h"
#include "engines/filetype/CarveContext.h"
#include "engines/ntfs/NtfsAllocationMap.h"
#include "engines/ntfs/NtfsFileCopy.h"
#include "engines/ntfs/NtfsRecordReader.h"
#include "engines/ntfs/NtfsRunList.h"
#include "engines/ntfs/NtfsVolumeGeometry.h"
#include "scanlog/ScanLog.h"
#include "sources/SectorSource.h"

namespace kestrova {

class CFastNtfsRecovery final : public ScanLogEngine {
 public:
  CFastNtfsRecovery();
  ~CFastNtfsRecovery() override;
  CFastNtfsRecovery(const CFastNtfsRecovery&) = delete;
  CFastNtfsRecovery& operator=(const CFastNtfsRecovery&) = delete;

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

  // Opens any sector source (tests and in-memory media): reads the boot
  // sector at `partitionStart` and the $MFT runs as the opens do.
  Result OpenSource(SectorSource source, uint64_t partitionStart, uint64_t partitionSectors,
                    uint16_t driveLetter);

  const NtfsVolumeGeometry& geometry() const { return geometry_; }
  const std::vector<NtfsRun>& mftRuns() const { return mftRuns_; }
  const std::vector<uint32_t>& AncestorFolderList() const { return ancestorFolders_; }

 private:
  enum class Pass { Files, Folders };

  Result OpenWithBootSector(std::span<const uint8_t> boot, uint64_t partitionStart, uint64_t partitionSectors,
                            uint16_t driveLetter);
  void ReadMftRuns();

  // Scanning (FastNtfsScan.cpp).
  Result ScanFiles(int32_t& remaining);
  void ScanFolders();
  Result ReportScanProgress(uint64_t done, uint64_t total, int32_t remaining);
  void ListRecord(uint32_t number, std::span<uint8_t> record, Pass pass);
  void WriteLostFolder(uint32_t number);
  void StoreRecord(const FoundItemRecord& record, uint32_t parent, uint32_t depth, bool named);

  // Folder chains (FastNtfsAncestors.cpp).
  uint32_t AncestorWalk(uint32_t parent);
  std::optional<uint32_t> ParentOfFolder(uint32_t folder);
  void NoteAncestor(uint32_t folder);

  // Content checks (FastNtfsContent.cpp).
  int32_t CheckContent(const FoundItemRecord& record, std::span<const uint8_t> recordBytes);

  uint16_t driveLetter_ = 0;
  NtfsVolumeGeometry geometry_;
  FixupLayout fixups_;
  SectorSource source_;
  std::vector<NtfsRun> mftRuns_;
  NtfsRecordReader reader_;
  NtfsFileCopy copy_;
  std::vector<uint8_t> batch_;
  std::vector<uint8_t> folderRecord_;
  std::vector<uint8_t> walkRecord_;
  std::vector<uint8_t> resident_;
  std::vector<uint8_t> sectorBuffer_;
  // Content checks run in their own carve context, apart from any sweep.
  CarveContext checkContext_;

  std::vector<uint32_t> ancestorFolders_;
  std::unordered_set<uint32_t> ancestorSet_;
  // Folders counted from each folder up to the root: every file below a
  // folder walks the same chain, so each folder record is read once a scan.
  std::unordered_map<uint32_t, uint32_t> depthOf_;
  std::vector<uint32_t> walkPath_;
  std::unordered_set<uint32_t> walkVisited_;

  NtfsAllocationMap allocationMap_;
};

}  // namespace kestrova
