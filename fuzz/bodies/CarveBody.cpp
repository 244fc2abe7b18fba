// Identification and the end rules over a fuzzed medium: every one of the
// first sectors is identified the way a deep sweep does, with the sweep's
// transport-stream state carried from one sector to the next.
//
// Input: one byte of settings (sector size, short reads), then the medium.
#include "FuzzBodies.h"
#include "FuzzSupport.h"
#include "engines/filetype/CarveContext.h"
#include "engines/filetype/IdentifyFile.h"

using namespace kestrova;

namespace {

constexpr size_t kMaxInputBytes = size_t{1} << 20;
constexpr uint64_t kMaxStarts = 16;

int32_t Progress(void*, int32_t, int32_t, int32_t, uint64_t, uint64_t, uint64_t) { return 0; }

}  // namespace

int fuzz::CarveBody(const uint8_t* data, size_t size) {
  if (size < 2 || size > kMaxInputBytes) return 0;
  static constexpr int32_t kSectorSizes[] = {512, 512, 1024, 4096};
  const int32_t sectorSize = kSectorSizes[data[0] & 0x03];

  std::vector<uint8_t> bytes(data + 1, data + size);
  bytes.resize((bytes.size() + sectorSize - 1) / sectorSize * sectorSize, 0);
  const std::vector<uint8_t> sectors = bytes;
  SectorSource source;
  fuzz::OpenMemory(source, std::move(bytes), sectorSize, fuzz::MaxReadFromByte(data[0] >> 4));

  CarveContext& c = TheCarveContext();
  c.AllocateWorkBuffer();
  c.tsContinuation = false;
  c.m2tsFollow = false;
  c.tsExtents.clear();
  c.progress = (data[0] & 0x04) != 0 ? &Progress : nullptr;
  c.callbackContext = nullptr;

  const uint64_t count = sectors.size() / static_cast<size_t>(sectorSize);
  for (uint64_t s = 0; s < count && s < kMaxStarts; ++s) {
    IdentifiedFile out;
    CarveProgress progress;
    progress.totalSectors = count;
    progress.sectorsDone = s;
    (void)IdentifyFile(sectorSize, &source, sectors.data() + s * static_cast<size_t>(sectorSize),
                       static_cast<uint32_t>(sectorSize), s, progress, out);
  }
  c.progress = nullptr;
  return 0;
}
