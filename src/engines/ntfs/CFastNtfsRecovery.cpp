/*
 * Opens an NTFS volume for the quick engine from a disk partition, an image file or any sector
 * source. Each open reads the boot area and passes it to OpenWithBootSector for the geometry and
 * fixup layout, points source_ at the medium, and then reads the $MFT's own data runs into
 * mftRuns_. The record reader is built from source_, geometry_, fixups_ and mftRuns_, and copy_
 * asks that reader for each record's runs. Recovery copies one file or a whole folder tree, and
 * the allocation map is loaded only when BuildAllocationMap is called.
 */
#include "engines/ntfs/CFastNtfsRecovery.h"

#include <algorithm>

#include "engines/ntfs/NtfsRecord.h"
#include "sources/DiskFacts.h"

namespace kestrova {

namespace {

// Reads exactly the boot area at `offset` of an open file or device.
Result ReadBootArea(FileHandle& file, uint64_t offset, std::vector<uint8_t>& boot) {
  boot.assign(kNtfsBootReadBytes, 0);
  return ReadFullAt(file, boot.data(), boot.size(), static_cast<int64_t>(offset));
}

}  // namespace

// In the header, source_, geometry_, fixups_ and mftRuns_ are declared before reader_, so they
// already exist when reader_ is built from them.
CFastNtfsRecovery::CFastNtfsRecovery()
    : reader_(source_, geometry_, fixups_, mftRuns_),
      copy_(reader_, [this](const FoundItemRecord& record, std::vector<NtfsRun>& runs) {
        // A record's data runs come from its first $DATA attribute, read at the record's entry
        // sector.
        return reader_.ReadRecordRuns(record.entrySector, kAttrData, runs);
      }) {}

CFastNtfsRecovery::~CFastNtfsRecovery() = default;

Result CFastNtfsRecovery::OpenWithBootSector(std::span<const uint8_t> boot, uint64_t partitionStart,
                                             uint64_t partitionSectors, uint16_t driveLetter) {
  driveLetter_ = driveLetter;
  NtfsVolumeGeometry geometry;
  FixupLayout fixups;
  // The geometry is parsed into locals first, so a boot sector that fails to parse leaves
  // geometry_ and fixups_ from any earlier open untouched.
  if (const Result r = ReadNtfsGeometry(boot, partitionStart, partitionSectors, geometry, fixups);
      r != kSuccess)
    return r;
  geometry_ = geometry;
  fixups_ = fixups;
  batch_.assign(static_cast<size_t>(geometry_.batchSize), 0);
  // The map is reset so that no map from a previously opened volume survives; BuildAllocationMap
  // has to run again.
  allocationMap_ = NtfsAllocationMap();
  return kSuccess;
}

void CFastNtfsRecovery::ReadMftRuns() {
  // A $MFT whose runs cannot be read leaves the list empty: the scan then
  // finds nothing, which is what it reports.
  std::vector<NtfsRun> runs;
  // mftRuns_ is emptied before the read, so runs from an earlier volume are never left in it while
  // this $MFT's record is read.
  mftRuns_.clear();
  reader_.ReadRecordRuns(geometry_.mftStartSector, kAttrData, runs);
  mftRuns_ = std::move(runs);
}

Result CFastNtfsRecovery::OpenDiskPartition(int32_t disk, uint64_t startSector, uint64_t sectorCount,
                                            uint16_t driveLetter) {
  FileHandle bootHandle;
  if (const Result r = OpenDiskDevice(disk, bootHandle); r != kSuccess) return r;
  // The device's sector size turns startSector into a byte offset. For example, sector 2048 on a
  // 512-byte device is read at byte 1,048,576.
  const uint32_t positioning = DeviceSectorSize(bootHandle);
  std::vector<uint8_t> boot;
  if (const Result r = ReadBootArea(bootHandle, startSector * positioning, boot); r != kSuccess) return r;
  if (const Result r = OpenWithBootSector(boot, startSector, sectorCount, driveLetter); r != kSuccess)
    return r;
  // A failed disk open does not stop the run read; its result is returned only afterwards.
  const Result opened = source_.OpenDisk(disk);
  ReadMftRuns();
  return opened;
}

Result CFastNtfsRecovery::OpenImageSource(const std::string& imagePath, uint16_t sourceId) {
  FileHandle bootHandle;
  if (const Result r = bootHandle.OpenReadOnly(imagePath); r != kSuccess) return r;
  uint64_t size = 0;
  if (const Result r = bootHandle.Size(size); r != kSuccess) return r;
  std::vector<uint8_t> boot;
  if (const Result r = ReadBootArea(bootHandle, 0, boot); r != kSuccess) return r;
  // Images are counted in 512-byte sectors, with any remainder dropped. For example, 1,000,000
  // bytes gives 1953 sectors. sourceId fills the drive-letter slot.
  if (const Result r = OpenWithBootSector(boot, 0, size / 512, sourceId); r != kSuccess) return r;
  // Unlike the disk open, a failed image open returns before the $MFT runs are read.
  if (const Result r = source_.OpenImage(imagePath); r != kSuccess) return r;
  ReadMftRuns();
  return kSuccess;
}

Result CFastNtfsRecovery::OpenSource(SectorSource source, uint64_t partitionStart, uint64_t partitionSectors,
                                     uint16_t driveLetter) {
  // The source is taken over before the boot sector is read, because that read goes through it.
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

Result CFastNtfsRecovery::Recover(const FoundItemRecord* record, const std::string& destination,
                                  int32_t rootSeparators) {
  if (record == nullptr) return kErrorInvalidParameter;
  if (record->isFolder == 0) return copy_.RecoverFile(*record, destination, copyCallback_, user_);
  // A folder is copied as a tree, starting at depth 0, with the rules copy_ builds from
  // rootSeparators and the progress callback.
  return CopyFolderTree(*record, destination, 0, copy_.FolderTreeRules(rootSeparators, copyCallback_, user_));
}

Result CFastNtfsRecovery::ExtractForPreview(const FoundItemRecord* record, std::string& tempPath,
                                            uint8_t* buffer, uint32_t& inOutBytes,
                                            PreviewProgressCallback callback, void* user) {
  return copy_.ExtractForPreview(record, tempPath, buffer, inOutBytes, callback, user);
}

Result CFastNtfsRecovery::BuildAllocationMap() { return allocationMap_.Load(reader_); }

int32_t CFastNtfsRecovery::NextFreeExtent(uint64_t& startSector, uint64_t& lengthSectors) {
  allocationMap_.NextFreeExtent(startSector, lengthSectors);
  // The result is always 1, whatever the map yields.
  return 1;
}

}  // namespace kestrova
