// Hands every sector of one swept chunk to exactly one engine: NTFS FILE
// records to the formatted NTFS engine, FAT directory starts and directory
// sectors to the formatted FAT engine, everything else to the carving engine.
#include <exception>
#include <span>

#include "engines/deep/CProfessionalRecovery.h"
#include "engines/fatformat/IsFatDirectorySector.h"
#include "engines/filetype/CarveContext.h"

namespace kestrova {

// Returns how far the walk went, in sectors from the chunk start. A carved
// file that runs past the chunk's end makes that more than `sectors` (the
// next chunk starts behind the file); a stop leaves it at the sector where
// the stop took effect, so the saved place points there.
uint64_t CProfessionalRecovery::ClassifyChunk(const uint8_t* buffer, uint32_t sectors, uint64_t firstSector,
                                              const DeepResumeValues& values, int32_t remainingSeconds,
                                              Result& result, bool& stopped) {
  stopped = false;
  result = kSuccess;
  const auto size = static_cast<size_t>(sectorSize_);
  uint64_t offset = 0;
  try {
    while (offset < sectors) {
      const uint8_t* at = buffer + offset * size;
      const std::span<const uint8_t> rest(at, (sectors - offset) * size);
      const std::span<const uint8_t> sector(at, size);
      const uint64_t absolute = firstSector + offset;
      if (ntfs_.IsSweptFileRecord(rest)) {
        result = ntfs_.OfferSweptRecord(rest, absolute);
        ++offset;
        continue;
      }
      if (CProfessionalFatRecovery::IsDirectoryStart(sector)) {
        result = fat_.OnDirectoryStart(sector, absolute);
        ++offset;
        continue;
      }
      if (fat::IsFatDirectorySector(at, static_cast<uint32_t>(size))) {
        result = fat_.OnDirectorySector(sector, absolute);
        ++offset;
        continue;
      }
      uint64_t skip = 1;
      uint64_t filesFound = static_cast<uint64_t>(values.filesFound);
      result = carve_.CarveAtSector(sectorSize_, at, static_cast<uint32_t>(size), absolute,
                                    static_cast<uint64_t>(values.sectorsDone), total_, remainingSeconds,
                                    &source_, skip, filesFound);
      if (result == STOP_BY_USER) {
        const int32_t code = TheCarveContext().cancelCode;
        if (code != 0) result = code;
        stopped = true;
        return offset;
      }
      offset += result == kSuccess && skip > 0 ? skip : 1;
    }
  } catch (const std::exception&) {
    // A failure inside one chunk ends only that chunk's classification.
    return sectors;
  }
  return offset;
}

}  // namespace kestrova
