#include <algorithm>
#include <string_view>

#include "core/ByteReader.h"
#include "engines/filetype/BoundaryWalk.h"
#include "engines/filetype/CarveContext.h"
#include "engines/filetype/EndRules.h"
#include "sources/SectorSource.h"

namespace kestrova {

namespace {

using namespace std::string_view_literals;

constexpr uint64_t kCompoundCap = 128 * kMiB - 1;
constexpr uint32_t kHeaderFatEntries = 109;  // DIFAT entries in the header
constexpr uint32_t kLastRegularSector = 0xFFFFFFFA;
constexpr uint32_t kFirstSpecialValue = 0xFFFFFFFC;  // DIFAT/FAT markers and end of chain
constexpr uint32_t kFreeEntry = 0xFFFFFFFF;

constexpr std::string_view kClassInfoHeader = "\x01\x00\xFE\xFF\x03\x0A"sv;
constexpr std::string_view kWordUserType = "Microsoft Office Word \xCE\xC4\xB5\xB5"sv;

struct CompoundHeader {
  uint32_t shift = 0;  // compound sector = 2^shift bytes
  uint32_t fatSectors = 0;
  uint32_t miniFatSectors = 0;
  uint32_t firstDifat = 0;
  uint32_t difatSectors = 0;
  ByteReader header;

  uint32_t SectorBytes() const { return uint32_t{1} << shift; }
  uint32_t EntriesPerSector() const { return SectorBytes() / 4; }
};

CompoundHeader ReadHeader(const ByteReader& r) {
  CompoundHeader h;
  h.shift = r.u16le(30);
  h.fatSectors = r.u32le(44);
  h.miniFatSectors = r.u32le(64);
  h.firstDifat = r.u32le(68);
  h.difatSectors = r.u32le(72);
  h.header = r;
  return h;
}

// Counts that a real compound file can carry; a header of a fatter file
// than the format can address, or one whose DIFAT chain disagrees with its
// FAT count, is measured by walking instead.
bool HeaderIsConsistent(const CompoundHeader& h) {
  if (h.shift != 9 && h.shift != 12) return false;
  const uint64_t limit = uint64_t{kLastRegularSector >> (h.shift - 2)} + 1;
  if (limit < h.fatSectors || limit < h.miniFatSectors) return false;
  if (limit / (h.EntriesPerSector() - 1) + 1 < h.difatSectors) return false;
  if (h.fatSectors == 0) return false;
  if (h.difatSectors == 0) return h.fatSectors <= kHeaderFatEntries;
  return h.fatSectors > kHeaderFatEntries - 1;
}

// Compound sector x lies 2^shift × (x + 1) bytes into the file, whatever the
// medium's sector size. Null when it cannot be read.
const uint8_t* ReadCompoundSector(const CompoundHeader& h, uint32_t x) {
  CarveContext& c = TheCarveContext();
  if (c.sectorSize <= 0 || c.sectorSize > kMaxCarveSectorSize || c.source == nullptr) return nullptr;
  const auto sectorSize = static_cast<uint64_t>(c.sectorSize);
  const uint64_t offset = (uint64_t{x} + 1) << h.shift;
  const uint64_t within = offset % sectorSize;
  const uint64_t count = (within + h.SectorBytes() + sectorSize - 1) / sectorSize;
  if (count * sectorSize > kCarveWorkBufferBytes) return nullptr;
  c.AllocateWorkBuffer();
  if (!c.ReadFromCurrent(static_cast<int64_t>(offset / sectorSize), static_cast<int32_t>(count),
                         c.workBuffer.get()))
    return nullptr;
  return c.workBuffer.get() + within;
}

// The FAT sector that holds the file's last allocation entries, found
// through the header's DIFAT array or the DIFAT chain. False when the chain
// ends early or cannot be read: a value left from an earlier DIFAT sector
// names no FAT sector.
bool FindLastFatSector(const CompoundHeader& h, uint32_t& last) {
  if (h.difatSectors == 0) {
    last = h.header.u32le(76 + 4 * uint64_t{h.fatSectors - 1});
    return h.header.ok();
  }
  const uint32_t perDifat = h.EntriesPerSector() - 1;  // the last entry links the next DIFAT sector
  uint32_t x = h.firstDifat;
  for (uint32_t k = 1;; ++k) {
    if (x >= kFirstSpecialValue) return false;
    const uint8_t* sector = ReadCompoundSector(h, x);
    if (sector == nullptr) return false;
    const ByteReader difat(sector, h.SectorBytes());
    if (k == h.difatSectors) {
      const uint32_t o = (h.fatSectors - kHeaderFatEntries) % perDifat;
      last = difat.u32le(4 * uint64_t{o == 0 ? perDifat - 1 : o - 1});
      return true;
    }
    x = difat.u32le(4 * uint64_t{perDifat});
  }
}

// Free entries at the end of the last FAT sector: allocation beyond the file.
uint32_t TrailingFreeEntries(const CompoundHeader& h, uint32_t fatSector) {
  const uint8_t* sector = ReadCompoundSector(h, fatSector);
  if (sector == nullptr) return 0;
  const ByteReader fat(sector, h.SectorBytes());
  uint32_t t = 0;
  while (t < h.EntriesPerSector() && fat.u32le(4 * uint64_t{h.EntriesPerSector() - 1 - t}) == kFreeEntry) ++t;
  return t;
}

// ---- fallback: a Word document's class-information stream
struct WordUserTypeState {
  bool headerSeen = false;
};

bool EndsAfterWordUserType(void* state, const WalkChunk& chunk, uint64_t& size) {
  auto* s = static_cast<WordUserTypeState*>(state);
  if (!s->headerSeen) s->headerSeen = chunk.FindFirst(kClassInfoHeader) != kNotFound;
  if (!s->headerSeen) return false;
  const uint64_t at = chunk.FindFirst(kWordUserType);
  if (at == kNotFound) return false;
  const uint64_t end = at + kWordUserType.size();
  size = (end + chunk.sectorSize - 1) / chunk.sectorSize * chunk.sectorSize;
  return true;
}

uint64_t WalkCompoundFile(const uint8_t* data, uint32_t length) {
  WordUserTypeState state;
  WalkRules rules;
  rules.capBytes = kCompoundCap;
  rules.footer = EndsAfterWordUserType;
  rules.footerState = &state;
  return BoundaryWalk(data, length, rules);
}

}  // namespace

// The last FAT sector's free tail tells how many compound sectors the file
// allocates; the header sector comes on top.
uint64_t EndCompoundFile(const uint8_t* data, uint32_t length) {
  const CompoundHeader h = ReadHeader(data != nullptr ? ByteReader(data, length) : ByteReader());
  uint32_t lastFat = 0;
  if (!HeaderIsConsistent(h) || !FindLastFatSector(h, lastFat)) return WalkCompoundFile(data, length);
  const uint32_t t = TrailingFreeEntries(h, lastFat);
  const uint64_t sectors = uint64_t{h.fatSectors} * h.EntriesPerSector() + 1 - t;
  return std::min(sectors << h.shift, kCompoundCap);
}

}  // namespace kestrova
