#pragma once
// The state that one identification shares with its recognizers and end
// rules: where sectors come from, which sector is being looked at, progress
// fields passed through to the scan's callback, and what earlier
// identifications of the same sweep left behind (transport-stream flags and
// the extents of streams already carved). One record serves the whole
// process; identification runs on one thread at a time, so it takes no lock.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Callbacks.h"

namespace kestrova {

class SectorSource;

inline constexpr size_t kCarveWorkBufferBytes = 65536;

// First and last sector of a transport stream carved in the current sweep.
struct TsExtent {
  uint64_t first = 0;
  uint64_t last = 0;
};
using TsExtentList = std::vector<TsExtent>;

struct CarveContext {
  int32_t sectorSize = 512;
  SectorSource* source = nullptr;
  uint64_t startSector = 0;
  // Starts equal to startSector; the boundary test advances it by one per
  // sector it examines, and recognizers that read more data read relative
  // to it.
  uint64_t currentSector = 0;

  // Scratch for the end rules: allocated when the deep scan is built,
  // released when the carving engine goes away.
  std::unique_ptr<uint8_t[]> workBuffer;

  ScanProgressCallback progress = nullptr;
  void* callbackContext = nullptr;
  int32_t weightPercent = WeightOf(ScanPhase::kWholeScan);
  uint64_t sectorsDone = 0;
  uint64_t totalSectors = 0;
  int32_t remainingSeconds = 0;
  uint64_t filesFound = 0;
  // Last non-zero answer of the progress callback during an end rule.
  int32_t cancelCode = 0;

  // Set between identifications of one sweep so that a transport-stream
  // packet grid that merely continues is not taken for a new stream.
  bool tsContinuation = false;
  // Set when the last identification found an M2TS stream.
  bool m2tsFollow = false;
  TsExtentList tsExtents;

  void AllocateWorkBuffer();
  void ReleaseWorkBuffer();
  bool InCarvedTsExtent(uint64_t sector) const;

  // Reads `count` sectors starting `offset` sectors from the current sector
  // into `out` (count × sectorSize bytes). False when there is no source, the
  // sector size is unusable, the run leaves the medium or the read fails.
  bool ReadFromCurrent(int64_t offset, int32_t count, uint8_t* out) const;
  // Sectors of the medium at and after the current sector (0 without a source).
  uint64_t SectorsLeftFromCurrent() const;

  // A reusable buffer of at least `bytes` bytes for the recognizers that read
  // further sectors, so that identification allocates only when it first
  // needs a larger one.
  uint8_t* RecognizerScratch(size_t bytes);

 private:
  std::vector<uint8_t> scratch_;
};

// Sector sizes the recognizers' own reads accept.
inline constexpr int32_t kMaxCarveSectorSize = 65536;

// The context the recognizers and end rules of this thread work in: the
// sweep's own, unless an ActiveCarveContext lends them another.
CarveContext& TheCarveContext();

// Makes `context` the one TheCarveContext() answers on this thread for the
// lifetime of the object, so that a check outside the sweep (a quick or
// formatted engine testing one file's content) never disturbs what the
// sweep keeps between its identifications.
class ActiveCarveContext {
 public:
  explicit ActiveCarveContext(CarveContext& context);
  ~ActiveCarveContext();
  ActiveCarveContext(const ActiveCarveContext&) = delete;
  ActiveCarveContext& operator=(const ActiveCarveContext&) = delete;

 private:
  CarveContext* previous_;
};

}  // namespace kestrova
