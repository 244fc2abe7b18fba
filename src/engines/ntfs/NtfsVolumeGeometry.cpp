/*
 * Checks the boot sector's sector and cluster sizes and, when they pass, fills the volume geometry
 * and the fixup layout that follows from the sector size.
 */
#include "engines/ntfs/NtfsVolumeGeometry.h"

#include "core/ByteReader.h"
#include "engines/ntfs/NtfsViews.h"

namespace kestrova {

void DeriveRecordLayout(int32_t bytesPerSector, NtfsVolumeGeometry& geometry, FixupLayout& fixups) {
  geometry.bytesPerSector = bytesPerSector;
  geometry.sectorsPerRecord = bytesPerSector == 512 ? 2 : 1;
  geometry.recordSize = bytesPerSector * geometry.sectorsPerRecord;
  geometry.batchSize = geometry.recordSize * 1024;
  fixups.stride = static_cast<int32_t>(kNtfsFixupBlock);
  // For example, 4096-byte records get 8 fixup entries and 1024-byte records get 2.
  fixups.entryCount = geometry.recordSize / static_cast<int32_t>(kNtfsFixupBlock);
}

Result ReadNtfsGeometry(std::span<const uint8_t> bootSector, uint64_t partitionStart,
                        uint64_t partitionSectors, NtfsVolumeGeometry& geometry, FixupLayout& fixups) {
  const NtfsBootSectorView boot(bootSector);
  int32_t bytesPerSector = boot.BytesPerSector();
  // A sector size field of 0 is read as 512 instead of being refused.
  if (bytesPerSector == 0) bytesPerSector = 512;
  const uint32_t sectorsPerCluster = boot.SectorsPerCluster();
  const uint64_t mftCluster = boot.MftCluster();
  // All fields are read first and ok() is checked once, so a boot sector too short for any of them
  // fails here.
  if (!boot.ok()) return kErrorInvalidParameter;
  const bool sectorOk =
      bytesPerSector == 512 || bytesPerSector == 1024 || bytesPerSector == 2048 || bytesPerSector == 4096;
  const bool clusterOk = sectorsPerCluster != 0 && sectorsPerCluster <= 128 &&
                         (sectorsPerCluster & (sectorsPerCluster - 1)) == 0;
  if (!sectorOk || !clusterOk) return kErrorInvalidParameter;

  geometry.partitionStart = partitionStart;
  geometry.partitionSectors = partitionSectors;
  geometry.sectorsPerCluster = static_cast<int32_t>(sectorsPerCluster);
  geometry.mftStartSector = partitionStart + mftCluster * sectorsPerCluster;
  DeriveRecordLayout(bytesPerSector, geometry, fixups);
  return kSuccess;
}

}  // namespace kestrova
