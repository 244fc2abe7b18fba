#pragma once
// Pure tests over a partition's boot area that tell which file system it holds.
#include <cstdint>
#include <span>

namespace kestrova {

inline constexpr size_t kBootAreaBytes = 16384;

// Each takes the sector at the partition start (at least 512 bytes).
bool IsNtfsBootSector(std::span<const uint8_t> sector);
bool IsBitLockerVolume(std::span<const uint8_t> sector);
bool IsFat1216Bpb(std::span<const uint8_t> sector);
bool IsFat32Bpb(std::span<const uint8_t> sector);
bool IsFatBootSector(std::span<const uint8_t> sector);
// Takes the 1024-byte superblock found at partition offset 1024.
bool IsExtSuperblock(std::span<const uint8_t> superblock);

enum class FileSystemClass { Ntfs, Fat, Ext, Unrecognised };

// Classifies the first 16384 bytes of a partition: NTFS, then FAT, then ext.
FileSystemClass ClassifyBootArea(std::span<const uint8_t> bootArea);
const char* FileSystemClassName(FileSystemClass c);

}  // namespace kestrova
