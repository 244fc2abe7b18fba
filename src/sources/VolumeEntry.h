#pragma once
// One scannable region of a disk: a volume, an unallocated stretch between or
// after the volumes, or a whole disk that carries no volume.
#include <cstdint>
#include <string>

namespace kestrova {

struct VolumeEntry {
  // A drive letter on systems that have them. Linux has none, so after the
  // list is numbered every entry holds its 1-based position in the list
  // here; '*' only while the list is being built.
  uint16_t letter = '*';
  // The MBR type byte, overridden by the file-system name (NTFS 7, FAT32
  // 0x0B, FAT 6); 0 for free regions and whole disks.
  uint8_t partitionType = 0;
  int32_t diskNumber = -1;       // a system disk, or a whole-disk image taken as one (platform/ImageDisks.h)
  int32_t partitionNumber = -1;  // 0 for a file system on the whole disk
  int64_t totalBytes = 0;
  int64_t usedBytes = 0;
  int64_t freeBytes = 0;
  int64_t firstSector = 0;  // in the disk's own sectors
  int64_t sectorCount = 0;
  std::string fileSystem;  // "NTFS", "FAT32", ...; empty for free regions and whole disks
  std::string volumePath;  // the volume's block device ("/dev/sdb1"); empty for the others
  std::string label;
  std::string mountPoint;  // where the volume is mounted; empty when it is not
  // A volume no partition table names, found by sweeping the disk for boot sectors.
  bool found = false;
};

enum class VolumeKind { kVolume, kFreeRegion, kWholeDisk };

// Volumes always carry a type; a region without one that starts at sector 0
// is a whole disk (free regions start after the first track).
inline VolumeKind KindOf(const VolumeEntry& e) {
  if (e.partitionType != 0) return VolumeKind::kVolume;
  return e.firstSector == 0 ? VolumeKind::kWholeDisk : VolumeKind::kFreeRegion;
}

inline const char* KindName(VolumeKind kind) {
  switch (kind) {
    case VolumeKind::kVolume: return "volume";
    case VolumeKind::kFreeRegion: return "free";
    case VolumeKind::kWholeDisk: return "disk";
  }
  return "";
}

}  // namespace kestrova
