/*
 * Opens a medium for the deep-scan NTFS engine. Every open settles on a sector size, resets all
 * volume state through Configure, and then reads the boot area. SeedFromBootSector turns an intact
 * NTFS boot sector into the first $MFT candidate. Configure must come before seeding, because it
 * clears the candidates and sets the partition start that seeding adds to. Scan, NextFreeExtent
 * and BuildAllocationMap only return fixed values. Recovery and preview go through copy_, which
 * gets each record's runs from ReadDataRuns.
 */
#include "engines/ntfs/CProfessionalNtfsRecovery.h"

#include "engines/FileSystemProbes.h"
#include "engines/ntfs/NtfsRecord.h"
#include "sources/DiskFacts.h"

namespace kestrova {

namespace {

// Reads exactly the boot area at `offset` of an open file or device.
Result ReadBootArea(FileHandle& file, uint64_t offset, std::vector<uint8_t>& boot) {
  boot.assign(kNtfsBootReadBytes, 0);
  return ReadFullAt(file, boot.data(), boot.size(), static_cast<int64_t>(offset));
}

// Record layouts exist for these sector sizes only; any other answer from a
// drive is taken as the common 512.
int32_t UsableSectorSize(uint32_t reported) {
  // Any other reported size falls back to 512. For example, a drive reporting 520 is treated as
  // 512.
  return reported == 512 || reported == 1024 || reported == 2048 || reported == 4096
             ? static_cast<int32_t>(reported)
             : 512;
}

}  // namespace

// The reader is given the run list that always stays empty, so it never maps records through one
// $MFT's runs.
CProfessionalNtfsRecovery::CProfessionalNtfsRecovery()
    : reader_(source_, geometry_, fixups_, noMftRuns_),
      copy_(reader_, [this](const FoundItemRecord& record, std::vector<NtfsRun>& runs) {
        return ReadDataRuns(record, runs);
      }) {}

CProfessionalNtfsRecovery::~CProfessionalNtfsRecovery() = default;

void CProfessionalNtfsRecovery::Configure(int32_t bytesPerSector, uint64_t partitionStart,
                                          uint64_t partitionSectors, uint16_t driveLetter) {
  driveLetter_ = driveLetter;
  // Geometry and fixups start fresh, so only the partition bounds and the record layout derived
  // from the sector size describe this medium.
  geometry_ = NtfsVolumeGeometry();
  fixups_ = FixupLayout();
  geometry_.partitionStart = partitionStart;
  geometry_.partitionSectors = partitionSectors;
  DeriveRecordLayout(bytesPerSector, geometry_, fixups_);
  // The cluster estimate starts from a default for this sector size and partition size. It stays
  // in use until a record teaches a better one.
  estimate_ = DefaultSectorsPerCluster(bytesPerSector, partitionSectors);
  // $MFT candidates and cached folder links belong to the previous medium, so they are dropped
  // here.
  mftCandidates_.clear();
  links_.clear();
}

// An intact boot sector names this volume's $MFT: its runs become the first
// candidate, so that records of the live volume are placed from the start.
void CProfessionalNtfsRecovery::SeedFromBootSector(std::span<const uint8_t> boot) {
  if (!IsNtfsBootSector(boot)) return;
  const NtfsBootSectorView view(boot);
  // For example, with a partition start of 2048, 8 sectors per cluster and $MFT cluster 786432,
  // the $MFT sits at sector 2048 + 6,291,456 = 6,293,504.
  const uint64_t mftSector =
      geometry_.partitionStart + uint64_t{view.SectorsPerCluster()} * view.MftCluster();
  std::vector<NtfsRun> runs;
  // A candidate is stored only when its runs read cleanly and are not empty. The map is keyed by
  // the $MFT's sector.
  if (ReadRunsAtSector(mftSector, runs) == kSuccess && !runs.empty())
    mftCandidates_[mftSector] = std::make_shared<const std::vector<NtfsRun>>(std::move(runs));
}

Result CProfessionalNtfsRecovery::OpenDiskPartition(int32_t disk, uint64_t startSector, uint64_t sectorCount,
                                                    uint16_t driveLetter) {
  FileHandle bootHandle;
  if (const Result r = OpenDiskDevice(disk, bootHandle); r != kSuccess) return r;
  // The sector size is normalized before Configure, so the record layout and the boot offset below
  // both use a size that has a layout.
  const int32_t bytesPerSector = UsableSectorSize(DeviceSectorSize(bootHandle));
  Configure(bytesPerSector, startSector, sectorCount, driveLetter);
  // A failed boot read is returned before this result is. Otherwise the source open's result is
  // what the caller sees.
  const Result opened = source_.OpenDisk(disk);
  std::vector<uint8_t> boot;
  if (const Result r = ReadBootArea(bootHandle, startSector * static_cast<uint64_t>(bytesPerSector), boot);
      r != kSuccess)
    return r;
  SeedFromBootSector(boot);
  return opened;
}

Result CProfessionalNtfsRecovery::OpenImageSource(const std::string& imagePath, uint16_t sourceId) {
  FileHandle bootHandle;
  if (const Result r = bootHandle.OpenReadOnly(imagePath); r != kSuccess) return r;
  uint64_t size = 0;
  if (const Result r = bootHandle.Size(size); r != kSuccess) return r;
  // Images are always treated as having 512-byte sectors.
  Configure(512, 0, size / 512, sourceId);
  const Result opened = source_.OpenImage(imagePath);
  std::vector<uint8_t> boot;
  if (const Result r = ReadBootArea(bootHandle, 0, boot); r != kSuccess) return r;
  SeedFromBootSector(boot);
  return opened;
}

Result CProfessionalNtfsRecovery::OpenSource(SectorSource source, uint64_t partitionStart,
                                             uint64_t partitionSectors, uint16_t driveLetter,
                                             int32_t bytesPerSector) {
  source_ = std::move(source);
  Configure(UsableSectorSize(static_cast<uint32_t>(bytesPerSector)), partitionStart, partitionSectors,
            driveLetter);
  std::vector<uint8_t> boot(kNtfsBootReadBytes, 0);
  const int32_t bps = geometry_.bytesPerSector;
  int32_t got = 0;
  // The boot area is read as whole sectors of the configured size, so larger sectors need fewer of
  // them.
  if (const Result r = source_.ReadSectors(boot.data(), static_cast<int64_t>(partitionStart),
                                           static_cast<int32_t>(kNtfsBootReadBytes) / bps, bps, &got);
      r != kSuccess)
    return r;
  SeedFromBootSector(boot);
  return kSuccess;
}

Result CProfessionalNtfsRecovery::Scan(std::string_view) { return kSuccess; }

// Reports no free extent, so no extent is ever handed out.
int32_t CProfessionalNtfsRecovery::NextFreeExtent(uint64_t&, uint64_t&) { return 0; }

Result CProfessionalNtfsRecovery::BuildAllocationMap() { return kSuccess; }

Result CProfessionalNtfsRecovery::Recover(const FoundItemRecord* record, const std::string& destination,
                                          int32_t rootSeparators) {
  // A null record is rejected. A record with a zero isFolder is copied as one file, and any other
  // is copied as a folder tree.
  if (record == nullptr) return kErrorInvalidParameter;
  if (record->isFolder == 0) return copy_.RecoverFile(*record, destination, copyCallback_, user_);
  return CopyFolderTree(*record, destination, 0, copy_.FolderTreeRules(rootSeparators, copyCallback_, user_));
}

Result CProfessionalNtfsRecovery::ExtractForPreview(const FoundItemRecord* record, std::string& tempPath,
                                                    uint8_t* buffer, uint32_t& inOutBytes,
                                                    PreviewProgressCallback callback, void* user) {
  return copy_.ExtractForPreview(record, tempPath, buffer, inOutBytes, callback, user);
}

}  // namespace kestrova
