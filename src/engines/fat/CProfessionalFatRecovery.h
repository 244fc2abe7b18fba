#pragma once
// Formatted FAT recovery: finds the folders and files of a FAT volume whose
// boot sector or FAT can no longer be trusted (formatted, partition entry
// lost, FAT cleared). It never walks from a root. The deep scan sweeps the
// source and hands it every sector that looks like directory content; from
// those alone it works out where the data area begins and how large a
// cluster is, rebuilds folders and files from their entries, and reads each
// file as a run of consecutive clusters, since the FAT is gone.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ByteReader.h"
#include "engines/ScanLogEngine.h"
#include "engines/fat/FatVolume.h"
#include "engines/fat/FormattedSweepState.h"
#include "sources/SectorSource.h"

namespace kestrova {

class ScanLog;

namespace fat {
class FatProbes;
}

class CProfessionalFatRecovery final : public ScanLogEngine {
 public:
  CProfessionalFatRecovery();
  ~CProfessionalFatRecovery() override;
  CProfessionalFatRecovery(const CProfessionalFatRecovery&) = delete;
  CProfessionalFatRecovery& operator=(const CProfessionalFatRecovery&) = delete;

  Result OpenImageSource(const std::string& imagePath, uint16_t sourceId) override;
  Result OpenDiskPartition(int32_t disk, uint64_t startSector, uint64_t sectorCount,
                           uint16_t driveLetter) override;
  // The deep scan feeds this engine through the sweep hooks: 0, no scan.
  Result Scan(std::string_view savedLogName = {}) override;
  Result Recover(const FoundItemRecord* record, const std::string& destination,
                 int32_t rootSeparators) override;
  int32_t NextFreeExtent(uint64_t& startSector, uint64_t& lengthSectors) override;
  Result BuildAllocationMap() override;
  Result ExtractForPreview(const FoundItemRecord* record, std::string& tempPath, uint8_t* buffer,
                           uint32_t& inOutBytes, PreviewProgressCallback callback, void* user) override;

  // Sweep hooks, called by the deep scan in this order. Their results
  // report read errors only; a sweep goes on whatever they return.
  //
  // Empties everything held in memory and begins a new "Pro_Fat_" scan log
  // (empty name) or attaches the saved log of that name.
  Result BeginFormattedLog(std::string_view savedLogName = {});
  // Takes the geometry of the partition's own boot sector, when it is one.
  Result AddBootSectorGeometry();
  // A sector whose first two entries are "." and ".." (IsDirectoryStart).
  Result OnDirectoryStart(std::span<const uint8_t> sector, uint64_t absoluteSector);
  // A sector that is no directory start but passes IsFatDirectorySector.
  Result OnDirectorySector(std::span<const uint8_t> sector, uint64_t absoluteSector);
  // Once after the sweep (also after a stopped one): reads the sectors that
  // waited for a geometry and writes the folder records.
  Result FinishSweep();

  // The test that routes a swept sector to OnDirectoryStart.
  static bool IsDirectoryStart(std::span<const uint8_t> sector);

  // Everything the hooks hold in memory for the rest of a sweep, as a
  // compact blob (the scan log is flushed first, so the two agree), and
  // back. A resumed sweep calls BeginFormattedLog with the saved log's name,
  // then RestoreState instead of AddBootSectorGeometry. A damaged blob is
  // refused with kErrorInvalidParameter and changes nothing.
  Result SaveState(std::vector<uint8_t>& out);
  Result RestoreState(std::span<const uint8_t> blob);

  // Opens any sector source (tests and in-memory media) as the opens do,
  // with the given sector size.
  Result OpenSource(SectorSource source, uint64_t partitionStart, uint64_t partitionSectors,
                    uint16_t driveLetter, int32_t sectorSize = 512);
  const fat::FormattedSweepState& State() const { return state_; }
  int32_t SectorSize() const { return sectorSize_; }

