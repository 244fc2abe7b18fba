#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/ByteReader.h"
#include "engines/filetype/BoundaryWalk.h"
#include "engines/filetype/CarveContext.h"
#include "engines/filetype/EndRules.h"
#include "sources/SectorSource.h"

namespace kestrova {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kAsfFilePropertiesObject =
    "\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65"sv;
constexpr uint64_t kAsfHeaderObjectBytes = 30;
constexpr uint64_t kAsfFileSizeField = 40;
constexpr uint64_t kAsfFlagsField = 88;
constexpr uint32_t kAsfBroadcastFlag = 1;

uint64_t OneSector() { return static_cast<uint64_t>(std::max(TheCarveContext().sectorSize, 0)); }

ByteReader View(const uint8_t* data, uint32_t length) {
  return data != nullptr ? ByteReader(data, length) : ByteReader();
}

// The first 64 KiB of the file (fewer at the end of the medium) in the work
// buffer, for headers whose tables do not fit in one sector. Empty when the
// read fails.
ByteReader ReadFileHead() {
  CarveContext& c = TheCarveContext();
  if (c.sectorSize <= 0 || c.sectorSize > kMaxCarveSectorSize || c.source == nullptr || !c.source->IsOpen())
    return {};
  const auto total = static_cast<uint64_t>(std::max<int64_t>(c.source->TotalSectors(), 0));
  if (c.startSector >= total) return {};
  const uint64_t sectors = std::min<uint64_t>(kCarveWorkBufferBytes / c.sectorSize, total - c.startSector);
  c.AllocateWorkBuffer();
  int32_t got = 0;
  if (c.source->ReadSectors(c.workBuffer.get(), static_cast<int64_t>(c.startSector),
                            static_cast<int32_t>(sectors), c.sectorSize, &got) != kSuccess)
    return {};
  return ByteReader(c.workBuffer.get(), static_cast<size_t>(got) * static_cast<size_t>(c.sectorSize));
}

}  // namespace

uint64_t EndRiff(const uint8_t* data, uint32_t length) { return uint64_t{View(data, length).u32le(4)} + 8; }

uint64_t EndBmp(const uint8_t* data, uint32_t length) {
  return std::min<uint64_t>(View(data, length).u32le(2), 128 * kMiB);
}

// A compressed movie states only its inflated length, so nothing in the
// header tells where it ends.
uint64_t EndSwf(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  if (!r.Matches(0, "FWS")) return OneSector();
  return std::min<uint64_t>(r.u32le(4), 256 * kMiB);
}

uint64_t EndCabinet(const uint8_t* data, uint32_t length) {
  return std::min<uint64_t>(View(data, length).u32le(8), 1 * kGiB);
}

// A broadcast stream's size field is not meaningful; nor is one the sector
// cuts short.
uint64_t EndAsf(const uint8_t* data, uint32_t length) {
  const ByteReader r = View(data, length);
  if (r.size() <= kAsfHeaderObjectBytes) return OneSector();
  const uint8_t* from = r.data() + kAsfHeaderObjectBytes;
  const void* hit = ::memmem(from, r.size() - kAsfHeaderObjectBytes, kAsfFilePropertiesObject.data(),
                             kAsfFilePropertiesObject.size());
  if (hit == nullptr) return OneSector();
  const auto object = static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - r.data());
  if (!r.Has(object + kAsfFlagsField, 4) || (r.u32le(object + kAsfFlagsField) & kAsfBroadcastFlag) != 0)
    return OneSector();
  return std::min<uint64_t>(r.u64le(object + kAsfFileSizeField), 256 * kMiB);
}

// The file ends with the table that ends last.
uint64_t EndTrueType(const uint8_t* data, uint32_t length) {
  ByteReader r = View(data, length);
  const uint64_t tables = r.u16be(4);
  if (!r.Has(12, 16 * tables)) {
    r = ReadFileHead();
    if (r.size() == 0) return OneSector();
  }
  uint64_t end = 0;
  for (uint64_t i = 0; i < tables && r.Has(12 + 16 * i, 16); ++i) {
    const uint64_t record = 12 + 16 * i;
    end = std::max<uint64_t>(end, uint64_t{r.u32be(record + 8)} + r.u32be(record + 12));
  }
  return end;
}

// The images follow the directory in order, so the last one ends the file.
uint64_t EndIcon(const uint8_t* data, uint32_t length) {
  ByteReader r = View(data, length);
  const uint64_t images = r.u16le(4);
  if (images == 0) return OneSector();
  const uint64_t last = 6 + 16 * (images - 1);
  if (!r.Has(last, 16)) {
    r = ReadFileHead();
    if (!r.Has(last, 16)) return OneSector();
  }
  return uint64_t{r.u32le(last + 12)} + r.u32le(last + 8);
}

}  // namespace kestrova
