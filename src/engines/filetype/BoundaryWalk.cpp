/*
 * Measures a carved file by reading on from its identified sector. BoundaryWalk reads chunks
 * through the carve context's source and asks IsFileBoundary where another file or metadata
 * begins. It passes each chunk, addressed by file offset, to the rule's footer step as a
 * WalkChunk. FooterCarry keeps the tail of earlier chunks so ForEach can match a footer split
 * between reads, and the Find helpers are built on ForEach.
 */
#include "engines/filetype/BoundaryWalk.h"

#include <algorithm>
#include <array>

#include "engines/filetype/CarveContext.h"
#include "engines/filetype/FileBoundary.h"
#include "sources/SectorSource.h"

namespace kestrova {

bool WalkChunk::Has(uint64_t offset, uint64_t length) const {
  const uint64_t first = bytesBefore - beforeSize;
  // The visible range is [bytesBefore - beforeSize, bytesBefore + size). The length test uses
  // subtraction so offset + length cannot overflow. Example: bytesBefore 512, beforeSize 32 and
  // size 1024 hold offsets 480 to 1535.
  return offset >= first && offset <= bytesBefore + size && length <= bytesBefore + size - offset;
}

uint8_t WalkChunk::At(uint64_t offset) const {
  if (!Has(offset, 1)) return 0;
  if (offset >= bytesBefore) return data[offset - bytesBefore];
  // Offset 511 with beforeSize 32 reads before[31], the last carried byte.
  return before[beforeSize - (bytesBefore - offset)];
}

uint32_t WalkChunk::U32be(uint64_t offset) const {
  uint32_t v = 0;
  for (uint64_t i = 0; i < 4; ++i) v = (v << 8) | At(offset + i);
  return v;
}

bool WalkChunk::TailClean(uint64_t end) const {
  if (sectorSize == 0 || end % sectorSize == 0) return true;
  // With 512-byte sectors, end 700 checks bytes 700 to 1023. Bytes past the chunk cannot be seen
  // and count as clean.
  const uint64_t sectorEnd = end - end % sectorSize + sectorSize;
  for (uint64_t off = end; off < sectorEnd && Has(off, 1); ++off)
    if (At(off) != 0) return false;
  return true;
}

uint64_t WalkChunk::FindFirst(std::string_view pattern, bool tailClean) const {
  uint64_t found = kNotFound;
  ForEach(pattern, [&](uint64_t off) {
    // Returning false skips a match that is not tail-clean and keeps the search going.
    if (tailClean && !TailClean(off + pattern.size())) return false;
    found = off;
    return true;
  });
  return found;
}

uint64_t WalkChunk::FindLast(std::string_view pattern, uint64_t limit) const {
  uint64_t found = kNotFound;
  ForEach(pattern, [&](uint64_t off) {
    // Matches arrive in file order, so the first one at or past the limit ends the search, and the
    // last one kept is the answer.
    if (off >= limit) return true;
    found = off;
    return false;
  });
  return found;
}

uint64_t WalkChunk::FindLastPreferWalked(std::string_view pattern) const {
  const uint64_t walked = FindLast(pattern, walkedEnd);
  return walked != kNotFound ? walked : FindLast(pattern);
}

WalkChunk IdentifiedSectorChunk(const uint8_t* data, uint32_t length) {
  WalkChunk chunk;
  chunk.data = data;
  chunk.size = data != nullptr ? length : 0;
  // The sector size is raised to at least 1, which keeps TailClean's modulo defined.
  chunk.sectorSize = static_cast<uint32_t>(std::max(TheCarveContext().sectorSize, 1));
  chunk.walkedEnd = chunk.size;
  return chunk;
}

namespace {

// The last kFooterCarryBytes of the bytes seen so far.
class FooterCarry {
 public:
  FooterCarry(const uint8_t* first, uint32_t length) { Push(first, length); }
  void Push(const uint8_t* bytes, size_t length) {
    if (bytes == nullptr) return;
    if (length >= bytes_.size()) {
      std::copy(bytes + length - bytes_.size(), bytes + length, bytes_.begin());
      size_ = bytes_.size();
      return;
    }
    // Example with 32 bytes held: pushing 10 keeps the newest 22, moves them to the front and
    // appends the 10 new ones. Pushing 32 or more bytes keeps only the input's last 32.
    const size_t keep = std::min(size_, bytes_.size() - length);
    std::copy(bytes_.begin() + static_cast<std::ptrdiff_t>(size_ - keep),
              bytes_.begin() + static_cast<std::ptrdiff_t>(size_), bytes_.begin());
    std::copy(bytes, bytes + length, bytes_.begin() + static_cast<std::ptrdiff_t>(keep));
    size_ = keep + length;
  }
  const uint8_t* data() const { return bytes_.data(); }
  size_t size() const { return size_; }

