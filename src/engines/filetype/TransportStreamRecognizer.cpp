#include <cstdint>

#include "engines/filetype/CarveContext.h"
#include "engines/filetype/RecognizerBytes.h"
#include "engines/filetype/Recognizers.h"

namespace kestrova {
namespace {

constexpr uint32_t kPacketBytes = 188;
constexpr uint8_t kSyncByte = 0x47;
constexpr uint32_t kProbeBytes = 4096;
// Packet starts that must hold the sync byte in the probe: 0, 188, ..., 3948.
constexpr uint32_t kProbePackets = 22;

// Every packet start inside the sector holds the sync byte.
bool SectorHoldsPacketGrid(const ByteReader& r) {
  if (r.size() < kPacketBytes || r.u8(0) != kSyncByte) return false;
  if (r.u8(1) == 0 && r.u8(2) == 0 && r.u8(3) == 0) return false;
  for (uint64_t off = 0; off < r.size(); off += kPacketBytes)
    if (r.u8(off) != kSyncByte) return false;
  return true;
}

bool ProbeHoldsPacketGrid(CarveContext& context) {
  const int32_t sectorSize = context.sectorSize;
  if (sectorSize <= 0 || sectorSize > kMaxCarveSectorSize) return false;
  const auto sectors = static_cast<int32_t>((kProbeBytes + sectorSize - 1) / sectorSize);
  uint8_t* probe = context.RecognizerScratch(static_cast<size_t>(sectors) * sectorSize);
  if (!context.ReadFromCurrent(0, sectors, probe)) return false;
  for (uint32_t k = 0; k < kProbePackets; ++k)
    if (probe[k * kPacketBytes] != kSyncByte) return false;
  return true;
}

// The sector before holds a sync byte where packets would sit if the grid ran
// on into this sector. Nothing runs on into the medium's first sector.
bool PreviousSectorContinuesGrid(CarveContext& context) {
  if (context.currentSector == 0) return false;
  const int32_t sectorSize = context.sectorSize;
  uint8_t* previous = context.RecognizerScratch(static_cast<size_t>(sectorSize));
  if (!context.ReadFromCurrent(-1, 1, previous)) return true;  // unreadable: not a start either
  for (uint32_t j = 1; kPacketBytes * j <= static_cast<uint32_t>(sectorSize); ++j)
    if (previous[sectorSize - kPacketBytes * j] == kSyncByte) return true;
  return false;
}

}  // namespace

FileTypeCode RecognizeTransportStream(const uint8_t* data, uint32_t length) {
  if (!SectorHoldsPacketGrid(recognizer::View(data, length))) return kTypeNone;
  CarveContext& context = TheCarveContext();
  if (!ProbeHoldsPacketGrid(context)) return kTypeNone;
  if (context.tsContinuation) {
    if (PreviousSectorContinuesGrid(context)) return kTypeNone;
    if (context.InCarvedTsExtent(context.startSector)) return kTypeNone;
  }
  return kTypeTs;
}

}  // namespace kestrova
