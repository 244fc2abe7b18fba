#pragma once
// The deep scan. It writes no records of its own: it runs the quick engine of
// the source, then sweeps the partition (or only its free space, when the
// quick engine keeps an allocation map) in 64 KiB chunks and hands every
// sector to exactly one engine: NTFS FILE records to the formatted NTFS
// engine, FAT directory sectors to the formatted FAT engine, everything else
// to the carving engine. Afterwards it routes each record back to the engine
// that wrote it and merges the engines' answers for the root and searches.
//
// A sweep can take hours, so its place is saved in the resume index, and a
// checkpoint in the scan folder (see SweepCheckpoint.h) keeps what the
// engines held in memory and how long each scan log was, so that a scan that
// was killed goes on from its last checkpoint with nothing lost or doubled.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/ScanResumeIndex.h"
#include "engines/IFileRecoveryParse.h"
#include "engines/fat/CProfessionalFatRecovery.h"
#include "engines/filetype/CFileTypeRecovery.h"
#include "engines/ntfs/CProfessionalNtfsRecovery.h"
#include "sources/SectorSource.h"

namespace kestrova {

struct SweepCheckpoint;

// The five values the deep scan keeps in its resume record, in order.
struct DeepResumeValues {
  int64_t extentStart = 0;   // sectors from the partition start
  int64_t extentLength = 0;  // 0 once the sweep is complete
  int64_t extentSwept = 0;   // sectors of that extent already swept
  int64_t sectorsDone = 0;   // the progress numerator
  int64_t filesFound = 0;    // the found-count base

  std::array<int64_t, 5> ToArray() const;
  static DeepResumeValues FromArray(const std::array<int64_t, 5>& values);
};

inline constexpr uint32_t kSweepChunkBytes = 65536;

// How the deep scan gets the quick engine it runs first, for the same
// partition or image. The engine factory, which sits above the deep scan,
// supplies them; without them the sweep runs alone.
struct QuickEngineMakers {
  std::function<std::unique_ptr<IFileRecoveryParse>(int32_t disk, uint64_t startSector, uint64_t sectorCount,
                                                    uint16_t driveLetter)>
      forPartition;
  std::function<std::unique_ptr<IFileRecoveryParse>(const std::string& imagePath, uint16_t sourceId)>
      forImage;
};

class CProfessionalRecovery final : public IFileRecoveryParse {
 public:
  explicit CProfessionalRecovery(QuickEngineMakers quickMakers = {});
  ~CProfessionalRecovery() override;
  CProfessionalRecovery(const CProfessionalRecovery&) = delete;
  CProfessionalRecovery& operator=(const CProfessionalRecovery&) = delete;

  Result OpenImageSource(const std::string& imagePath, uint16_t sourceId) override;
  Result OpenDiskPartition(int32_t disk, uint64_t startSector, uint64_t sectorCount,
                           uint16_t driveLetter) override;
  // The weight given is ignored: the quick engine reports as the deep
  // prelude, the sweep as the deep sweep, so that the shown progress runs
  // 0-9 % and then 9-99 %.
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
  // Merged search; carved copies of files found through a file system are
  // dropped. Returns 0 as the other engines' searches are merged.
  int32_t Search(std::string_view pattern, std::vector<FoundItemRecord>& out) override;
  Result BuildAllocationMap() override;
  Result ExtractForPreview(const FoundItemRecord* record, std::string& tempPath, uint8_t* buffer,
                           uint32_t& inOutBytes, PreviewProgressCallback callback, void* user) override;

  // Set at open when the resume index holds a saved scan of this source. The
  // front asks the user and clears it to start over instead.
  bool ResumeFlag() const { return resumeFlag_; }
  void ClearResumeFlag() { resumeFlag_ = false; }
  const ScanResumeRecord& ResumeRecord() const { return resumeRecord_; }

  // Uses `index` instead of the process-wide resume index (tests). Call
  // before opening.
  void SetResumeIndex(ScanResumeIndex* index) { index_ = index; }
  // The scan folder of the last Scan.
  const std::string& ScanFolder() const { return scanFolder_; }
  IFileRecoveryParse* QuickEngine() { return quick_.get(); }
  uint64_t TotalSectors() const { return total_; }

 private:
  ScanResumeIndex& Index();
  void ResetResume();
  void PointLogsAt(const std::string& folder);
  IFileRecoveryParse* EngineOfKind(int32_t kind);

  // Scan pieces (DeepScan.cpp).
  Result OpenCarvingEngine(bool resumed, const std::string& logName);
  void BeginFormattedEngines(bool resumed, const SweepCheckpoint* checkpoint, const std::string& fatLog,
                             const std::string& ntfsLog);
  bool FirstExtent(bool freeMode, uint64_t& start, uint64_t& length);
  bool NextExtent(bool freeMode, uint64_t& start, uint64_t& length);
  uint64_t CountTotal(bool freeMode);
  bool ValuesFit(const DeepResumeValues& values) const;
  // The sweep loop; `values` holds the place reached when it returns.
  Result Sweep(bool resumed, bool freeMode, DeepResumeValues& values);
  // False when the checkpoint could not be written whole (the last one stays).
  bool SaveCheckpoint(const DeepResumeValues& values);
  void FlushLogs();
  void SaveResume(const DeepResumeValues& values);
  int32_t ReportSweep(const DeepResumeValues& values, int32_t remainingSeconds);

  // The classification of one chunk (ClassifyChunk.cpp): how many sectors
  // from the chunk start the walk went, and the last handler's result.
  uint64_t ClassifyChunk(const uint8_t* buffer, uint32_t sectors, uint64_t firstSector,
                         const DeepResumeValues& values, int32_t remainingSeconds, Result& result,
                         bool& stopped);

  // Merged search pieces (DeepSearch.cpp).
  bool FileSystemSector(const FoundItemRecord& record, uint64_t& sector);

  std::string devicePath_;
  uint16_t driveLetter_ = 0;
  int32_t sectorSize_ = 512;
  int32_t disk_ = -1;
  uint64_t partitionStart_ = 0;
  uint64_t partitionSectors_ = 0;
  // The end rules of the carving engine read through this one; the sweep
  // reads its chunks through its own handle on a reader thread.
  SectorSource source_;
  SectorSource sweepSource_;
  CProfessionalFatRecovery fat_;
  CProfessionalNtfsRecovery ntfs_;
  CFileTypeRecovery carve_;
  QuickEngineMakers quickMakers_;
  std::unique_ptr<IFileRecoveryParse> quick_;
  int32_t weight_ = WeightOf(ScanPhase::kDeepSweep);
  ScanProgressCallback scanCallback_ = nullptr;
  CopyProgressCallback copyCallback_ = nullptr;
  SearchProgressCallback searchCallback_ = nullptr;
  void* searchUser_ = nullptr;
  void* user_ = nullptr;
  bool resumeFlag_ = false;
  ScanResumeRecord resumeRecord_;
  std::string imagePath_;
  // The image path of the last scan: saving its place needs it after Scan
  // has emptied the open's copy.
  std::string scanImagePath_;

  ScanResumeIndex* index_ = nullptr;
  std::string scanFolder_;
  uint64_t total_ = 0;
  std::vector<NtfsRun> runs_;
};

}  // namespace kestrova