 private:
  std::array<uint8_t, kFooterCarryBytes> bytes_{};
  size_t size_ = 0;
};

// Progress while a rule walks: the scan's own figures plus the sectors this
// rule has read, offset by 10 as the scan's carving stage shows it.
int32_t ReportWalkProgress(const CarveContext& c, uint64_t sectorsRead) {
  if (c.progress == nullptr) return 0;
  const uint64_t done = c.sectorsDone + sectorsRead;
  // A scan that does not know its total still shows the stage's start.
  const uint64_t percent = c.totalSectors != 0 ? done * 100 / c.totalSectors : 0;
  // The percent is clamped before 10 is added, so the sum fits in int32. Example: 50 of 1000
  // sectors reports 15.
  return c.progress(c.callbackContext, static_cast<int32_t>(std::min<uint64_t>(percent, INT32_MAX - 10) + 10),
                    c.weightPercent, c.remainingSeconds, done, c.totalSectors, c.filesFound);
}

// Sectors the walk may still read from `next` on: the cap, the chunk and the
// end of the medium all bound it.
int32_t SectorsToRead(const CarveContext& c, uint64_t next, uint64_t capLeft, uint64_t chunkSectors) {
  // A negative sector total counts as zero. Taking the minimum with chunkSectors bounds the value
  // cast to int32.
  const auto total = static_cast<uint64_t>(std::max<int64_t>(c.source->TotalSectors(), 0));
  const uint64_t onMedium = next < total ? total - next : 0;
  return static_cast<int32_t>(std::min({capLeft, chunkSectors, onMedium}));
}

}  // namespace

uint64_t BoundaryWalk(const uint8_t* first, uint32_t firstLength, const WalkRules& rules) {
  CarveContext& c = TheCarveContext();
  const auto sectorSize = static_cast<uint64_t>(c.sectorSize);
  // The size starts as the identified sector itself. It is returned unchanged when no usable
  // source or sector size is set.
  uint64_t size = sectorSize;
  if (c.sectorSize <= 0 || c.sectorSize > kMaxCarveSectorSize || c.source == nullptr || !c.source->IsOpen())
    return size;
  c.AllocateWorkBuffer();
  uint8_t* buffer = c.workBuffer.get();
  const uint64_t chunkSectors = kCarveWorkBufferBytes / sectorSize;
  // The cap is converted to whole sectors, and any remainder is dropped.
  uint64_t capLeft = rules.capBytes / sectorSize;
  uint64_t sectorsRead = 0;
  // Only a whole identified sector lines up with the chunks that follow it.
  if (first == nullptr || firstLength < sectorSize) {
    first = nullptr;
    firstLength = 0;
  } else {
    firstLength = static_cast<uint32_t>(sectorSize);
  }
  FooterCarry carry(first, firstLength);

  while (capLeft > 0 && !(rules.settled != nullptr && *rules.settled)) {
    // The identified sector is startSector, so reading begins one sector past it.
    const uint64_t next = c.startSector + 1 + sectorsRead;
    const int32_t want = SectorsToRead(c, next, capLeft, chunkSectors);
    int32_t got = 0;
    if (want <= 0 || next > static_cast<uint64_t>(INT64_MAX) ||
        c.source->ReadSectors(buffer, static_cast<int64_t>(next), want, c.sectorSize, &got) != kSuccess ||
        got <= 0)
      break;
    const auto r = static_cast<uint64_t>(got);
    sectorsRead += r;
    if (const int32_t answer = ReportWalkProgress(c, sectorsRead); answer != 0) {
      c.cancelCode = answer;
      break;
    }
    // The boundary test advances the current sector as it goes, so a
    // recognizer that reads further reads relative to the sector it tests.
    c.currentSector = next - 1;
    // A result below r is the index of the first sector in the buffer that starts another file or
    // holds metadata.
    const uint32_t boundary = IsFileBoundary(buffer, static_cast<uint32_t>(r), rules.ignoredCode);
    const bool atBoundary = boundary < r;
    if (rules.footer != nullptr) {
      WalkChunk chunk;
      chunk.data = buffer;
      chunk.size = r * sectorSize;
      // The chunk's file offset is the size measured so far.
      chunk.bytesBefore = size;
      // For the first chunk, when the rule asks, the whole identified sector becomes `before` and
      // is searched too. Otherwise only the carried tail is visible.
      if (sectorsRead == r && rules.footerSeesFirstSector && first != nullptr) {
        chunk.before = first;
        chunk.beforeSize = firstLength;
        chunk.searchBefore = true;
      } else {
        chunk.before = carry.data();
        chunk.beforeSize = carry.size();
      }
      chunk.sectorSize = static_cast<uint32_t>(sectorSize);
      // Example: size 512, r 128 and boundary 3 give walkedEnd 512 + 3 * 512 = 2048.
      chunk.walkedEnd = size + (atBoundary ? boundary : r) * sectorSize;
      if (rules.footer(rules.footerState, chunk, size)) return size;
      // The carry is fed after the footer step, so the next chunk sees this chunk's tail.
      carry.Push(buffer, chunk.size);
    }
    // The file ends where the boundary sector begins, and no bytes from that sector on are
    // counted.
    if (atBoundary) return size + boundary * sectorSize;
    size += r * sectorSize;
    capLeft -= r;
  }
  return size;
}

}  // namespace kestrova
