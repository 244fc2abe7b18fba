#include "engines/ntfs/CFastNtfsRecovery.h"

#include <algorithm>

#include "engines/ntfs/NtfsRecord.h"
#include "platform/BlockDevices.h"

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

}  // namespace

CFastNtfsRecovery::CFastNtfsRecovery() : reader_(source_, geometry_, fixups_, mftRuns_) {}

CFastNtfsRecovery::~CFastNtfsRecovery() {
  if (log_) log_->Close();
}

Result CFastNtfsRecovery::OpenWithBootSector(std::span<const uint8_t> boot, uint64_t partitionStart,
                                             uint64_t partitionSectors, uint16_t driveLetter) {
  driveLetter_ = driveLetter;
  NtfsVolumeGeometry geometry;
  FixupLayout fixups;
  if (const Result r = ReadNtfsGeometry(boot, partitionStart, partitionSectors, geometry, fixups);
      r != kSuccess)
    return r;
  geometry_ = geometry;
  fixups_ = fixups;
  batch_.assign(static_cast<size_t>(geometry_.batchSize), 0);
  allocationMap_ = NtfsAllocationMap();
  return kSuccess;
}

void CFastNtfsRecovery::ReadMftRuns() {
  // A $MFT whose runs cannot be read leaves the list empty: the scan then
  // finds nothing, which is what it reports.
  std::vector<NtfsRun> runs;
  mftRuns_.clear();
  reader_.ReadRecordRuns(geometry_.mftStartSector, kAttrData, runs);
  mftRuns_ = std::move(runs);
}

Result CFastNtfsRecovery::OpenDiskPartition(int32_t disk, uint64_t startSector, uint64_t sectorCount,
                                            uint16_t driveLetter) {
  const std::string path = platform::DiskPath(disk);
  if (path.empty()) return kErrorFileNotFound;
  platform::FileHandle bootHandle;
  if (const Result r = bootHandle.OpenReadOnly(path); r != kSuccess) return r;
  const uint32_t positioning = platform::LogicalSectorSize(bootHandle);
  std::vector<uint8_t> boot;
  if (const Result r = ReadBootArea(bootHandle, startSector * positioning, boot); r != kSuccess) return r;
  if (const Result r = OpenWithBootSector(boot, startSector, sectorCount, driveLetter); r != kSuccess)
    return r;
  const Result opened = source_.OpenDisk(disk);
  ReadMftRuns();
  return opened;
}

Result CFastNtfsRecovery::OpenImageSource(const std::string& imagePath, uint16_t sourceId) {
  platform::FileHandle bootHandle;
  if (const Result r = bootHandle.OpenReadOnly(imagePath); r != kSuccess) return r;
  uint64_t size = 0;
  if (const Result r = bootHandle.Size(size); r != kSuccess) return r;
  std::vector<uint8_t> boot;
  if (const Result r = ReadBootArea(bootHandle, 0, boot); r != kSuccess) return r;
  if (const Result r = OpenWithBootSector(boot, 0, size / 512, sourceId); r != kSuccess) return r;
  if (const Result r = source_.OpenImage(imagePath); r != kSuccess) return r;
  ReadMftRuns();
  return kSuccess;
}

Result CFastNtfsRecovery::OpenSource(SectorSource source, uint64_t partitionStart, uint64_t partitionSectors,
                                     uint16_t driveLetter) {
  source_ = std::move(source);
  std::vector<uint8_t> boot(kNtfsBootReadBytes, 0);
  int32_t got = 0;
  if (const Result r = source_.ReadSectors(boot.data(), static_cast<int64_t>(partitionStart), 8, 512, &got);
      r != kSuccess)
    return r;
  if (const Result r = OpenWithBootSector(boot, partitionStart, partitionSectors, driveLetter); r != kSuccess)
    return r;
  ReadMftRuns();
  return kSuccess;
}

Result CFastNtfsRecovery::SetCallbacks(ScanProgressCallback scan, CopyProgressCallback copy, void* user,
                                       int32_t weightPercent) {
  scanCallback_ = scan;
  copyCallback_ = copy;
  user_ = user;
  weightPercent_ = weightPercent;
  return kSuccess;
}

Result CFastNtfsRecovery::ListChildren(const FoundItemRecord* folder, int32_t depth,
                                       std::vector<FoundItemRecord>& out) {
  if (folder == nullptr && depth != 0) return kErrorInvalidParameter;
  if (!log_) return kSuccess;
  if (const Result r = log_->Flush(); r != kSuccess) return r;
  const FolderKey key = folder == nullptr ? 0
                                          : MakeFolderKey(static_cast<uint32_t>(folder->firstUnit),
                                                          static_cast<uint32_t>(depth));
  return log_->ListUnderKey(key, out);
}

Result CFastNtfsRecovery::CountFiles(const FoundItemRecord* folder, int32_t depth, uint32_t& count) {
  if (folder == nullptr && depth != 0) return kErrorInvalidParameter;
  if (!log_) return kSuccess;
  if (const Result r = log_->Flush(); r != kSuccess) return r;
  const FolderKey key = folder == nullptr ? 0
                                          : MakeFolderKey(static_cast<uint32_t>(folder->firstUnit),
                                                          static_cast<uint32_t>(depth));
  return log_->CountUnderKey(key, count);
}

uint64_t CFastNtfsRecovery::GetFoundCount() { return log_ ? log_->RecordCount() : 0; }

Result CFastNtfsRecovery::GetFolderPath(const FoundItemRecord* record, std::string& out) {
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

Result CFastNtfsRecovery::SetSearchCallback(SearchProgressCallback callback, void* user) {
  searchCallback_ = callback;
  searchUser_ = user;
  if (!log_) return kErrorInvalidParameter;
  log_->SetSearchCallback(callback, user);
  return kSuccess;
}

int32_t CFastNtfsRecovery::Search(std::string_view pattern, std::vector<FoundItemRecord>& out) {
  if (!log_) return 0;
  log_->Flush();
  return log_->SearchLog(pattern, out);
}

Result CFastNtfsRecovery::BuildAllocationMap() { return allocationMap_.Load(reader_); }

int32_t CFastNtfsRecovery::NextFreeExtent(uint64_t& startSector, uint64_t& lengthSectors) {
  allocationMap_.NextFreeExtent(startSector, lengthSectors);
  return 1;
}

}  // namespace kestrova
