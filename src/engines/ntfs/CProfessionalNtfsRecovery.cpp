#include "engines/ntfs/CProfessionalNtfsRecovery.h"

#include "engines/FileSystemProbes.h"
#include "engines/ntfs/NtfsRecord.h"
#include "platform/BlockDevices.h"
#include "platform/FileHandle.h"

namespace kestrova {

namespace {

// Reads exactly the boot area at `offset` of an open file or device.
Result ReadBootArea(platform::FileHandle& file, uint64_t offset, std::vector<uint8_t>& boot) {
  boot.assign(kNtfsBootReadBytes, 0);
  size_t done = 0;
  while (done < boot.size()) {
    size_t got = 0;
    const Result r =
        file.Pread(boot.data() + done, boot.size() - done, static_cast<int64_t>(offset + done), got);
    if (r != kSuccess) return r;
    if (got == 0) return kErrorHandleEof;
    done += got;
  }
  return kSuccess;
}

// Record layouts exist for these sector sizes only; any other answer from a
// drive is taken as the common 512.
int32_t UsableSectorSize(uint32_t reported) {
  return reported == 512 || reported == 1024 || reported == 2048 || reported == 4096
             ? static_cast<int32_t>(reported)
             : 512;
}

}  // namespace

CProfessionalNtfsRecovery::CProfessionalNtfsRecovery() : reader_(source_, geometry_, fixups_, noMftRuns_) {}

CProfessionalNtfsRecovery::~CProfessionalNtfsRecovery() {
  if (log_) log_->Close();
}

void CProfessionalNtfsRecovery::Configure(int32_t bytesPerSector, uint64_t partitionStart,
                                          uint64_t partitionSectors, uint16_t driveLetter) {
  driveLetter_ = driveLetter;
  geometry_ = NtfsVolumeGeometry();
  fixups_ = FixupLayout();
  geometry_.partitionStart = partitionStart;
  geometry_.partitionSectors = partitionSectors;
  DeriveRecordLayout(bytesPerSector, geometry_, fixups_);
  estimate_ = DefaultSectorsPerCluster(bytesPerSector, partitionSectors);
  mftCandidates_.clear();
  links_.clear();
}

// An intact boot sector names this volume's $MFT: its runs become the first
// candidate, so that records of the live volume are placed from the start.
void CProfessionalNtfsRecovery::SeedFromBootSector(std::span<const uint8_t> boot) {
  if (!IsNtfsBootSector(boot)) return;
  const ByteReader reader(boot);
  const uint64_t mftSector = geometry_.partitionStart + uint64_t{reader.u8(0x0D)} * reader.u64le(0x30);
  std::vector<NtfsRun> runs;
  if (ReadRunsAtSector(mftSector, runs) == kSuccess && !runs.empty())
    mftCandidates_[mftSector] = std::make_shared<const std::vector<NtfsRun>>(std::move(runs));
}

Result CProfessionalNtfsRecovery::OpenDiskPartition(int32_t disk, uint64_t startSector, uint64_t sectorCount,
                                                    uint16_t driveLetter) {
  const std::string path = platform::DiskPath(disk);
  if (path.empty()) return kErrorFileNotFound;
  platform::FileHandle bootHandle;
  if (const Result r = bootHandle.OpenReadOnly(path); r != kSuccess) return r;
  const int32_t bytesPerSector = UsableSectorSize(platform::LogicalSectorSize(bootHandle));
  Configure(bytesPerSector, startSector, sectorCount, driveLetter);
  const Result opened = source_.OpenDisk(disk);
  std::vector<uint8_t> boot;
  if (const Result r = ReadBootArea(bootHandle, startSector * static_cast<uint64_t>(bytesPerSector), boot);
      r != kSuccess)
    return r;
  SeedFromBootSector(boot);
  return opened;
}

Result CProfessionalNtfsRecovery::OpenImageSource(const std::string& imagePath, uint16_t sourceId) {
  platform::FileHandle bootHandle;
  if (const Result r = bootHandle.OpenReadOnly(imagePath); r != kSuccess) return r;
  uint64_t size = 0;
  if (const Result r = bootHandle.Size(size); r != kSuccess) return r;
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
  if (const Result r = source_.ReadSectors(boot.data(), static_cast<int64_t>(partitionStart),
                                           static_cast<int32_t>(kNtfsBootReadBytes) / bps, bps, &got);
      r != kSuccess)
    return r;
  SeedFromBootSector(boot);
  return kSuccess;
}

Result CProfessionalNtfsRecovery::SetCallbacks(ScanProgressCallback scan, CopyProgressCallback copy,
                                               void* user, int32_t weightPercent) {
  scanCallback_ = scan;
  copyCallback_ = copy;
  user_ = user;
  weightPercent_ = weightPercent;
  return kSuccess;
}

Result CProfessionalNtfsRecovery::Scan(std::string_view) { return kSuccess; }

Result CProfessionalNtfsRecovery::ListChildren(const FoundItemRecord* folder, int32_t depth,
                                               std::vector<FoundItemRecord>& out) {
  if (folder == nullptr && depth != 0) return kErrorInvalidParameter;
  if (!log_) return kSuccess;
  if (const Result r = log_->Flush(); r != kSuccess) return r;
  const FolderKey key = folder == nullptr ? 0
                                          : MakeFolderKey(static_cast<uint32_t>(folder->firstUnit),
                                                          static_cast<uint32_t>(depth));
  return log_->ListUnderKey(key, out);
}

Result CProfessionalNtfsRecovery::CountFiles(const FoundItemRecord* folder, int32_t depth, uint32_t& count) {
  if (folder == nullptr && depth != 0) return kErrorInvalidParameter;
  if (!log_) return kSuccess;
  if (const Result r = log_->Flush(); r != kSuccess) return r;
  const FolderKey key = folder == nullptr ? 0
                                          : MakeFolderKey(static_cast<uint32_t>(folder->firstUnit),
                                                          static_cast<uint32_t>(depth));
  return log_->CountUnderKey(key, count);
}

uint64_t CProfessionalNtfsRecovery::GetFoundCount() { return log_ ? log_->RecordCount() : 0; }

Result CProfessionalNtfsRecovery::GetFolderPath(const FoundItemRecord* record, std::string& out) {
  if (record == nullptr || !log_) return kErrorInvalidParameter;
  std::vector<FoundItemRecord> chain;
  const Result r = log_->FolderChain(*record, chain);
  out.clear();
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    out += it->Name();
    out += '/';
  }
  return r;
}

int32_t CProfessionalNtfsRecovery::NextFreeExtent(uint64_t&, uint64_t&) { return 0; }

Result CProfessionalNtfsRecovery::BuildAllocationMap() { return kSuccess; }

Result CProfessionalNtfsRecovery::SetSearchCallback(SearchProgressCallback callback, void* user) {
  searchCallback_ = callback;
  searchUser_ = user;
  if (!log_) return kErrorInvalidParameter;
  log_->SetSearchCallback(callback, user);
  return kSuccess;
}

int32_t CProfessionalNtfsRecovery::Search(std::string_view pattern, std::vector<FoundItemRecord>& out) {
  if (!log_) return 0;
  log_->Flush();
  return log_->SearchLog(pattern, out);
}

}  // namespace kestrova
