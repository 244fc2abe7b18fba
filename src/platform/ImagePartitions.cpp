/*
 * ReadImageLayout opens an image read-only, settles its sector size and reads its partition table
 * through libblkid. A GPT header at LBA 1 or at the last LBA fixes the size outright. Otherwise
 * the table is read with 512-byte sectors and then with 4096, each reading is scored by Fit, and
 * the best score is kept. KeepWithinImage then trims entries to the image's end.
 * ImageDeviceQueries presents a stored layout as a disk with partitions "p<n>", answering geometry
 * and probe questions from the file.
 */
#include "platform/ImagePartitions.h"

#include <blkid/blkid.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/FileHandle.h"

namespace kestrova::platform {

namespace {

// The sizes are tried in this order; the first one is kept whenever neither GPT nor a strictly
// better fit picks another.
constexpr std::array<uint32_t, 2> kSectorSizes{512, 4096};

bool ReadAt(FileHandle& file, uint64_t offset, void* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    size_t got = 0;
    // This loops over short reads. got == 0 means the file ended before `size` bytes, which fails
    // the read instead of looping forever.
    if (file.Pread(static_cast<uint8_t*>(buffer) + done, size - done, static_cast<int64_t>(offset + done),
                   got) != kSuccess ||
        got == 0)
      return false;
    done += got;
  }
  return true;
}

bool HasGptHeaderAt(FileHandle& file, uint64_t offset) {
  char signature[8] = {};
  return ReadAt(file, offset, signature, sizeof signature) && std::memcmp(signature, "EFI PART", 8) == 0;
}

// A GPT header at LBA 1 or its backup at the last LBA tells the sector size.
uint32_t GptSectorSize(FileHandle& file, uint64_t length) {
  for (const uint32_t size : kSectorSizes) {
    // At least three sectors are required, so that the last LBA is distinct from LBA 1.
    if (length < 3ull * size) continue;
    // Example: for a 1 MiB image at 512 bytes, the checks are at offset 512 and at (2048 - 1) *
    // 512 = 1048064.
    if (HasGptHeaderAt(file, size) || HasGptHeaderAt(file, (length / size - 1) * size)) return size;
  }
  return 0;
}

// The table libblkid reads with sectors of `sectorSize` bytes.
void ReadTable(const FileHandle& file, uint64_t length, uint32_t sectorSize, ImageLayout& out) {
  // out is reset first, so a failed probe still leaves the sector size and length set, with no
  // scheme and no partitions.
  out = ImageLayout{};
  out.sectorSize = sectorSize;
  out.lengthBytes = length;
  blkid_probe probe = blkid_new_probe();
  if (probe == nullptr) return;
  // The probe covers the open descriptor from 0 to `length`, with sector-based fields read in
  // `sectorSize`.
  if (blkid_probe_set_device(probe, file.fd(), 0, static_cast<blkid_loff_t>(length)) == 0 &&
      blkid_probe_set_sectorsize(probe, sectorSize) == 0) {
    blkid_partlist list = blkid_probe_get_partitions(probe);
    blkid_parttable table = list != nullptr ? blkid_partlist_get_table(list) : nullptr;
    const char* scheme = table != nullptr ? blkid_parttable_get_type(table) : nullptr;
    if (scheme != nullptr) {
      out.scheme = scheme;
      const int count = blkid_partlist_numof_partitions(list);
      for (int i = 0; i < count; ++i) {
        blkid_partition part = blkid_partlist_get_partition(list, i);
        if (part == nullptr) continue;
        const blkid_loff_t start512 = blkid_partition_get_start(part);
        const blkid_loff_t size512 = blkid_partition_get_size(part);
        // Entries with a negative start or no size are dropped.
        if (start512 < 0 || size512 <= 0) continue;
        ImagePartition p;
        p.number = blkid_partition_get_partno(part);
        // libblkid counts in 512-byte units whatever the sector size.
        p.firstSector = static_cast<uint64_t>(start512) * 512 / sectorSize;
        p.sectorCount = static_cast<uint64_t>(size512) * 512 / sectorSize;
        // Only an MBR entry carries a type byte; GPT entries keep 0.
        if (out.scheme == "dos") p.mbrType = static_cast<uint32_t>(blkid_partition_get_type(part));
        p.container = blkid_partition_is_extended(part) != 0;
        out.partitions.push_back(p);
      }
    }
  }
  blkid_free_probe(probe);
  // Sorting by the table's number keeps ImageLayout's order, whatever order libblkid lists entries
  // in.
  std::sort(out.partitions.begin(), out.partitions.end(),
            [](const ImagePartition& a, const ImagePartition& b) { return a.number < b.number; });
}

// How well a table read with one sector size fits the image: every entry
// that lies inside it and holds a file system (or, for an extended one, a
// boot-record signature) counts; one that runs past the end counts against.
int Fit(FileHandle& file, const ImageLayout& layout) {
  int score = 0;
  const uint64_t sectors = layout.lengthBytes / layout.sectorSize;
  for (const auto& p : layout.partitions) {
    // sectorCount is compared with the sectors left after firstSector rather than summing the two,
    // so the sum cannot overflow.
    if (p.firstSector >= sectors || p.sectorCount > sectors - p.firstSector) {
      --score;
      continue;
    }
    const uint64_t offset = p.firstSector * layout.sectorSize;
    if (p.container) {
      uint8_t signature[2] = {};
      // An extended partition begins with a boot record marked by 0x55 0xAA at bytes 510 and 511.
      if (ReadAt(file, offset + 510, signature, 2) && signature[0] == 0x55 && signature[1] == 0xAA) ++score;
      continue;
    }
    VolumeProbe probe;
    // The probe is limited to the partition's own extent; a recognised file system adds a point.
    ProbeContents(file.fd(), offset, p.sectorCount * layout.sectorSize, probe);
    if (!probe.fileSystem.empty()) ++score;
  }
  return score;
}

// As the kernel does for a disk: a partition that starts beyond the end is
// left out, one that runs past it is cut at the end.
void KeepWithinImage(ImageLayout& layout) {
  const uint64_t sectors = layout.lengthBytes / layout.sectorSize;
  // Entries starting at or past the end are removed first, so `sectors - p.firstSector` below
  // never wraps.
  std::erase_if(layout.partitions, [&](const ImagePartition& p) { return p.firstSector >= sectors; });
  for (auto& p : layout.partitions) p.sectorCount = std::min(p.sectorCount, sectors - p.firstSector);
}

}  // namespace

