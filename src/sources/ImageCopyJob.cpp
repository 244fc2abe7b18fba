#include "sources/ImageCopyJob.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/BlockDevices.h"
#include "platform/ImageFiles.h"
#include "sources/SectorSource.h"

namespace kestrova {

namespace {

constexpr uint64_t kEstimateEveryMs = 5000;

uint64_t SteadyMilliseconds() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// Codes that mean "this sector cannot be read" rather than "the device is gone".
bool IsMediaError(Result r) { return r == kErrorIoDevice || r == kErrorCrc; }

// Reads `size` bytes at the current position in one or more calls. `done`
// gets what arrived; a read of nothing is kErrorReadFault.
Result ReadFully(IBlockDevice& source, uint8_t* buffer, size_t size, size_t& done) {
  done = 0;
  while (done < size) {
    size_t got = 0;
    const Result r = source.Read(buffer + done, size - done, got);
    if (r != kSuccess) return r;
    if (got == 0) return kErrorReadFault;
    done += got;
  }
  return kSuccess;
}

class CopyRun {
 public:
  CopyRun(ImageCopyJob& job, IBlockDevice& source, platform::FileHandle& image, void* user)
      : job_(job), source_(source), image_(image), user_(user), buffer_(kTransferUnit) {
    clock_ = job.tickCount != nullptr ? job.tickCount : &SteadyMilliseconds;
  }

  Result Run() {
    const int64_t ss = job_.sectorSize;
    if (ss <= 0 || job_.firstSector < 0 || job_.sectorCount < 0) return kErrorInvalidParameter;
    if (job_.sectorCount > INT64_MAX / ss || job_.firstSector > INT64_MAX / ss) return kErrorInvalidParameter;
    // A piece is a whole number of sectors, at most one transfer unit.
    piece_ = std::max<size_t>(kTransferUnit / static_cast<size_t>(ss), 1) * static_cast<size_t>(ss);
    buffer_.resize(piece_);
    total_ = static_cast<uint64_t>(job_.sectorCount * ss);
    start_ = lastEstimate_ = clock_();
    job_.badRanges.clear();
    job_.sectorsCopied = 0;
    job_.failedSector = -1;
    if (const Result r = source_.Seek(job_.firstSector * ss); r != kSuccess) return r;
    while (done_ < total_)
      if (const Result r = CopyPiece(); r != kSuccess) return r;
    return kSuccess;
  }

 private:
  // One piece: read it, write it, report. The piece stays in a buffer small
  // enough to stay in the processor's cache between the read and the write.
  Result CopyPiece() {
    const size_t size = static_cast<size_t>(std::min<uint64_t>(piece_, total_ - done_));
    size_t got = 0;
    const Result r = ReadFully(source_, buffer_.data(), size, got);
    if (r != kSuccess) {
      if (!job_.skipBadSectors) {
        job_.failedSector = FirstUnreadableSector(got, size);
        return kErrorReadFault;
      }
      if (const Result s = RereadBySector(got, size); s != kSuccess) return s;
    }
    uint32_t written = 0;
    const auto sectors = static_cast<uint32_t>(size / job_.sectorSize);
    if (const Result w = WriteBlocks(image_, buffer_.data(), sectors, job_.sectorSize, &written);
        w != kSuccess)
      return w;
    done_ += size;
    job_.sectorsCopied = static_cast<int64_t>(done_ / job_.sectorSize);
    return Report();
  }

  // The piece at done_ failed after `good` bytes: read the rest of it one
  // sector at a time and put zeros where a sector stays unreadable.
  Result RereadBySector(size_t good, size_t size) {
    const size_t ss = job_.sectorSize;
    uint8_t* piece = buffer_.data();
    for (size_t at = good / ss * ss; at < size; at += ss) {
      const int64_t offset = static_cast<int64_t>((uint64_t(job_.firstSector) * ss) + done_ + at);
      if (const Result r = source_.Seek(offset); r != kSuccess) return r;
      size_t got = 0;
      const Result r = ReadFully(source_, piece + at, ss, got);
      if (r == kSuccess) continue;
      // A read of nothing is the end of the medium and a vanished device is
      // no bad sector: both end the copy.
      if (!IsMediaError(r)) return r;
      std::memset(piece + at, 0, ss);
      NoteBadSector(offset / static_cast<int64_t>(ss));
    }
    // Reads after a failure leave the position anywhere: go on after the piece.
    return source_.Seek(static_cast<int64_t>(uint64_t(job_.firstSector) * ss + done_ + size));
  }

