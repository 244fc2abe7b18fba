/*
 * Maps Linux block devices to numbered disks and answers questions about their sizes, geometry,
 * partitions, mounts and file systems. Every disk number is an index into the sorted whole-disk
 * names under the sysfs root, read again on each lookup, so the numbering follows the devices
 * present at that moment. Numbers at or above kFirstImageDisk go to the image-disk helpers
 * instead. Partition starts and sizes from sysfs are in 512-byte units and are converted to the
 * disk's logical sector size. Mount points come from /proc/self/mountinfo and file-system types
 * from a libblkid probe.
 */
#include "platform/BlockDevices.h"

#include <blkid/blkid.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/hdreg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ImageDisks.h"

namespace kestrova::platform {

namespace fs = std::filesystem;

namespace {

// A function-local static, so it is set up on first use; SetSysRootForTesting overwrites it, and
// every sysfs path built from SysRoot() afterwards follows the new root.
std::string& SysRootStorage() {
  static std::string root = "/sys";
  return root;
}

// A missing or unreadable file gives an empty string, because getline on a failed stream leaves
// the line empty.
std::string ReadFirstLine(const fs::path& p) {
  std::ifstream in(p);
  std::string line;
  std::getline(in, line);
  return line;
}

// On false, v is left untouched. Empty text, text without leading digits and out-of-range values
// all give false. Digits followed by other text still parse, so "512 x" gives 512.
bool ReadU64(const fs::path& p, uint64_t& v) {
  const std::string s = ReadFirstLine(p);
  if (s.empty()) return false;
  try {
    v = std::stoull(s);
  } catch (...) {
    return false;
  }
  return true;
}

bool HasPrefix(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Excluded prefixes are tested before the accepted ones, and any name matching neither list, such
// as "nbd0", is not scannable.
bool IsScannableDiskName(const std::string& name, const fs::path& dir) {
  if (HasPrefix(name, "ram") || HasPrefix(name, "zram") || HasPrefix(name, "dm-") || HasPrefix(name, "md") ||
      HasPrefix(name, "sr"))
    return false;
  if (HasPrefix(name, "loop")) {
    // A loop device counts only while a file is attached to it.
    return !ReadFirstLine(dir / "loop" / "backing_file").empty();
  }
  return HasPrefix(name, "sd") || HasPrefix(name, "nvme") || HasPrefix(name, "mmcblk") ||
         HasPrefix(name, "vd") || HasPrefix(name, "xvd") || HasPrefix(name, "hd");
}

// "/dev/sdb" gives "sdb", and a string without a slash is returned whole.
std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "Major:minor" of a device file.
bool DeviceNumber(const std::string& path, dev_t& dev) {
  // stat follows symlinks, so a link to a block device counts. Regular files and character devices
  // are rejected.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return false;
  dev = st.st_rdev;
  return true;
}

}  // namespace

void SetSysRootForTesting(const std::string& root) { SysRootStorage() = root; }
const std::string& SysRoot() { return SysRootStorage(); }

// Sorting fixes the numbering. For example, sda, nvme0n1 and sdb sort to nvme0n1, sda, sdb, so
// disk 0 is nvme0n1. The error_code overload does not throw, so an unreadable folder gives an
// empty list.
std::vector<std::string> WholeDiskNames() {
  std::vector<std::string> names;
  std::error_code ec;
  const fs::path block = fs::path(SysRoot()) / "block";
  for (const auto& entry : fs::directory_iterator(block, ec)) {
    const std::string name = entry.path().filename().string();
    if (IsScannableDiskName(name, entry.path())) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A negative number, or one past the last name, gives an empty string.
std::string DiskPath(int disk) {
  if (disk >= kFirstImageDisk) return ImageDiskPath(disk);
  const auto names = WholeDiskNames();
  if (disk < 0 || static_cast<size_t>(disk) >= names.size()) return {};
  return "/dev/" + names[static_cast<size_t>(disk)];
}

int DiskNumberOf(const std::string& nameOrPath) {
  const std::string name = BaseName(nameOrPath);
  const auto names = WholeDiskNames();
  const auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// The device's own answer comes first, then the size the image was attached with, then 512.
uint32_t LogicalSectorSize(const FileHandle& disk) {
  int ss = 0;
  if (disk.IsOpen() && ::ioctl(disk.fd(), BLKSSZGET, &ss) == 0 && ss > 0) return static_cast<uint32_t>(ss);
  const uint32_t image = ImageDiskSectorSize(disk);
  return image != 0 ? image : 512;
}

// For a real disk, sysfs is read without opening the device. Values outside 512..65536, or an
// unreadable file, fall back to 512.
uint32_t DiskSectorSize(int disk) {
  if (disk >= kFirstImageDisk) {
    FileHandle image;
    return image.OpenReadOnly(ImageDiskPath(disk)) == kSuccess ? LogicalSectorSize(image) : 512;
  }
  const auto names = WholeDiskNames();
  if (disk < 0 || static_cast<size_t>(disk) >= names.size()) return 512;
  uint64_t size = 0;
  const fs::path file =
      fs::path(SysRoot()) / "block" / names[static_cast<size_t>(disk)] / "queue" / "logical_block_size";
  return ReadU64(file, size) && size >= 512 && size <= 65536 ? static_cast<uint32_t>(size) : 512;
}

Result QueryLength(const FileHandle& disk, uint64_t& bytes) { return disk.Size(bytes); }

// The removable flag is read from sysfs under the base name of diskName, and only the value 1
// counts.
Result QueryGeometry(const FileHandle& disk, const std::string& diskName, DiskGeometry& out) {
  if (!disk.IsOpen()) return kErrorInvalidHandle;
  int ss = 0;
  // An image taken as a disk has the sector size it was attached with and
  // the usual 255 x 63 geometry; other files have no geometry.
  const uint32_t imageSectorSize = ImageDiskSectorSize(disk);
  if (imageSectorSize != 0)
    ss = static_cast<int>(imageSectorSize);
  else if (::ioctl(disk.fd(), BLKSSZGET, &ss) != 0)
    return LastErrorResult();
  out.bytesPerSector = static_cast<uint32_t>(ss);
  uint64_t removable = 0;
  out.mediaType =
      (ReadU64(fs::path(SysRoot()) / "block" / BaseName(diskName) / "removable", removable) && removable == 1)
          ? kMediaRemovable
          : kMediaFixed;
  struct hd_geometry geo {};
  uint64_t length = 0;
  // A zero length is treated as a drive without media, before any geometry is asked for.
  if (disk.Size(length) != kSuccess || length == 0) return kErrorNoMediaInDrive;
  // Images skip HDIO_GETGEO. A driver that answers with zero heads or sectors falls back to 255 x
  // 63 as well.
  if (imageSectorSize == 0 && ::ioctl(disk.fd(), HDIO_GETGEO, &geo) == 0 && geo.heads != 0 &&
      geo.sectors != 0) {
    out.tracksPerCylinder = geo.heads;
    out.sectorsPerTrack = geo.sectors;
  } else {
    out.tracksPerCylinder = 255;
    out.sectorsPerTrack = 63;
  }
  // For example, 255 x 63 x 512 gives 8,225,280 bytes per cylinder, so a 1,000,000,000-byte disk
  // has 121 whole cylinders. The max keeps the divisor non-zero if the sector size came back as 0.
  const uint64_t cylinderBytes =
      uint64_t{out.tracksPerCylinder} * out.sectorsPerTrack * std::max<uint32_t>(out.bytesPerSector, 1);
  out.cylinders = static_cast<int64_t>(length / cylinderBytes);
  return kSuccess;
}

// canonical resolves the sysfs link into the device tree, whose path names the bus the disk hangs
// off. "/usb" is tested first, so an SD card in a USB reader counts as USB.
int BusType(const std::string& diskName) {
  std::error_code ec;
  const fs::path real = fs::canonical(fs::path(SysRoot()) / "block" / BaseName(diskName), ec);
  if (ec) return 0;
  const std::string p = real.string();
  if (p.find("/usb") != std::string::npos) return kBusTypeUsb;
  if (p.find("/mmc") != std::string::npos) return kBusTypeSd;
  return 0;
}

// A failed or fixed-media geometry answer still falls through to the bus test, so a USB or SD disk
// is removable even without the sysfs flag.
bool IsRemovableDisk(int disk) {
  if (disk >= kFirstImageDisk) return false;
  const std::string path = DiskPath(disk);
  if (path.empty()) return false;
  FileHandle h;
  if (h.OpenReadOnly(path) != kSuccess) return false;
  DiskGeometry g;
  if (QueryGeometry(h, path, g) == kSuccess && g.mediaType == kMediaRemovable) return true;
  const int bus = BusType(path);
  return bus == kBusTypeUsb || bus == kBusTypeSd;
}

Result GetDiskLength(int disk, uint64_t& bytes) {
  const std::string path = DiskPath(disk);
  if (path.empty()) return kErrorFileNotFound;
  FileHandle h;
  if (const Result r = h.OpenReadOnly(path); r != kSuccess) return r;
  return h.Size(bytes);
}

namespace {

// The MAJ:MIN link under dev/block leads to the device's folder. A partition's folder holds a
// "partition" file, and its parent folder is the whole disk. For example, start 2048 on a disk
// with 4096-byte sectors gives firstSector 2048 * 512 / 4096 = 256. If the disk cannot be opened,
// sectorSize stays 512.
Result LocateDeviceNumber(dev_t dev, DeviceLocation& out) {
  const fs::path sysdev =
      fs::path(SysRoot()) / "dev" / "block" / (std::to_string(major(dev)) + ":" + std::to_string(minor(dev)));
  std::error_code ec;
  const fs::path real = fs::canonical(sysdev, ec);
  if (ec) return kErrorFileNotFound;
  out = DeviceLocation{};
  uint64_t partition = 0;
  std::string diskName = real.filename().string();
  if (ReadU64(real / "partition", partition)) {
    diskName = real.parent_path().filename().string();
    out.wholeDisk = false;
  }
  out.disk = DiskNumberOf(diskName);
  FileHandle h;
  if (h.OpenReadOnly("/dev/" + diskName) == kSuccess) out.sectorSize = LogicalSectorSize(h);
  uint64_t start512 = 0, size512 = 0;
  ReadU64(real / "size", size512);
  if (!out.wholeDisk) ReadU64(real / "start", start512);
  // sysfs counts in 512-byte units whatever the device's sector size.
  out.firstSector = start512 * 512 / out.sectorSize;
  out.sectorCount = size512 * 512 / out.sectorSize;
  return kSuccess;
}

}  // namespace

Result IsBlockDevicePath(const std::string& path, bool& blockDevice) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return LastErrorResult();
  blockDevice = S_ISBLK(st.st_mode);
  return kSuccess;
}

Result LocateDevice(const std::string& devicePath, DeviceLocation& out) {
  dev_t dev{};
  if (!DeviceNumber(devicePath, dev)) return kErrorFileNotFound;
  return LocateDeviceNumber(dev, out);
}

// st_dev is the device holding the file system of path, not path itself.
bool PathLiesOnDiskRange(const std::string& path, int disk, int64_t firstSector, int64_t sectorCount) {
  struct stat st {};
  if (disk < 0 || ::stat(path.c_str(), &st) != 0) return false;
  DeviceLocation where;
  if (LocateDeviceNumber(st.st_dev, where) != kSuccess || where.disk != disk) return false;
  // A folder on the whole disk, or a scan of the whole disk, always meets.
  if (where.wholeDisk || sectorCount <= 0) return true;
  const uint64_t first = static_cast<uint64_t>(firstSector);
  const uint64_t end = first + static_cast<uint64_t>(sectorCount);
  // Half-open ranges meet when each starts before the other ends. A partition at 2048 with 1000
  // sectors and a scan from 3000 of 100 sectors meet, because 2048 < 3100 and 3000 < 3048.
  return where.firstSector < end && first < where.firstSector + where.sectorCount;
}

std::string PartitionDevicePath(int disk, uint64_t firstSector) {
  // The partitions of an image have no device of their own.
  if (disk >= kFirstImageDisk) return {};
  const std::string diskPath = DiskPath(disk);
  if (diskPath.empty()) return {};
  const std::string name = BaseName(diskPath);
  uint32_t sectorSize = 512;
  {
    FileHandle h;
    if (h.OpenReadOnly(diskPath) == kSuccess) sectorSize = LogicalSectorSize(h);
  }
  std::error_code ec;
  // Only children with a "partition" file are partitions. Each start is converted to disk sectors
  // before it is compared with firstSector.
  for (const auto& entry : fs::directory_iterator(fs::path(SysRoot()) / "block" / name, ec)) {
    uint64_t start512 = 0;
    if (!fs::exists(entry.path() / "partition")) continue;
    if (ReadU64(entry.path() / "start", start512) && start512 * 512 / sectorSize == firstSector)
      return "/dev/" + entry.path().filename().string();
  }
  // With no partition at sector 0, the whole disk stands for it.
  return firstSector == 0 ? diskPath : std::string{};
}

std::string MountPointOf(const std::string& devicePath) {
  dev_t dev{};
  if (!DeviceNumber(devicePath, dev)) return {};
  const std::string want = std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
  // The fields in order are mount ID, parent ID, major:minor, root, mount point. The first line
  // matching the device wins.
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, majmin, root, mountPoint;
    fields >> id >> parent >> majmin >> root >> mountPoint;
    if (majmin == want) {
      // mountinfo escapes blanks and a few other bytes as \ooo.
      std::string decoded;
      for (size_t i = 0; i < mountPoint.size(); ++i) {
        // An escape is decoded only when its three characters are all octal digits. For example,
        // "/mnt/my\040disk" becomes "/mnt/my disk".
        if (mountPoint[i] == '\\' && i + 3 < mountPoint.size()) {
          const std::string oct = mountPoint.substr(i + 1, 3);
          if (oct.find_first_not_of("01234567") == std::string::npos) {
            decoded.push_back(static_cast<char>(std::stoi(oct, nullptr, 8)));
            i += 3;
            continue;
          }
        }
        decoded.push_back(mountPoint[i]);
      }
      return decoded;
    }
  }
  return {};
}

Result GetVolumeFreeBytes(const std::string& volumeDevice, uint64_t& bytes) {
  const std::string mountPoint = MountPointOf(volumeDevice);
  if (mountPoint.empty()) return kErrorNotReady;
  struct statvfs st {};
  if (::statvfs(mountPoint.c_str(), &st) != 0) return LastErrorResult();
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize bytes.
  bytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
  return kSuccess;
}

// A vfat VERSION other than "FAT32" is shown as "FAT". Other types such as "ext4" pass through
// unchanged.
std::string FileSystemDisplayName(const std::string& blkidType, const std::string& blkidVersion) {
  if (blkidType == "ntfs") return "NTFS";
  if (blkidType == "vfat") return blkidVersion == "FAT32" ? "FAT32" : "FAT";
  if (blkidType == "exfat") return "exFAT";
  return blkidType;
}

Result GetVolumeFileSystem(const std::string& volumeDevice, std::string& name) {
  blkid_probe probe = blkid_new_probe_from_filename(volumeDevice.c_str());
  if (probe == nullptr) return LastErrorResult();
  blkid_probe_enable_superblocks(probe, 1);
  blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_TYPE | BLKID_SUBLKS_VERSION);
  Result result = kErrorNotSupported;
  // blkid_do_safeprobe returns 0 only when exactly one file system is found. Nothing found, or an
  // ambiguous result, leaves kErrorNotSupported.
  if (blkid_do_safeprobe(probe) == 0) {
    const char* type = nullptr;
    const char* version = nullptr;
    blkid_probe_lookup_value(probe, "TYPE", &type, nullptr);
    blkid_probe_lookup_value(probe, "VERSION", &version, nullptr);
    if (type != nullptr) {
      name = FileSystemDisplayName(type, version != nullptr ? version : "");
      result = kSuccess;
    }
  }
  // The probe is freed on every path once it exists.
  blkid_free_probe(probe);
  return result;
}

void FlushVolume(const std::string& volumeDevice) {
  const std::string mountPoint = MountPointOf(volumeDevice);
  if (mountPoint.empty()) return;
  const int fd = ::open(mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::syncfs(fd);
  ::close(fd);
}

Result GetFileLength(const std::string& path, uint64_t& bytes) {
  FileHandle h;
  if (const Result r = h.OpenReadOnly(path); r != kSuccess) return r;
  return h.Size(bytes);
}

}  // namespace kestrova::platform
