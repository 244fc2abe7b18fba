#pragma once
// The engine built for ext volumes: it opens the disk and finds nothing, so a
// quick scan of an ext volume lists no files. It keeps no allocation map, so
// a deep scan sweeps the whole partition.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engines/IFileRecoveryParse.h"
#include "sources/FileAccess.h"

namespace kestrova {

class CFastExtRecovery final : public IFileRecoveryParse {
 public:
  Result OpenImageSource(const std::string&, uint16_t) override { return kSuccess; }
  Result OpenDiskPartition(int32_t disk, uint64_t startSector, uint64_t sectorCount,
                           uint16_t driveLetter) override;
  Result SetCallbacks(ScanProgressCallback, CopyProgressCallback, void*, int32_t) override {
    return kSuccess;
  }
  Result Scan(std::string_view = {}) override { return kSuccess; }
  Result ListChildren(const FoundItemRecord*, int32_t, std::vector<FoundItemRecord>&) override {
    return kSuccess;
  }
  Result CountFiles(const FoundItemRecord*, int32_t, uint32_t&) override { return kSuccess; }
  uint64_t GetFoundCount() override { return 0; }
  Result GetFolderPath(const FoundItemRecord*, std::string&) override { return kSuccess; }
  Result Recover(const FoundItemRecord*, const std::string&, int32_t) override { return kSuccess; }
  // No map: the caller's values stay as they are.
  int32_t NextFreeExtent(uint64_t&, uint64_t&) override { return 0; }
  Result SetSearchCallback(SearchProgressCallback, void*) override { return kSuccess; }
  int32_t Search(std::string_view, std::vector<FoundItemRecord>&) override { return 0; }
  // Non-zero: there is no map to sweep by, so the whole partition is swept.
  Result BuildAllocationMap() override { return kErrorNotSupported; }
  Result ExtractForPreview(const FoundItemRecord*, std::string&, uint8_t*, uint32_t&, PreviewProgressCallback,
                           void*) override {
    return kSuccess;
  }

 private:
  FileHandle disk_;
  uint64_t startSector_ = 0;
  uint64_t sectorCount_ = 0;
  uint16_t driveLetter_ = 0;
};

}  // namespace kestrova
