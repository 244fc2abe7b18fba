#pragma once
// The 346-byte result record shared by every engine, the scan logs and the
// user interface. Scan logs store these back to back, so the layout is part of
// the on-disk format: every field sits at a fixed little-endian offset.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kestrova {

static_assert(std::endian::native == std::endian::little,
              "FoundItemRecord is stored in host order and must be little-endian");

// Which engine wrote a record (byte offset 2 of the record).
enum class EngineKind : int32_t {
  FastNtfs = 0,
  FastFat = 1,
  ProfessionalNtfs = 2,
  ProfessionalFat = 3,
  FileType = 4,
};

#pragma pack(push, 1)
struct FoundItemRecord {
  uint16_t driveLetter;
  int32_t engineKind;
  int32_t isFolder;
  int32_t isDeleted;
  int32_t isIntact;
  int32_t recordIndex;
  int32_t firstUnit;
  int32_t clusterBytes;
  uint64_t creationTime;
  uint64_t accessTime;
  uint64_t writeTime;
  uint64_t fileSize;
  uint64_t dataStartSector;
  uint64_t entrySector;
  uint64_t partitionStartSector;
  char name[260];

  // The name as stored (UTF-8, NUL-terminated within the field).
  std::string_view Name() const { return {name, strnlen(name, sizeof(name))}; }
};
#pragma pack(pop)

inline constexpr size_t kFoundItemRecordSize = 346;
inline constexpr size_t kRecordNameCapacity = 260;

static_assert(sizeof(FoundItemRecord) == kFoundItemRecordSize);
static_assert(std::is_trivially_copyable_v<FoundItemRecord>);
static_assert(offsetof(FoundItemRecord, driveLetter) == 0);
static_assert(offsetof(FoundItemRecord, engineKind) == 2);
static_assert(offsetof(FoundItemRecord, isFolder) == 6);
static_assert(offsetof(FoundItemRecord, isDeleted) == 10);
static_assert(offsetof(FoundItemRecord, isIntact) == 14);
static_assert(offsetof(FoundItemRecord, recordIndex) == 18);
static_assert(offsetof(FoundItemRecord, firstUnit) == 22);
static_assert(offsetof(FoundItemRecord, clusterBytes) == 26);
static_assert(offsetof(FoundItemRecord, creationTime) == 30);
static_assert(offsetof(FoundItemRecord, accessTime) == 38);
static_assert(offsetof(FoundItemRecord, writeTime) == 46);
static_assert(offsetof(FoundItemRecord, fileSize) == 54);
static_assert(offsetof(FoundItemRecord, dataStartSector) == 62);
static_assert(offsetof(FoundItemRecord, entrySector) == 70);
static_assert(offsetof(FoundItemRecord, partitionStartSector) == 78);
static_assert(offsetof(FoundItemRecord, name) == 86);

// A zero-filled record: every engine starts from this.
inline FoundItemRecord EmptyRecord() {
  FoundItemRecord r;
  std::memset(&r, 0, sizeof(r));
  return r;
}

// Copies a record out of / into raw scan-log bytes.
inline FoundItemRecord RecordFromBytes(const void* bytes) {
  FoundItemRecord r;
  std::memcpy(&r, bytes, sizeof(r));
  return r;
}
inline void RecordToBytes(const FoundItemRecord& r, void* bytes) { std::memcpy(bytes, &r, sizeof(r)); }

// A 64-bit key naming a folder in a scan log's child relation: the low half is
// the folder's firstUnit, the high half is engine-specific (depth on FAT).
using FolderKey = uint64_t;

constexpr FolderKey MakeFolderKey(uint32_t low, uint32_t high) {
  return (static_cast<uint64_t>(high) << 32) | low;
}
constexpr uint32_t FolderKeyLow(FolderKey k) { return static_cast<uint32_t>(k); }
constexpr uint32_t FolderKeyHigh(FolderKey k) { return static_cast<uint32_t>(k >> 32); }

}  // namespace kestrova
