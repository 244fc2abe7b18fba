#pragma once
// The NTFS engine of the deep scan. It does not scan by itself: the deep scan
// sweeps every sector, hands each FILE record it meets to this engine with
// the sector where it was found, and afterwards asks it to list the folders.
// From records met in disk order, without a trustworthy boot sector or $MFT
// position, the engine lists every file (live or deleted), learns the
// cluster size and which $MFT each record belongs to, rebuilds the folder
// chains above the files and hangs orphans under "LostFolder<n>" folders.
//
// Calling order during a deep scan:
//   StartNtfsScanLog(name or "")           before the sweep (a resumed scan
//                                          passes its saved log's name, then
//                                          RestoreState)
//   IsSweptFileRecord / OfferSweptRecord   for each sector of the sweep
//   SaveState                              whenever the sweep saves its place
//   ListFolderCandidates()                 after the sweep, also a stopped one
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engines/ScanLogEngine.h"
#include "engines/filetype/CarveContext.h"
#include "engines/ntfs/NtfsFileCopy.h"
#include "engines/ntfs/NtfsMftPlacement.h"
#include "engines/ntfs/NtfsRecordReader.h"
#include "engines/ntfs/NtfsRunList.h"
#include "engines/ntfs/NtfsVolumeGeometry.h"
#include "scanlog/ScanLog.h"
#include "sources/SectorSource.h"

namespace kestrova {

// A folder met on the chain above a listed file, with the $MFT placement of
// that file, so the second pass reads the folder where that $MFT keeps it.
struct FolderCandidate {
  uint32_t number = 0;
  MftPlacement placement;
};

// Bounds that keep a hostile or huge medium from growing memory without end.
inline constexpr size_t kMaxMftCandidates = 256;
inline constexpr size_t kMaxFolderCandidates = size_t{1} << 21;
// Far deeper than any path the volume format allows a name to have.
inline constexpr uint32_t kMaxAncestorDepth = 8192;

class CProfessionalNtfsRecovery final : public ScanLogEngine {
 public:
  CProfessionalNtfsRecovery();
  ~CProfessionalNtfsRecovery() override;
  CProfessionalNtfsRecovery(const CProfessionalNtfsRecovery&) = delete;
  CProfessionalNtfsRecovery& operator=(const CProfessionalNtfsRecovery&) = delete;

  Result OpenImageSource(const std::string& imagePath, uint16_t sourceId) override;
  Result OpenDiskPartition(int32_t disk, uint64_t startSector, uint64_t sectorCount,
                           uint16_t driveLetter) override;
  // The deep scan feeds this engine: Scan itself does nothing.
  Result Scan(std::string_view savedLogName = {}) override;
  Result Recover(const FoundItemRecord* record, const std::string& destination,
                 int32_t rootSeparators) override;
  // No allocation map: the deep scan sweeps everything for this engine.
  int32_t NextFreeExtent(uint64_t& startSector, uint64_t& lengthSectors) override;
  Result BuildAllocationMap() override;
  Result ExtractForPreview(const FoundItemRecord* record, std::string& tempPath, uint8_t* buffer,
                           uint32_t& inOutBytes, PreviewProgressCallback callback, void* user) override;

  // Opens any sector source (tests and in-memory media) as the opens do, with
  // the given sector size.
  Result OpenSource(SectorSource source, uint64_t partitionStart, uint64_t partitionSectors,
                    uint16_t driveLetter, int32_t bytesPerSector = 512);

  // ---- Hooks of the deep scan ----

  // Empties the folder candidates and creates (empty name) or attaches (a
  // saved log's name) the "Pro_Ntfs_" scan log. The $MFT candidates and the
  // cluster estimate stay: they describe the medium, not the scan.
  Result StartNtfsScanLog(std::string_view savedLogName);
  // Bytes of one FILE record (twice the sector size on 512-byte sectors).
  int32_t SweptRecordSize() const { return geometry_.recordSize; }
  // True when the sector at the start of `bytes` (at least its first 512
  // bytes) begins a FILE record that the sweep hands over: the magic, bytes
  // in use within a record, allocated size of exactly one record, and the
  // first block's tail holding the update sequence number.
  bool IsSweptFileRecord(std::span<const uint8_t> bytes) const;
  // Lists the FILE record that starts `bytes` (the rest of the sweep's chunk),
  // found at absolute `sector`. When less than a record remains in `bytes` the
  // record is read again from the source. Folder records are left to the
  // second pass; a damaged record is skipped. The sweep buffer is not changed.
  Result OfferSweptRecord(std::span<const uint8_t> bytes, uint64_t sector);
  // The second pass: lists every folder met on the files' chains, including
  // folders met while it runs. A folder that cannot be read or is no longer a
  // folder becomes "LostFolder<n>" at the root.
  Result ListFolderCandidates();
  // The runs of the first $DATA of the record at `sector`: 0, kNotFileRecord (no FILE
  // record), kAttributeNotFound (no $DATA), kErrorInvalidParameter (an attribute list comes first) or a read
  // error. Also used by the deep scan's search for records of any NTFS engine.
  Result ReadRunsAtSector(uint64_t sector, std::vector<NtfsRun>& runs);

