#pragma once
// The quick ("deleted files") engine for a live NTFS volume: reads every
// record of the $MFT through the $MFT's own runs, lists the records of deleted
// files with the folders above them, and copies them out afterwards.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engines/IFileRecoveryParse.h"
#include "engines/ntfs/NtfsAllocationMap.h"
#include "engines/ntfs/NtfsDataSink.h"
#include "engines/ntfs/NtfsRecordReader.h"
#include "engines/ntfs/NtfsRunList.h"
#include "engines/ntfs/NtfsVolumeGeometry.h"
#include "platform/FileHandle.h"
#include "scanlog/ScanLog.h"
#include "sources/SectorSource.h"

namespace kestrova {

class CFastNtfsRecovery final : public IFileRecoveryParse {
 public:
  CFastNtfsRecovery();
  ~CFastNtfsRecovery() override;
  CFastNtfsRecovery(const CFastNtfsRecovery&) = delete;
  CFastNtfsRecovery& operator=(const CFastNtfsRecovery&) = delete;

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

  // Opens any sector source (tests and in-memory media): reads the boot
  // sector at `partitionStart` and the $MFT runs as the opens do.
  Result OpenSource(SectorSource source, uint64_t partitionStart, uint64_t partitionSectors,
                    uint16_t driveLetter);
  // Scan logs go to `folder` instead of the resume index's current scan
  // folder (tests, benchmarks, and callers that keep their own folders).
  void SetScanLogFolder(std::string folder) { scanFolder_ = std::move(folder); }

  const NtfsVolumeGeometry& geometry() const { return geometry_; }
  const std::vector<NtfsRun>& mftRuns() const { return mftRuns_; }
  const std::vector<uint32_t>& AncestorFolderList() const { return ancestorFolders_; }
  ScanLog* scanLog() { return log_.get(); }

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

  // Copies (FastNtfsCopy.cpp).
  Result CopyRecordToFile(const FoundItemRecord& record, const std::string& destination);
  // The resident value of a record's data: 0 with its bytes in resident_, or
  // -101 when the data is not resident, or 87.
  Result ReadResident(const FoundItemRecord& record, uint32_t& size);
  // Streams the first `size` bytes of a non-resident file into `sink`.
  Result CopyRuns(const FoundItemRecord& record, uint64_t size, NtfsDataSink& sink);
  Result ReportCopy(int32_t percent, Result result, const std::string& destination);

  uint16_t driveLetter_ = 0;
  NtfsVolumeGeometry geometry_;
  FixupLayout fixups_;
  SectorSource source_;
  std::vector<NtfsRun> mftRuns_;
  NtfsRecordReader reader_;
  std::vector<uint8_t> batch_;
  std::vector<uint8_t> folderRecord_;
  std::vector<uint8_t> walkRecord_;
  std::vector<uint8_t> resident_;
  std::vector<uint8_t> sectorBuffer_;
  std::vector<uint8_t> chunk_;

  std::vector<uint32_t> ancestorFolders_;
  std::unordered_set<uint32_t> ancestorSet_;
  // Folders counted from each folder up to the root: every file below a
  // folder walks the same chain, so each folder record is read once a scan.
  std::unordered_map<uint32_t, uint32_t> depthOf_;
  std::vector<uint32_t> walkPath_;
  std::unordered_set<uint32_t> walkVisited_;

  std::unique_ptr<ScanLog> log_;
  std::string scanFolder_;
  NtfsAllocationMap allocationMap_;

  ScanProgressCallback scanCallback_ = nullptr;
  CopyProgressCallback copyCallback_ = nullptr;
  void* user_ = nullptr;
  int32_t weightPercent_ = 100;
  SearchProgressCallback searchCallback_ = nullptr;
  void* searchUser_ = nullptr;

  struct QueuedFolder {
    FoundItemRecord record;
    std::string destination;
  };
  std::deque<QueuedFolder> folderQueue_;
  std::string currentFolder_;
};

}  // namespace kestrova
