#pragma once
// Reading a carved file back: its sectors lie one after the other from the
// record's entry sector, so copies and previews read them in 64 KiB runs.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/Callbacks.h"
#include "core/FoundItemRecord.h"
#include "core/ResultCode.h"

namespace kestrova {

class SectorSource;

// Delivers the file's bytes chunk by chunk; the last chunk is cut to the
// file's size.
class CarvedFileReader {
 public:
  CarvedFileReader(SectorSource& source, int32_t sectorSize, uint64_t firstSector, uint64_t size);
  // The next chunk (length 0 at the end). kErrorReadFault when a read yields no sector,
  // another read error as the source gives it, kErrorInvalidParameter for an unusable sector size.
  Result Next(const uint8_t*& data, uint32_t& length);
  uint64_t Size() const { return size_; }
  uint64_t Delivered() const { return delivered_; }

 private:
  SectorSource& source_;
  int32_t sectorSize_;
  uint64_t firstSector_;
  uint64_t size_;
  uint64_t sectorsRead_ = 0;
  uint64_t delivered_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
};

struct CarvedCopyProgress {
  CopyProgressCallback callback = nullptr;
  void* user = nullptr;
};

// Creates a new file at `destination` (a taken name gets "(n)"; nothing is
// overwritten) and copies the record's bytes into it. 0, a positive error
// (the partial file stays) or a callback's stop code.
Result CopyCarvedFile(SectorSource& source, int32_t sectorSize, const FoundItemRecord& record,
                      const std::string& destination, const CarvedCopyProgress& progress);

struct CarvedPreviewProgress {
  PreviewProgressCallback callback = nullptr;
  void* user = nullptr;
};

// Extracts the record into the preview temporary its extension calls for
// (in `workingFolder`), or into `buffer` (capacity in `inOutBytes`, bytes
// copied out). A failed extraction's temporary file is deleted.
Result ExtractCarvedFile(SectorSource& source, int32_t sectorSize, const FoundItemRecord& record,
                         std::string_view workingFolder, std::string& tempPath, uint8_t* buffer,
                         uint32_t& inOutBytes, const CarvedPreviewProgress& progress);

}  // namespace kestrova
