/*
 * Builds the disk list from sysfs, and answers per-device questions by opening the device itself.
 * ListDisks walks WholeDiskNames and reads each disk's size and partition subdirectories under
 * SysRoot()/block. ProbeContents runs one libblkid probe over an open descriptor to fill the file
 * system, label and table-entry fields. SystemQueries::ProbeVolume builds on that probe and adds
 * the mount point and space from statvfs, and SystemDeviceQueries hands out one shared
 * SystemQueries.
 */
#include "platform/DiskInventory.h"

#include <blkid/blkid.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kestrova::platform {

namespace fs = std::filesystem;

namespace {

bool ReadNumber(const fs::path& p, uint64_t& v) {
  std::ifstream in(p);
  std::string s;
  // Only the first line is read; a missing or empty file gives false and leaves v as it was.
  if (!std::getline(in, s) || s.empty()) return false;
  char* end = nullptr;
  v = std::strtoull(s.c_str(), &end, 10);
  // True when at least one digit was read, so "2048" gives 2048 while text with no leading digits
  // sets v to 0 and gives false.
  return end != s.c_str();
}

std::vector<PartitionNode> PartitionsUnder(const fs::path& diskDir) {
  std::vector<PartitionNode> parts;
  std::error_code ec;
  // Passing ec means a missing or unreadable disk directory gives an empty list instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(diskDir, ec)) {
    uint64_t number = 0;
    // An entry without a readable numeric "partition" file is not a partition and is skipped.
    if (!ReadNumber(entry.path() / "partition", number)) continue;
    PartitionNode p;
    p.name = entry.path().filename().string();
    p.number = static_cast<int>(number);
    // When start or size cannot be read, that field stays 0.
    ReadNumber(entry.path() / "start", p.start512);
    ReadNumber(entry.path() / "size", p.size512);
    parts.push_back(std::move(p));
  }
  // Sorted by partition number, so sdb2 (2) comes before sdb10 (10) whatever order the directory
  // lists them in.
  std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
  return parts;
}

std::string LookupValue(blkid_probe probe, const char* name) {
  const char* value = nullptr;
  // A missing tag or a null value gives an empty string.
  if (blkid_probe_lookup_value(probe, name, &value, nullptr) != 0 || value == nullptr) return {};
  return value;
}

}  // namespace

void ProbeContents(int fd, uint64_t offset, uint64_t length, VolumeProbe& out) {
  blkid_probe probe = blkid_new_probe();
  if (probe == nullptr) return;
  // A length of 0 makes libblkid probe from the offset to the end of the device.
  if (blkid_probe_set_device(probe, fd, static_cast<blkid_loff_t>(offset),
                             static_cast<blkid_loff_t>(length)) == 0) {
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_TYPE | BLKID_SUBLKS_VERSION | BLKID_SUBLKS_LABEL);
    blkid_probe_enable_partitions(probe, 1);
    blkid_probe_set_partitions_flags(probe, BLKID_PARTS_ENTRY_DETAILS);
    // 0 means one unambiguous result was found; when nothing is found or the answer is ambiguous,
    // `out` keeps what it had.
    if (blkid_do_safeprobe(probe) == 0) {
      const std::string type = LookupValue(probe, "TYPE");
      if (!type.empty()) out.fileSystem = FileSystemDisplayName(type, LookupValue(probe, "VERSION"));
      out.label = LookupValue(probe, "LABEL");
      out.partitionScheme = LookupValue(probe, "PART_ENTRY_SCHEME");
      // The entry type is parsed as hex, so "0x83" gives 131; text that does not parse gives 0.
      if (out.partitionScheme == "dos")
        out.mbrType =
            static_cast<uint32_t>(std::strtoul(LookupValue(probe, "PART_ENTRY_TYPE").c_str(), nullptr, 16));
    }
  }
  // The probe is freed on every path once it was created.
  blkid_free_probe(probe);
}

namespace {

class SystemQueries final : public IDeviceQueries {
 public:
  Result DiskGeometryOf(const std::string& diskName, DiskGeometry& geometry, uint64_t& lengthBytes) override {
    FileHandle disk;
    // Each step's error is returned unchanged, and the length is read only after the geometry
    // succeeded.
    if (const Result r = disk.OpenReadOnly("/dev/" + diskName); r != kSuccess) return r;
    if (const Result r = QueryGeometry(disk, diskName, geometry); r != kSuccess) return r;
    return QueryLength(disk, lengthBytes);
  }

  Result ProbeVolume(const std::string& deviceName, VolumeProbe& out) override {
    // Reset first so that nothing from an earlier call remains, even when the open fails.
    out = VolumeProbe{};
    const std::string path = "/dev/" + deviceName;
    FileHandle device;
    if (const Result r = device.OpenReadOnly(path); r != kSuccess) return r;
    // Offset 0 and length 0 probe the whole device.
    ProbeContents(device.fd(), 0, 0, out);
    out.mountPoint = MountPointOf(path);
    struct statvfs st {};
    // Space is filled only for a mounted volume whose statvfs call succeeds; otherwise hasSpace
    // stays false and both totals stay 0.
    if (!out.mountPoint.empty() && ::statvfs(out.mountPoint.c_str(), &st) == 0) {
      out.hasSpace = true;
      // Block count times fragment size, computed in 64 bits: 1,000,000 blocks of 4096 bytes give
      // 4,096,000,000 bytes.
      out.totalBytes = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
      // f_bfree includes blocks reserved for the superuser.
      out.freeBytes = static_cast<uint64_t>(st.f_bfree) * st.f_frsize;
    }
    return kSuccess;
  }
};

}  // namespace

bool BlockTreeReadable() {
  std::error_code ec;
  // Passing ec makes an unreadable or missing tree answer false instead of throwing.
  return fs::is_directory(fs::path(SysRoot()) / "block", ec);
}

std::vector<DiskNode> ListDisks() {
  std::vector<DiskNode> disks;
  const auto names = WholeDiskNames();
  for (size_t i = 0; i < names.size(); ++i) {
    DiskNode d;
    d.name = names[i];
    // The disk number is its index in WholeDiskNames, so it follows that function's order.
    d.number = static_cast<int>(i);
    const fs::path dir = fs::path(SysRoot()) / "block" / d.name;
    // The size stays 0 when it cannot be read.
    ReadNumber(dir / "size", d.size512);
    d.partitions = PartitionsUnder(dir);
    disks.push_back(std::move(d));
  }
  return disks;
}

IDeviceQueries& SystemDeviceQueries() {
  static SystemQueries queries;
  return queries;
}

}  // namespace kestrova::platform