  // The piece at done_ failed after `good` bytes: the first of its sectors
  // that cannot be read on its own, so the user learns where the medium fails
  // (the sector after the good bytes when each reads on its own now).
  int64_t FirstUnreadableSector(size_t good, size_t size) {
    const size_t ss = job_.sectorSize;
    const int64_t first = job_.firstSector + static_cast<int64_t>((done_ + good / ss * ss) / ss);
    std::vector<uint8_t> sector(ss);
    for (size_t at = good / ss * ss; at < size; at += ss) {
      const int64_t offset = static_cast<int64_t>((uint64_t(job_.firstSector) * ss) + done_ + at);
      size_t got = 0;
      if (source_.Seek(offset) != kSuccess || ReadFully(source_, sector.data(), ss, got) != kSuccess)
        return offset / static_cast<int64_t>(ss);
    }
    return first;
  }

  void NoteBadSector(int64_t sector) {
    auto& ranges = job_.badRanges;
    if (!ranges.empty() && ranges.back().firstSector + ranges.back().count == sector)
      ++ranges.back().count;
    else
      ranges.push_back({sector, 1});
  }

  Result Report() {
    const uint64_t now = clock_();
    if (now - lastEstimate_ >= kEstimateEveryMs) {
      uint64_t elapsed = (now - start_) / 1000;
      if (elapsed == 0) elapsed = 1;
      uint64_t rate = done_ / elapsed;
      if (rate == 0) rate = 1;
      remaining_ = static_cast<int32_t>(std::min<uint64_t>((total_ - done_) / rate, INT32_MAX));
      lastEstimate_ = now;
    }
    if (job_.progress == nullptr) return kSuccess;
    const auto percent = static_cast<int32_t>(static_cast<unsigned __int128>(done_) * 100 / total_);
    return job_.progress(user_, percent, done_ / job_.sectorSize, total_ / job_.sectorSize, remaining_);
  }

  ImageCopyJob& job_;
  IBlockDevice& source_;
  platform::FileHandle& image_;
  void* user_;
  std::vector<uint8_t> buffer_;
  uint64_t (*clock_)() = nullptr;
  size_t piece_ = kTransferUnit;
  uint64_t total_ = 0;
  uint64_t done_ = 0;
  uint64_t start_ = 0;
  uint64_t lastEstimate_ = 0;
  int32_t remaining_ = -1;
};

// Refuses to start when the image or its map is there and may not be replaced.
Result CheckTargetsFree(const ImageCopyJob& job, const std::string& imagePath) {
  if (job.overwriteExisting) return kSuccess;
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(imagePath, ec))) return kErrorFileExists;
  if (job.skipBadSectors &&
      std::filesystem::exists(std::filesystem::symlink_status(BadMapPathFor(imagePath), ec)))
    return kErrorFileExists;
  return kSuccess;
}

// The common end of both copies: the source is open and positioned rules
// apply; creates the image (and the map), copies, writes the map.
Result CopyOpenSource(ImageCopyJob& job, platform::FileHandle source, const std::string& sourceName,
                      const std::string& imagePath, void* user) {
  if (const Result r = source.Seek(job.firstSector * job.sectorSize); r != kSuccess) return r;
  if (const Result r = CheckTargetsFree(job, imagePath); r != kSuccess) return r;
  // Emptying the destination must never empty the source: an image of a part
  // of an image, written over that image with --overwrite, would be.
  if (platform::IsSameFile(source, imagePath) || platform::IsSameFile(source, BadMapPathFor(imagePath)))
    return kErrorAccessDenied;
  platform::FileHandle image;
  if (const Result r = platform::CreateImageFile(imagePath, job.overwriteExisting, image); r != kSuccess)
    return r;
  platform::FileHandle map;
  const std::string mapPath = BadMapPathFor(imagePath);
  if (job.skipBadSectors)
    if (const Result r = platform::CreateImageFile(mapPath, job.overwriteExisting, map); r != kSuccess)
      return r;
  platform::AdviseSequential(source);
  FileBlockDevice device(std::move(source));
  Result result = CopySectorsToImage(job, device, image, user);
  if (job.skipBadSectors) {
    // The map is written whatever happened, so that a partial image still
    // says which of its sectors are zeros that the medium did not give.
    const std::string text = BadMapText(job, sourceName);
    uint32_t written = 0;
    const Result m = WriteBlocks(map, text.data(), static_cast<uint32_t>(text.size()), 1, &written);
    if (result == kSuccess) result = m;
  }
  return result;
}

