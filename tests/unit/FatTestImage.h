#pragma once
// A small FAT32 volume built byte by byte, for cases no formatting tool will
// make: rings in chains, folders inside themselves, absurd sizes, hostile
// names. 512-byte sectors, one sector per cluster, one sector per FAT (126
// data clusters, 2..127), root folder in cluster 2.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/ByteReader.h"
#include "unit/TestSupport.h"

namespace kestrova::test {

class FatTestImage {
 public:
  static constexpr uint32_t kSector = 512;
  static constexpr uint32_t kReserved = 32;
  static constexpr uint32_t kFatSectors = 1;
  static constexpr uint32_t kClusters = 126;
  static constexpr uint32_t kTotalSectors = kReserved + 2 * kFatSectors + kClusters;
  static constexpr uint32_t kEnd = 0x0FFFFFFF;
  // 2023-11-14 22:13:20 in FAT encoding.
  static constexpr uint16_t kDate = (2023 - 1980) << 9 | 11 << 5 | 14;
  static constexpr uint16_t kTime = 22 << 11 | 13 << 5 | 10;

  FatTestImage() : bytes_(size_t{kTotalSectors} * kSector, 0) {
    uint8_t* b = bytes_.data();
    std::memcpy(b, "\xEB\x58\x90MSWIN4.1", 11);
    PutU16le(b + 11, kSector);
    b[13] = 1;
    PutU16le(b + 14, kReserved);
    b[16] = 2;
    b[21] = 0xF8;
    PutU32le(b + 32, kTotalSectors);
    PutU32le(b + 36, kFatSectors);
    PutU32le(b + 44, 2);
    PutU16le(b + 48, 1);
    std::memcpy(b + 82, "FAT32   ", 8);
    b[510] = 0x55;
    b[511] = 0xAA;
    SetFat(0, 0x0FFFFFF8);
    SetFat(1, kEnd);
    SetFat(2, kEnd);
  }

  std::vector<uint8_t>& bytes() { return bytes_; }
  uint8_t* Boot() { return bytes_.data(); }

  void SetFat(uint32_t n, uint32_t value) {
    for (uint32_t f = 0; f < 2; ++f)
      PutU32le(bytes_.data() + (kReserved + f * kFatSectors) * kSector + n * 4, value);
  }
  uint8_t* Cluster(uint32_t n) {
    return bytes_.data() + (size_t{kReserved} + 2 * kFatSectors + (n - 2)) * kSector;
  }
  uint8_t* Slot(uint32_t cluster, uint32_t index) { return Cluster(cluster) + 32 * index; }

  // A short entry: `name11` is the raw 11-byte name; a deleted entry gets 0xE5 first.
  void PutEntry(uint32_t cluster, uint32_t index, std::string_view name11, uint8_t attr,
                uint32_t firstCluster, uint32_t size, bool deleted = false) {
    uint8_t* e = Slot(cluster, index);
    std::memset(e, 0, 32);
    std::memcpy(e, name11.data(), 11);
    if (deleted) e[0] = 0xE5;
    e[11] = attr;
    PutU16le(e + 14, kTime);
    PutU16le(e + 16, kDate);
    PutU16le(e + 18, kDate);
    PutU16le(e + 20, static_cast<uint16_t>(firstCluster >> 16));
    PutU16le(e + 22, kTime);
    PutU16le(e + 24, kDate);
    PutU16le(e + 26, static_cast<uint16_t>(firstCluster));
    PutU32le(e + 28, size);
  }

  // Long-name parts for `units` (UTF-16), stored last part first from slot
  // `index`; returns the slot for the short entry that follows.
  uint32_t PutLongName(uint32_t cluster, uint32_t index, const std::u16string& units, bool deleted = false) {
    static constexpr uint8_t kOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    const auto parts = static_cast<uint32_t>((units.size() + 12) / 13);
    for (uint32_t p = parts; p >= 1; --p, ++index) {
      uint8_t* e = Slot(cluster, index);
      std::memset(e, 0, 32);
      e[0] = static_cast<uint8_t>(deleted ? 0xE5 : (p | (p == parts ? 0x40 : 0)));
      e[11] = 0x0F;
      for (uint32_t i = 0; i < 13; ++i) {
        const size_t at = size_t{p - 1} * 13 + i;
        const uint16_t u = at < units.size() ? units[at] : (at == units.size() ? 0 : 0xFFFF);
        PutU16le(e + kOffsets[i], u);
      }
    }
    return index;
  }

  // A folder's first cluster: "." and ".." with equal times, chain of one.
  void MakeFolder(uint32_t cluster, uint32_t parent) {
    PutEntry(cluster, 0, ".          ", 0x10, cluster, 0);
    PutEntry(cluster, 1, "..         ", 0x10, parent == 2 ? 0 : parent, 0);
    SetFat(cluster, kEnd);
  }

  // Fills clusters first .. first + count - 1 with `fill` and chains them.
  void PutData(uint32_t first, uint32_t count, uint8_t fill, bool chained = true) {
    for (uint32_t i = 0; i < count; ++i) {
      std::memset(Cluster(first + i), fill, kSector);
      if (chained) SetFat(first + i, i + 1 < count ? first + i + 1 : kEnd);
    }
  }

  std::string Save(const TempDir& dir, const std::string& name = "synthetic.img") const {
    const std::string path = dir / name;
    WriteWholeFile(path, bytes_);
    return path;
  }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace kestrova::test