Result ReadImageLayout(const std::string& path, ImageLayout& out) {
  out = ImageLayout{};
  FileHandle file;
  if (const Result r = file.OpenReadOnly(path); r != kSuccess) return r;
  uint64_t length = 0;
  if (const Result r = file.Size(length); r != kSuccess) return r;
  // A GPT match is taken without any scoring.
  if (const uint32_t gpt = GptSectorSize(file, length); gpt != 0) {
    ReadTable(file, length, gpt, out);
    KeepWithinImage(out);
    return kSuccess;
  }
  ReadTable(file, length, kSectorSizes[0], out);
  // When the 512-byte reading finds no partitions, the other sizes are not tried.
  if (out.partitions.empty()) return kSuccess;
  int best = Fit(file, out);
  for (size_t i = 1; i < kSectorSizes.size(); ++i) {
    ImageLayout other;
    ReadTable(file, length, kSectorSizes[i], other);
    if (other.partitions.empty()) continue;
    // Only a strictly higher score replaces the kept reading, so a tie stays with 512.
    if (const int fit = Fit(file, other); fit > best) {
      best = fit;
      out = std::move(other);
    }
  }
  KeepWithinImage(out);
  return kSuccess;
}

DiskNode ImageDeviceQueries::Disk(int number) const {
  DiskNode disk;
  disk.name = diskName_;
  disk.number = number;
  // Everything is reported in 512-byte units whatever the image's sector size; e.g. firstSector
  // 256 at 4096 bytes becomes start512 2048.
  disk.size512 = layout_.lengthBytes / 512;
  for (const auto& p : layout_.partitions) {
    PartitionNode node;
    node.name = "p" + std::to_string(p.number);
    node.number = p.number;
    node.start512 = p.firstSector * layout_.sectorSize / 512;
    node.size512 = p.sectorCount * layout_.sectorSize / 512;
    disk.partitions.push_back(std::move(node));
  }
  return disk;
}

Result ImageDeviceQueries::DiskGeometryOf(const std::string&, DiskGeometry& geometry, uint64_t& lengthBytes) {
  geometry = DiskGeometry{};
  geometry.bytesPerSector = layout_.sectorSize;
  geometry.tracksPerCylinder = 255;
  geometry.sectorsPerTrack = 63;
  // The geometry is fixed at 255 heads and 63 sectors per track. Cylinders is the length divided
  // by one cylinder's bytes, e.g. 8225280 at 512-byte sectors.
  geometry.cylinders = static_cast<int64_t>(layout_.lengthBytes / (uint64_t{255} * 63 * layout_.sectorSize));
  lengthBytes = layout_.lengthBytes;
  return kSuccess;
}

Result ImageDeviceQueries::ProbeVolume(const std::string& deviceName, VolumeProbe& out) {
  out = VolumeProbe{};
  FileHandle file;
  if (const Result r = file.OpenReadOnly(path_); r != kSuccess) return r;
  // The disk's own name probes the whole image, and partitionScheme is left empty for it.
  if (deviceName == diskName_) {
    ProbeContents(file.fd(), 0, layout_.lengthBytes, out);
    out.partitionScheme.clear();
    return kSuccess;
  }
  for (const auto& p : layout_.partitions) {
    // A partition is matched by "p" plus its number; an unmatched name ends in kErrorFileNotFound.
    if (deviceName != "p" + std::to_string(p.number)) continue;
    ProbeContents(file.fd(), p.firstSector * layout_.sectorSize, p.sectorCount * layout_.sectorSize, out);
    out.partitionScheme = layout_.scheme;
    out.mbrType = p.mbrType;
    return kSuccess;
  }
  return kErrorFileNotFound;
}

}  // namespace kestrova::platform
