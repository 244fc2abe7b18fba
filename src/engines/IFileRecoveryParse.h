#pragma once
// One interface for every way of finding lost files on a volume. An engine is
// opened on one source, scans it into a scan log, and afterwards answers the
// fronts' questions about the records it found. Operations return result
// codes (0, a Windows-numbered error, or a callback's stop code), never throw.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Callbacks.h"
#include "core/FoundItemRecord.h"
#include "core/ResultCode.h"

namespace kestrova {

class IFileRecoveryParse {
 public:
  virtual ~IFileRecoveryParse() = default;

  // Opens an image file as the source; `sourceId` is stored as driveLetter.
  virtual Result OpenImageSource(const std::string& imagePath, uint16_t sourceId) = 0;
  // Opens the partition [startSector, startSector + sectorCount) of disk n.
  virtual Result OpenDiskPartition(int32_t disk, uint64_t startSector, uint64_t sectorCount,
                                   uint16_t driveLetter) = 0;
  virtual Result SetCallbacks(ScanProgressCallback scan, CopyProgressCallback copy, void* user,
                              int32_t weightPercent) = 0;
  // Empty log name: scan and write a new scan log. Otherwise attach to the
  // saved log of that name without scanning.
  virtual Result Scan(std::string_view savedLogName = {}) = 0;
  // Appends the records under `folder` (null: the root) and sorts them. kErrorInvalidParameter
  // when folder is null and depth is not 0.
  virtual Result ListChildren(const FoundItemRecord* folder, int32_t depth,
                              std::vector<FoundItemRecord>& out) = 0;
  virtual Result CountFiles(const FoundItemRecord* folder, int32_t depth, uint32_t& count) = 0;
  virtual uint64_t GetFoundCount() = 0;
  // Names of the record's ancestor folders from the root down, each followed by '/'.
  virtual Result GetFolderPath(const FoundItemRecord* record, std::string& out) = 0;
  // Copies a file (or a folder with its whole subtree) to `destination`.
  // rootSeparators: the number of separators in the output root.
  virtual Result Recover(const FoundItemRecord* record, const std::string& destination,
                         int32_t rootSeparators) = 0;
  // 1 when the engine has an allocation map (start and length updated), else 0.
  virtual int32_t NextFreeExtent(uint64_t& startSector, uint64_t& lengthSectors) = 0;
  virtual Result SetSearchCallback(SearchProgressCallback callback, void* user) = 0;
  // 1 when the scan log's main file could be opened, else 0.
  virtual int32_t Search(std::string_view pattern, std::vector<FoundItemRecord>& out) = 0;
  // 0 when NextFreeExtent may be used.
  virtual Result BuildAllocationMap() = 0;
  // Extracts one file for preview: into a temporary file whose path is put in
  // tempPath, or into `buffer` (capacity in, bytes copied out).
  virtual Result ExtractForPreview(const FoundItemRecord* record, std::string& tempPath, uint8_t* buffer,
                                   uint32_t& inOutBytes, PreviewProgressCallback callback, void* user) = 0;
};

}  // namespace kestrova
