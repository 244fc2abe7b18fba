/*
 * Gives formats that have no footer to search for an end rule. Each End function passes its own
 * byte cap to BoundaryWalk through WalkRules and returns whatever the walk reports.
 */
#include "engines/filetype/BoundaryWalk.h"
#include "engines/filetype/EndRules.h"

namespace kestrova {

namespace {

// Formats with no footer worth looking for: the next boundary or the cap
// ends them. The caps bound the reading a false start can cause.
uint64_t WalkOnly(const uint8_t* data, uint32_t length, uint64_t capBytes) {
  // Only the cap is set here; every other field of WalkRules keeps its default. As a result, these
  // functions differ from one another only in their cap.
  WalkRules rules;
  rules.capBytes = capBytes;
  return BoundaryWalk(data, length, rules);
}

}  // namespace

// Caps grow with how large a file of each format can be: 128 MiB here, 256 MiB for the next three
// formats, and up to 64 GiB for Matroska.
uint64_t EndPsd(const uint8_t* data, uint32_t length) { return WalkOnly(data, length, 128 * kMiB); }
uint64_t EndTiff(const uint8_t* data, uint32_t length) { return WalkOnly(data, length, 128 * kMiB); }
uint64_t EndMp2(const uint8_t* data, uint32_t length) { return WalkOnly(data, length, 256 * kMiB); }
uint64_t EndMmf(const uint8_t* data, uint32_t length) { return WalkOnly(data, length, 256 * kMiB); }
uint64_t EndFla(const uint8_t* data, uint32_t length) { return WalkOnly(data, length, 256 * kMiB); }
uint64_t End3gp(const uint8_t* data, uint32_t length) { return WalkOnly(data, length, 6 * kGiB); }
uint64_t EndQuickTime(const uint8_t* data, uint32_t length) { return WalkOnly(data, length, 6 * kGiB); }
uint64_t EndFlv(const uint8_t* data, uint32_t length) { return WalkOnly(data, length, 6 * kGiB); }
uint64_t EndGzip(const uint8_t* data, uint32_t length) { return WalkOnly(data, length, 6 * kGiB); }
uint64_t EndM2ts(const uint8_t* data, uint32_t length) { return WalkOnly(data, length, 6 * kGiB); }
uint64_t EndMxf(const uint8_t* data, uint32_t length) { return WalkOnly(data, length, 6 * kGiB); }
uint64_t EndMatroska(const uint8_t* data, uint32_t length) { return WalkOnly(data, length, 64 * kGiB); }
// These stores can be large, so they get caps of 2 GiB to 4 GiB instead of the small caps of the
// image formats.
uint64_t EndPst(const uint8_t* data, uint32_t length) { return WalkOnly(data, length, 2 * kGiB); }
uint64_t EndDbx(const uint8_t* data, uint32_t length) { return WalkOnly(data, length, 2 * kGiB); }
uint64_t EndSqlite(const uint8_t* data, uint32_t length) { return WalkOnly(data, length, 4 * kGiB); }

}  // namespace kestrova