 private:
  // Where the entries being read lie and whose folder they are.
  struct ReadPlace {
    int32_t candidate = fat::kNoCandidate;
    uint32_t folder = 0;        // the current folder's cluster
    uint64_t sector = 0;        // sector of the bytes after the prefix
    uint64_t prefixBytes = 0;   // bytes of an earlier open run in front
    uint64_t prefixSector = 0;  // the sector those bytes came from
  };

  // Reading entries (ProfessionalFatEntries.cpp).
  std::optional<fat::OpenRun> ReadEntries(std::span<const uint8_t> data, ReadPlace& place);
  void AddFolderEntry(const ByteReader& block, uint64_t offset, const std::string& name,
                      const ReadPlace& place);
  void AddFileEntry(const ByteReader& block, uint64_t offset, uint64_t entrySector, const std::string& name,
                    const ReadPlace& place);
  void WriteFileRecord(FoundItemRecord record, uint32_t folder, int32_t candidate, bool probeHighWord);
  void NoteContent(uint32_t folder, int32_t candidate, uint64_t entrySector);
  uint32_t DepthOf(uint32_t folder, int32_t candidate);
  std::optional<uint32_t> ParentOf(uint32_t folder, int32_t candidate);
  std::optional<uint32_t> DotDotOf(uint32_t folder, int32_t candidate);
  bool ReadClusterHead(int32_t candidate, uint32_t cluster);
  fat::FatGeometry GeometryOf(const fat::FatGeometryCandidate& c) const;
  void UseCandidateForProbes(int32_t candidate);
  uint32_t RootOf(uint32_t folder) const { return folder == 0 ? state_.rootCluster : folder; }

  // Candidates, runs and waiting items (ProfessionalFatSweep.cpp).
  int32_t LookupPlacing(uint32_t cluster, uint64_t sector) const;
  int32_t DeriveFromObservations(uint32_t cluster, uint64_t sector);
  int32_t BestAtClusterStart(uint64_t sector, uint32_t minSupport, uint32_t& cluster) const;
  int32_t BestContaining(uint64_t sector, uint32_t& cluster) const;
  int32_t FirstPlacing(uint32_t cluster) const;
  bool PlacesEntry(int32_t candidate, uint32_t folder, uint64_t entrySector) const;
  void ReadAndFollow(std::span<const uint8_t> data, ReadPlace place);
  bool ContinuesRun(const fat::OpenRun& run, std::span<const uint8_t> data, uint64_t sector) const;
  bool JoinOpenRun(std::span<const uint8_t> data, uint64_t sector, fat::SweepContext& context);
  void FollowRun(fat::OpenRun run);
  std::optional<fat::OpenRun> ReadJoined(const fat::OpenRun& run, std::span<const uint8_t> data,
                                         uint64_t sector, uint32_t& folderAfter);
  bool ReadWithContext(std::span<const uint8_t> data, uint64_t sector, fat::SweepContext& context);
  void WriteWaitingFiles(size_t firstCandidate);

  // The end of a sweep (ProfessionalFatFinish.cpp).
  void PlaceWaitingSector(uint64_t sector, std::span<const uint8_t> data, fat::SweepContext& finishing);
  void CloseContentFolders();
  void WriteFolderRecords();
  void WriteFolderRecord(uint32_t cluster, const fat::ContentFolder& content);

  // Queries and content.
  Result FinishOpen(uint64_t start, uint64_t sectors, uint16_t letter, int32_t sectorSize);
  bool VolumeForRecord(const FoundItemRecord& record, fat::FatVolume& volume);
  Result RecoverFolder(const FoundItemRecord& folder, const std::string& destination);

  SectorSource source_;
  bool open_ = false;
  uint64_t partitionStart_ = 0;
  uint64_t partitionSectors_ = 0;
  uint16_t driveLetter_ = 0;
  int32_t sectorSize_ = 512;

  fat::FormattedSweepState state_;
  // Candidates [0, this) have already been tried on every waiting file.
  size_t candidatesTriedOnWaiting_ = 0;
  fat::FatVolume probeVolume_;
  std::unique_ptr<fat::FatProbes> probes_;
  std::vector<uint8_t> head_;  // one sector: a folder's first sector
};

}  // namespace kestrova
