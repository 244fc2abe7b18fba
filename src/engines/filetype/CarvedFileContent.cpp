/*
 * Reads a carved file back as a run of consecutive sectors starting at its record's entry sector.
 * CarvedFileReader yields chunks of up to 64 KiB, cutting the last one to the file's size.
 * CopyCarvedFile writes the chunks into a new file, and ExtractCarvedFile writes them into a
 * preview temporary or a caller buffer. Both loop on Next until it returns length 0 or an error.
 * They report progress as delivered bytes over size, and stop as soon as the callback answers
 * anything but success.
 */
#include "engines/filetype/CarvedFileContent.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engines/PreviewTempFile.h"
#include "engines/RecoveredFile.h"
#include "engines/filetype/CarveContext.h"
#include "sources/FileAccess.h"
#include "sources/SectorSource.h"

namespace kestrova {

namespace {

constexpr uint64_t kChunkBytes = 65536;

// A zero total counts as done. For example, 3 of 8 gives 300/8 = 37, and the result is capped at
// 100.
int32_t Percent(uint64_t part, uint64_t whole) {
  return whole == 0 ? 100 : static_cast<int32_t>(std::min<uint64_t>(part * 100 / whole, 100));
}

void RemoveQuietly(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace

CarvedFileReader::CarvedFileReader(SectorSource& source, int32_t sectorSize, uint64_t firstSector,
                                   uint64_t size)
    : source_(source), sectorSize_(sectorSize), firstSector_(firstSector), size_(size) {}

Result CarvedFileReader::Next(const uint8_t*& data, uint32_t& length) {
  data = nullptr;
  length = 0;
  // Once the whole size has been delivered, the call succeeds with a null pointer and length 0,
  // which ends the callers' loops.
  if (delivered_ >= size_) return kSuccess;
  if (sectorSize_ <= 0 || sectorSize_ > kMaxCarveSectorSize) return kErrorInvalidParameter;
  const auto sectorSize = static_cast<uint64_t>(sectorSize_);
  // Allocated once; it is at least one sector long so that a single-sector read always fits.
  if (buffer_ == nullptr) buffer_ = std::make_unique<uint8_t[]>(std::max(kChunkBytes, sectorSize));
  // Example: size 70000, 65536 delivered, 512-byte sectors. That leaves 4464 bytes, or 9 sectors,
  // which is under the 128-sector chunk cap, so 9 sectors are read.
  const uint64_t roundedLeft = (size_ - delivered_ + sectorSize - 1) / sectorSize;
  const uint64_t sectors = std::min(roundedLeft, std::max<uint64_t>(kChunkBytes / sectorSize, 1));
  const uint64_t first = firstSector_ + sectorsRead_;
  // Refuses a start that wrapped past the top of the range or that does not fit a signed sector
  // number.
  if (first < firstSector_ || first > static_cast<uint64_t>(INT64_MAX)) return kErrorInvalidParameter;
  int32_t got = 0;
  const Result r = source_.ReadSectors(buffer_.get(), static_cast<int64_t>(first),
                                       static_cast<int32_t>(sectors), sectorSize_, &got);
  if (r != kSuccess) return r;
  // A successful read of zero sectors is treated as a fault so the callers' loops cannot spin
  // forever.
  if (got <= 0) return kErrorReadFault;
  sectorsRead_ += static_cast<uint64_t>(got);
  data = buffer_.get();
  length =
      static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(got) * sectorSize, size_ - delivered_));
  delivered_ += length;
  return kSuccess;
}

Result CopyCarvedFile(SectorSource& source, int32_t sectorSize, const FoundItemRecord& record,
                      const std::string& destination, const CarvedCopyProgress& progress) {
  // Without a callback every report counts as success; otherwise the callback's answer decides
  // whether copying continues.
  const auto report = [&](int32_t percent, Result code, const std::string& path) {
    return progress.callback != nullptr ? progress.callback(progress.user, percent, 100, code, path.c_str())
                                        : kSuccess;
  };
  FileHandle file;
  std::string path;
  // A failure to create the file is reported at 100% against the requested destination, since no
  // real path exists yet.
  if (const Result r = CreateUniqueFile(destination, file, path); r != kSuccess) {
    report(100, r, destination);
    return r;
  }
  // From here on, every return passes through `unfinished.Finish` with the final result.
  UnfinishedFile unfinished(path);
  CarvedFileReader reader(source, sectorSize, record.entrySector, record.fileSize);
  // An empty record leaves an empty file and a single 100% report.
  if (record.fileSize == 0) return unfinished.Finish(report(100, kSuccess, path));
  Result result = kSuccess;
  for (;;) {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    result = reader.Next(data, length);
    if (result != kSuccess || length == 0) break;
    if (result = WriteAll(file, data, length); result != kSuccess) break;
    if (result = report(Percent(reader.Delivered(), reader.Size()), kSuccess, path); result != kSuccess)
      break;
  }
  file.Close();
  // Only a result above zero gets a closing 100% report; a callback's own answer is not reported
  // back to it.
  if (result > 0) report(100, result, path);
  return unfinished.Finish(result);
}

Result ExtractCarvedFile(SectorSource& source, int32_t sectorSize, const FoundItemRecord& record,
                         std::string_view workingFolder, std::string& tempPath, uint8_t* buffer,
                         uint32_t& inOutBytes, const CarvedPreviewProgress& progress) {
  const auto report = [&](int32_t percent, Result code) {
    return progress.callback != nullptr ? progress.callback(progress.user, percent, code) : kSuccess;
  };
  // Without a buffer the capacity is 0. `inOutBytes` is reset so that on return it holds the bytes
  // actually copied.
  const uint64_t capacity = buffer != nullptr ? inOutBytes : 0;
  inOutBytes = 0;
  tempPath.clear();
  // An empty path means the extension calls for no temporary, and the bytes go to `buffer`
  // instead.
  const std::string temp = PreviewTempPathFor(workingFolder, record.Name());
  FileHandle file;
  if (!temp.empty()) {
    EnsureFolder(std::string(workingFolder));
    // Any earlier temporary of the same name is removed before it is created anew.
    RemoveQuietly(temp);
    if (const Result r = file.CreateTruncate(temp); r != kSuccess) {
      report(100, r);
      return r;
    }
    tempPath = temp;
  }
  // In buffer mode the size is capped at the capacity, so the memcpy below stays inside the
  // buffer. For example, a 100000-byte file with a 4096-byte buffer reads just 4096 bytes; with no
  // buffer the size is 0 and nothing is read.
  const uint64_t size = temp.empty() ? std::min(uint64_t{record.fileSize}, capacity) : record.fileSize;
  CarvedFileReader reader(source, sectorSize, record.entrySector, size);
  Result result = kSuccess;
  uint64_t copied = 0;
  for (;;) {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    result = reader.Next(data, length);
    if (result != kSuccess || length == 0) break;
    if (temp.empty()) {
      std::memcpy(buffer + copied, data, length);
      copied += length;
    } else if (result = WriteAll(file, data, length); result != kSuccess) {
      break;
    }
    if (result = report(Percent(reader.Delivered(), size), kSuccess); result != kSuccess) break;
  }
  file.Close();
  if (result > 0) report(100, result);
  // The temporary is removed on any non-success, including a stop from the callback.
  if (result != kSuccess && !temp.empty()) RemoveQuietly(temp);
  // Only buffer mode counts bytes, so after a temporary-file extraction this is 0.
  inOutBytes = static_cast<uint32_t>(copied);
  return result;
}

}  // namespace kestrova
