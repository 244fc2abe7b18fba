/*
 * Reads FAT entries through one buffer that holds a run of consecutive sectors of the first FAT
 * and is refilled on demand. Load sizes the buffer and fills it from the FAT's first sector. Entry
 * turns an entry number into a byte offset, moves the window with LoadWindow when the entry is not
 * wholly inside it, and decodes the entry for the FAT width. NextCluster builds on Entry to follow
 * a chain. After Reset, and before any Load, Entry and NextCluster answer n + 1 without reading.
 */
#include "engines/fat/FatCache.h"

#include <algorithm>

#include "engines/fat/SectorReads.h"
#include "sources/SectorSource.h"

namespace kestrova::fat {

void FatCache::Load(SectorSource* source, const FatGeometry& geometry) {
  source_ = source;
  geometry_ = geometry;
  const auto sectorSize = static_cast<uint64_t>(geometry.sectorSize);
  fatBytes_ = uint64_t{geometry.fatSectors} * sectorSize;
  // Small volumes do not need the full 16 MiB.
  const uint64_t wanted = std::min<uint64_t>(kFatCacheBytes, fatBytes_);
  // Rounded down to whole sectors: a FAT of 9 sectors of 512 bytes gives 4608 bytes, while a
  // larger FAT with 4096-byte sectors is capped at 4096 sectors.
  capacity_ = static_cast<uint32_t>(wanted / sectorSize * sectorSize);
  buffer_ = std::make_unique<uint8_t[]>(capacity_);
  windowBytes_ = 0;
  // The result is not kept; if this first read fails, windowBytes_ stays 0 and the first Entry
  // call tries to reload.
  LoadWindow(0);
}

void FatCache::Reset() {
  buffer_.reset();
  capacity_ = 0;
  windowBytes_ = 0;
  source_ = nullptr;
}

Result FatCache::LoadWindow(uint64_t firstSector) {
  windowSector_ = firstSector;
  windowBytes_ = 0;
  const auto sectorSize = static_cast<uint32_t>(geometry_.sectorSize);
  // Sectors left from firstSector to the end of one FAT, 0 when firstSector is past it: with 100
  // FAT sectors and firstSector 80 this is 20, so at most 20 sectors are read.
  const uint64_t fatLeft = geometry_.fatSectors - std::min<uint64_t>(geometry_.fatSectors, firstSector);
  const auto count = static_cast<int32_t>(std::min<uint64_t>(capacity_ / sectorSize, fatLeft));
  int32_t got = 0;
  const Result r =
      ReadSectorsClamped(*source_, buffer_.get(), static_cast<int64_t>(geometry_.FatStart() + firstSector),
                         count, geometry_.sectorSize, got);
  windowBytes_ = static_cast<uint32_t>(got) * sectorSize;
  if (got > 0) return kSuccess;
  // A partial read counts as success. Only when nothing arrived is an error returned: the source's
  // own code, or kErrorReadFault when the read reported success.
  return r != kSuccess ? r : kErrorReadFault;
}

Result FatCache::Entry(uint32_t n, uint32_t& value) {
  value = 0;
  if (buffer_ == nullptr || source_ == nullptr) {
    // Without a FAT every cluster is taken to follow the previous one.
    value = n + 1;
    return kSuccess;
  }
  uint64_t offset = 0;
  unsigned width = 2;
  switch (geometry_.width) {
    case FatWidth::Fat32:
      offset = uint64_t{n} * 4;
      width = 4;
      break;
    case FatWidth::Fat16: offset = uint64_t{n} * 2; break;
    // FAT12 entries take a byte and a half: entry 2 starts at byte 3 and entry 3 at byte 4, and
    // both are read as two bytes.
    case FatWidth::Fat12: offset = uint64_t{n} + n / 2; break;
  }
  // Checked before any read, so an entry number beyond the table never moves the window.
  if (offset + width > fatBytes_) return kErrorInvalidParameter;
  const auto sectorSize = static_cast<uint64_t>(geometry_.sectorSize);
  const uint64_t start = windowSector_ * sectorSize;
  // An entry that straddles the window's end also reloads. The new window starts at the entry's
  // own sector, so both bytes fit unless the read came back short, which the next check catches.
  if (offset < start || offset + width > start + windowBytes_) {
    if (const Result r = LoadWindow(offset / sectorSize); r != kSuccess) return r;
    if (offset + width > windowSector_ * sectorSize + windowBytes_) return kErrorReadFault;
  }
  const uint8_t* p = buffer_.get() + (offset - windowSector_ * sectorSize);
  switch (geometry_.width) {
    case FatWidth::Fat32:
      value =
          (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24) & 0x0FFFFFFF;
      break;
    case FatWidth::Fat16: value = uint32_t{p[0]} | uint32_t{p[1]} << 8; break;
    case FatWidth::Fat12: {
      const uint32_t pair = uint32_t{p[0]} | uint32_t{p[1]} << 8;
      // Odd entries use the high 12 bits of the byte pair and even entries the low 12: bytes 0x34
      // 0x12 give 0x234 for an even entry and 0x123 for an odd one.
      value = (n & 1) != 0 ? pair >> 4 : pair & 0x0FFF;
      break;
    }
  }
  return kSuccess;
}

bool FatCache::IsEndOfChain(uint32_t value) const {
  switch (geometry_.width) {
    case FatWidth::Fat32: return value >= kFat32EndOfChain;
    case FatWidth::Fat16: return value >= kFat16EndOfChain;
    case FatWidth::Fat12: return value >= kFat12EndOfChain;
  }
  return true;
}

Result FatCache::NextCluster(uint32_t n, uint32_t& next) {
  next = 0;
  // Without a table clusters simply follow one another; the reader's own
  // geometry says where the data area ends.
  if (buffer_ == nullptr) {
    next = n + 1;
    return kSuccess;
  }
  uint32_t v = 0;
  if (const Result r = Entry(n, v); r != kSuccess) return r;
  // A zero entry is free, so the link to the next cluster is gone; the chain only goes on when the
  // neighbour is free as well.
  if (v == 0) {
    // The last cluster has no free neighbour to continue into.
    if (!geometry_.IsDataCluster(uint64_t{n} + 1)) return kSuccess;
    uint32_t following = 0;
    if (const Result r = Entry(n + 1, following); r != kSuccess) return r;
    if (following == 0) next = n + 1;
    return kSuccess;
  }
  // An end-of-chain mark leaves next at 0. A value of 1, or one above MaxCluster, is also turned
  // into 0 by the check below.
  if (!IsEndOfChain(v)) next = v;
  // A value outside the data area is damage, not a cluster to read.
  if (!geometry_.IsDataCluster(next)) next = 0;
  return kSuccess;
}

}  // namespace kestrova::fat