  // What the engine holds in memory for the rest of a sweep ($MFT candidates,
  // cluster estimate, folder candidates) as a compact blob, so that a
  // resumed sweep goes on with what was learnt before the interruption.
  void SaveState(std::vector<uint8_t>& out) const;
  // 0, or kErrorInvalidParameter (nothing changed) when the blob is damaged, from another
  // sector size or partition start, or beyond the engine's bounds.
  Result RestoreState(std::span<const uint8_t> blob);

  // ---- Pieces of the listing, open for tests ----

  // One record as the sweep (pass 0, number 0) or the folder pass (pass 1,
  // the folder's number) meets it. `record` holds at least one record; its
  // fixups are applied in place.
  Result ListSweptRecord(std::span<uint8_t> record, uint64_t sector, int32_t pass, uint32_t numberHint);
  // Learns the cluster size from a record's non-resident $DATA (allocated
  // size over its clusters): 0, or kErrorInvalidParameter when it is no usable FILE record.
  Result EstimateClusterSize(std::span<uint8_t> record);
  MftPlacement LocateOwningMft(uint64_t sector, uint32_t number, int32_t estimate);

  int32_t sectorsPerClusterEstimate() const { return estimate_; }
  const MftCandidateMap& MftCandidates() const { return mftCandidates_; }
  const std::vector<FolderCandidate>& FolderCandidateList() const { return folderCandidates_; }
  const NtfsVolumeGeometry& geometry() const { return geometry_; }

 private:
  enum class RunRules { AtSector, ForData };
  // What the record at a sector says about the folder chain.
  struct FolderLink {
    uint32_t ownNumber = 0;
    bool follow = false;  // a folder record whose first name gives a parent
    uint32_t parent = 0;
  };

  // Opening (CProfessionalNtfsRecovery.cpp).
  void Configure(int32_t bytesPerSector, uint64_t partitionStart, uint64_t partitionSectors,
                 uint16_t driveLetter);
  void SeedFromBootSector(std::span<const uint8_t> boot);

  // Listing (ProfessionalNtfsSweep.cpp).
  // False when the record has no usable name and cannot be listed.
  bool ListFileOrFolder(std::span<uint8_t> record, uint64_t sector, int32_t pass);
  void NoteMftRecord(std::span<const uint8_t> record, uint64_t sector);
  void StoreRecord(const FoundItemRecord& record, uint32_t parent, uint32_t depth, bool named);
  void WriteLostFolder(uint32_t number);

  // Folder chains (ProfessionalNtfsAncestors.cpp).
  uint32_t AncestorWalk(uint32_t parent, const MftPlacement& placement);
  void NoteFolderCandidate(uint32_t number, const MftPlacement& placement);
  // What the record at `sector` says (read once; a read error follows nothing).
  FolderLink LinkAt(uint64_t sector);

  // Data readers (ProfessionalNtfsReaders.cpp).
  Result RunsOfRecord(std::span<const uint8_t> record, RunRules rules, std::vector<NtfsRun>& runs) const;
  Result ReadDataRuns(const FoundItemRecord& record, std::vector<NtfsRun>& runs);
  int32_t CheckContent(const FoundItemRecord& record, std::span<const uint8_t> recordBytes);

  uint16_t driveLetter_ = 0;
  NtfsVolumeGeometry geometry_;
  FixupLayout fixups_;
  SectorSource source_;
  // Never filled: this engine places records through MftPlacement instead.
  std::vector<NtfsRun> noMftRuns_;
  NtfsRecordReader reader_;
  NtfsFileCopy copy_;
  int32_t estimate_ = 8;

  MftCandidateMap mftCandidates_;
  std::vector<FolderCandidate> folderCandidates_;
  std::unordered_set<uint32_t> candidateNumbers_;
  SharedRuns lastStandIn_;
  // What each folder record read during the sweep said, by sector: every
  // file below a folder walks the same chain, so each is read once.
  std::unordered_map<uint64_t, FolderLink> links_;
  std::unordered_set<uint32_t> visited_;

  std::vector<uint8_t> record_;
  std::vector<uint8_t> runRecord_;
  std::vector<NtfsRun> estimateRuns_;
  std::vector<uint8_t> linkRecord_;
  std::vector<uint8_t> folderRecord_;
  std::vector<uint8_t> resident_;
  std::vector<uint8_t> sectorBuffer_;
  // Content checks run in their own carve context, apart from the sweep's.
  CarveContext checkContext_;
};

}  // namespace kestrova
