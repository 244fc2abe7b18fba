/*
 * Supplies the carve context for recognizers and end rules. Normally this is one function-static
 * instance; while an ActiveCarveContext is alive on a thread, it is the context that object lent.
 * The file also manages the work buffer's lifetime, grows the recognizer scratch buffer, and
 * performs reads relative to `currentSector`. These reads refuse any run that would start before
 * sector 0, wrap around, or not fit a signed 64-bit sector number.
 */
#include "engines/filetype/CarveContext.h"

#include <algorithm>

#include "sources/SectorSource.h"

namespace kestrova {

namespace {
// One per thread, so lending a context on one thread never changes what another thread sees.
thread_local CarveContext* lent = nullptr;
}  // namespace

CarveContext& TheCarveContext() {
  static CarveContext context;
  return lent != nullptr ? *lent : context;
}

// The previous pointer is saved so that nested lenders unwind in reverse order.
ActiveCarveContext::ActiveCarveContext(CarveContext& context) : previous_(lent) { lent = &context; }

ActiveCarveContext::~ActiveCarveContext() { lent = previous_; }

void CarveContext::AllocateWorkBuffer() {
  if (workBuffer == nullptr) workBuffer = std::make_unique<uint8_t[]>(kCarveWorkBufferBytes);
}

void CarveContext::ReleaseWorkBuffer() { workBuffer.reset(); }

bool CarveContext::InCarvedTsExtent(uint64_t sector) const {
  return std::any_of(tsExtents.begin(), tsExtents.end(),
                     [sector](const TsExtent& e) { return sector >= e.first && sector <= e.last; });
}

bool CarveContext::ReadFromCurrent(int64_t offset, int32_t count, uint8_t* out) const {
  if (source == nullptr || !source->IsOpen() || out == nullptr) return false;
  if (sectorSize <= 0 || sectorSize > kMaxCarveSectorSize || count <= 0) return false;
  // For a negative offset, `currentSector` must be at least its magnitude: with current 3 and
  // offset -5 the read is refused.
  if (offset < 0 && currentSector < uint64_t{0} - static_cast<uint64_t>(offset)) return false;
  const uint64_t first = currentSector + static_cast<uint64_t>(offset);
  if (offset > 0 && first < currentSector) return false;  // wrapped
  // ReadSectors takes a signed sector number, so larger values are refused.
  if (first > static_cast<uint64_t>(INT64_MAX)) return false;
  int32_t read = 0;
  // A short read counts as failure, just like an error result.
  return source->ReadSectors(out, static_cast<int64_t>(first), count, sectorSize, &read) == kSuccess &&
         read == count;
}

uint64_t CarveContext::SectorsLeftFromCurrent() const {
  if (source == nullptr || !source->IsOpen()) return 0;
  const auto total = static_cast<uint64_t>(std::max<int64_t>(source->TotalSectors(), 0));
  return currentSector < total ? total - currentSector : 0;
}

uint8_t* CarveContext::RecognizerScratch(size_t bytes) {
  // The buffer only grows, and a resize may move it, so pointers from earlier calls must not be
  // kept.
  if (scratch_.size() < bytes) scratch_.resize(bytes);
  return scratch_.data();
}

}  // namespace kestrova
