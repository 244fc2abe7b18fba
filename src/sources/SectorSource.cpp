#include "sources/SectorSource.h"

#include <algorithm>

#include "platform/BlockDevices.h"

namespace kestrova {

Result SectorSource::OpenDisk(int disk) {
  Close();
  const std::string path = platform::DiskPath(disk);
  if (path.empty()) return kErrorFileNotFound;
  platform::FileHandle file;
  if (const Result r = file.OpenReadOnly(path); r != kSuccess) return r;
  platform::DiskGeometry geometry;
  const Result g = platform::QueryGeometry(file, path, geometry);
  int64_t total = 0;
  if (g == kSuccess) {
    uint64_t length = 0;
    if (platform::QueryLength(file, length) == kSuccess && geometry.bytesPerSector != 0)
      total = static_cast<int64_t>(length / geometry.bytesPerSector);
    if (total == 0)
      total = geometry.cylinders * (int64_t{geometry.tracksPerCylinder} * geometry.sectorsPerTrack);
  }
  // The handle stays with the source even when the geometry query failed;
  // Close releases it.
  device_ = std::make_unique<FileBlockDevice>(std::move(file));
  totalSectors_ = total;
  return g;
}

Result SectorSource::OpenImage(const std::string& path) {
  Close();
  platform::FileHandle file;
  if (const Result r = file.OpenReadOnly(path); r != kSuccess) return r;
  uint64_t size = 0;
  if (const Result r = file.Size(size); r != kSuccess) return r;
  device_ = std::make_unique<FileBlockDevice>(std::move(file));
  totalSectors_ = static_cast<int64_t>(size / 512);
  return kSuccess;
}

void SectorSource::OpenDevice(std::unique_ptr<IBlockDevice> device, int64_t totalSectors) {
  Close();
  device_ = std::move(device);
  totalSectors_ = totalSectors;
}

void SectorSource::Close() {
  device_.reset();
  totalSectors_ = 0;
}

Result ReadLoop(IBlockDevice& device, void* buffer, uint64_t count, uint64_t& done) {
  auto* out = static_cast<uint8_t*>(buffer);
  done = 0;
  while (done < count) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(kTransferUnit, count - done));
    size_t got = 0;
    if (device.Read(out + done, piece, got) != kSuccess || got == 0) return kErrorReadFault;
    done += got;
  }
  return kSuccess;
}

Result SectorSource::ReadSectors(void* buffer, int64_t first, int32_t count, int32_t sectorSize,
                                 int32_t* sectorsRead) {
  if (device_ == nullptr) return kErrorInvalidHandle;
  if (buffer == nullptr || first < 0 || count < 0 || sectorSize <= 0) return kErrorInvalidParameter;
  const int64_t bytes = int64_t{count} * sectorSize;
  if (bytes >= (int64_t{1} << 31)) return kErrorInvalidParameter;
  if (first > totalSectors_ || count > totalSectors_ - first) return kErrorInvalidParameter;
  const __int128 position = static_cast<__int128>(first) * sectorSize;
  if (position > INT64_MAX) return kErrorInvalidParameter;
  if (const Result r = device_->Seek(static_cast<int64_t>(position)); r != kSuccess) return r;
  uint64_t done = 0;
  const Result r = ReadLoop(*device_, buffer, static_cast<uint64_t>(bytes), done);
  if (sectorsRead != nullptr) *sectorsRead = static_cast<int32_t>(done / static_cast<uint64_t>(sectorSize));
  return r;
}

namespace {

class FileReader final : public IBlockDevice {
 public:
  explicit FileReader(platform::FileHandle& f) : f_(f) {}
  Result Seek(int64_t off) override { return f_.Seek(off); }
  Result Read(void* b, size_t n, size_t& got) override { return f_.ReadSome(b, n, got); }

 private:
  platform::FileHandle& f_;
};

}  // namespace

Result ReadBytes(platform::FileHandle& file, void* buffer, uint32_t count, uint32_t* bytesRead) {
  if (bytesRead != nullptr) *bytesRead = 0;
  if (count == 0) return kSuccess;
  FileReader reader(file);
  uint64_t done = 0;
  const Result r = ReadLoop(reader, buffer, count, done);
  if (bytesRead != nullptr) *bytesRead = static_cast<uint32_t>(done);
  return r;
}

Result ReadBlocks(platform::FileHandle& file, void* buffer, uint32_t blockCount, uint32_t blockSize,
                  uint32_t* blocksRead) {
  if (blocksRead != nullptr) *blocksRead = 0;
  if (blockSize == 0) return kErrorInvalidParameter;
  const uint64_t total = uint64_t{blockCount} * blockSize;
  if (total > UINT32_MAX) return kErrorInvalidParameter;
  FileReader reader(file);
  uint64_t done = 0;
  const Result r = total == 0 ? kSuccess : ReadLoop(reader, buffer, total, done);
  if (blocksRead != nullptr) *blocksRead = static_cast<uint32_t>(done / blockSize);
  return r;
}

Result WriteBlocks(platform::FileHandle& file, const void* buffer, uint32_t blockCount, uint32_t blockSize,
                   uint32_t* blocksWritten) {
  if (blocksWritten != nullptr) *blocksWritten = 0;
  if (blockSize == 0) return kErrorInvalidParameter;
  const uint64_t total = uint64_t{blockCount} * blockSize;
  const auto* in = static_cast<const uint8_t*>(buffer);
  uint64_t done = 0;
  Result result = kSuccess;
  while (done < total) {
    size_t written = 0;
    const Result r = file.WriteSome(in + done, static_cast<size_t>(total - done), written);
    if (r != kSuccess || written == 0) {
      result = r != kSuccess ? r : kErrorWriteFault;
      break;
    }
    done += written;
  }
  if (blocksWritten != nullptr) *blocksWritten = static_cast<uint32_t>(done / blockSize);
  return result;
}

}  // namespace kestrova
