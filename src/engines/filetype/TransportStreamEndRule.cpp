#include <algorithm>

#include "engines/filetype/BoundaryWalk.h"
#include "engines/filetype/CarveContext.h"
#include "engines/filetype/EndRules.h"

namespace kestrova {

namespace {

constexpr uint64_t kPacketBytes = 188;
constexpr uint8_t kSyncByte = 0x47;

// The packet grid that started in the identified sector, followed across
// the chunks until a packet start lacks its sync byte.
struct PacketGrid {
  uint64_t next = 0;  // file offset of the next packet start to examine
  uint64_t end = 0;   // where the stream ends as far as the grid is known
  bool broken = false;
};

bool FollowGrid(void* state, const WalkChunk& chunk, uint64_t& /*size*/) {
  auto* grid = static_cast<PacketGrid*>(state);
  const uint64_t chunkEnd = chunk.bytesBefore + chunk.size;
  while (!grid->broken && grid->next < chunkEnd) {
    if (grid->next < chunk.bytesBefore || chunk.data[grid->next - chunk.bytesBefore] != kSyncByte) {
      grid->end = grid->next;
      grid->broken = true;
      break;
    }
    grid->next += kPacketBytes;
    grid->end = grid->next;
  }
  return false;
}

}  // namespace

// The stream ends at the first packet that breaks the grid, or at the walk's
// boundary. Its sectors are remembered so that a later sector of the same
// stream is not taken for a new one.
uint64_t EndTransportStream(const uint8_t* data, uint32_t length) {
  CarveContext& c = TheCarveContext();
  const auto sectorSize = static_cast<uint64_t>(std::max(c.sectorSize, 1));
  PacketGrid grid;
  grid.next = sectorSize - sectorSize % kPacketBytes + kPacketBytes;
  grid.end = grid.next;
  WalkRules rules;
  rules.capBytes = 64 * kGiB;
  rules.footer = FollowGrid;
  rules.footerState = &grid;
  rules.settled = &grid.broken;
  const uint64_t size = std::min(BoundaryWalk(data, length, rules), grid.end);
  const uint64_t sectors = std::max<uint64_t>((size + sectorSize - 1) / sectorSize, 1);
  c.tsExtents.push_back({c.startSector, c.startSector + sectors - 1});
  return size;
}

}  // namespace kestrova