// Bounds a copy to the source's length; count 0 takes everything from `first`.
Result FitToSource(ImageCopyJob& job, int64_t firstSector, int64_t sectorCount, int64_t sourceSectors) {
  if (firstSector < 0 || sectorCount < 0) return kErrorInvalidParameter;
  if (sourceSectors > 0) {
    if (firstSector > sourceSectors) return kErrorInvalidParameter;
    if (sectorCount == 0) sectorCount = sourceSectors - firstSector;
    if (sectorCount > sourceSectors - firstSector) return kErrorInvalidParameter;
  }
  job.firstSector = firstSector;
  job.sectorCount = sectorCount;
  return kSuccess;
}

}  // namespace

std::string BadMapPathFor(const std::string& imagePath) { return imagePath + ".badmap"; }

std::string BadMapText(const ImageCopyJob& job, const std::string& sourceName) {
  int64_t badSectors = 0;
  for (const auto& range : job.badRanges) badSectors += range.count;
  std::string text = "# Unreadable sectors of " + sourceName + ", written as zeros in the image.\n";
  char line[256];
  std::snprintf(
      line, sizeof line,
      "# sector size %u, first sector %lld, %lld of %lld sectors copied, %lld unreadable in %zu ranges\n",
      job.sectorSize, static_cast<long long>(job.firstSector), static_cast<long long>(job.sectorsCopied),
      static_cast<long long>(job.sectorCount), static_cast<long long>(badSectors), job.badRanges.size());
  text += line;
  std::snprintf(line, sizeof line, "# image sector = source sector - %lld\n# first_sector count\n",
                static_cast<long long>(job.firstSector));
  text += line;
  for (const auto& range : job.badRanges) {
    std::snprintf(line, sizeof line, "%lld %lld\n", static_cast<long long>(range.firstSector),
                  static_cast<long long>(range.count));
    text += line;
  }
  return text;
}

Result CopyDeviceToImage(ImageCopyJob& job, int32_t disk, int64_t firstSector, int64_t sectorCount,
                         const std::string& imagePath, void* user) {
  const std::string path = platform::DiskPath(disk);
  if (path.empty()) return kErrorFileNotFound;
  platform::FileHandle device;
  if (const Result r = device.OpenReadOnly(path); r != kSuccess) return r;
  platform::DiskGeometry g;
  if (const Result r = platform::QueryGeometry(device, path, g); r != kSuccess) return r;
  job.sectorSize = g.bytesPerSector;
  uint64_t length = 0;
  int64_t sectors = 0;
  if (platform::QueryLength(device, length) == kSuccess)
    sectors = static_cast<int64_t>(length / job.sectorSize);
  if (sectors == 0) sectors = g.sectorsPerTrack * g.cylinders * g.tracksPerCylinder;
  if (const Result r = FitToSource(job, firstSector, sectorCount, sectors); r != kSuccess) return r;
  return CopyOpenSource(job, std::move(device), path, imagePath, user);
}

Result CopyPathToImage(ImageCopyJob& job, const std::string& sourcePath, int64_t firstSector,
                       int64_t sectorCount, const std::string& imagePath, void* user) {
  platform::FileHandle source;
  if (const Result r = source.OpenReadOnly(sourcePath); r != kSuccess) return r;
  job.sectorSize = platform::LogicalSectorSize(source);
  uint64_t length = 0;
  if (const Result r = source.Size(length); r != kSuccess) return r;
  const auto sectors = static_cast<int64_t>(length / job.sectorSize);
  if (sectors == 0) return kErrorReadFault;
  if (const Result r = FitToSource(job, firstSector, sectorCount, sectors); r != kSuccess) return r;
  return CopyOpenSource(job, std::move(source), sourcePath, imagePath, user);
}

Result CopySectorsToImage(ImageCopyJob& job, IBlockDevice& source, platform::FileHandle& image, void* user) {
  CopyRun run(job, source, image, user);
  return run.Run();
}

}  // namespace kestrova
