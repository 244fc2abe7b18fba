/*
 * These are the system calls behind writing an image. CreateImageFile opens the target with
 * O_NOFOLLOW and confirms it is a regular file before emptying it. IsSameFile and
 * BlockDeviceNumber identify files by their device numbers. QueryPathVolume fills a PathVolume
 * from stat, statvfs and the matching /proc/self/mountinfo line, preferring a probe of the mount's
 * /dev source and falling back to the mount type.
 */
#include "platform/ImageFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/BlockDevices.h"

namespace kestrova::platform {

namespace fs = std::filesystem;

namespace {

// File-system type and source device of the mount with this device number,
// from mountinfo ("... - vfat /dev/sdb1 rw,...").
bool MountOfDevice(dev_t dev, std::string& type, std::string& source) {
  // mountinfo's third field is the mounted device's major:minor, e.g. major 8 and minor 17 give
  // "8:17".
  const std::string want = std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, majmin;
    fields >> id >> parent >> majmin;
    if (majmin != want) continue;
    // A variable number of optional fields come before " - ", so type and source are read after
    // that separator rather than by position.
    const size_t dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    std::istringstream tail(line.substr(dash + 3));
    tail >> type >> source;
    return true;
  }
  return false;
}

// FAT12/16 and FAT32 share one kernel driver; the cluster count it reports
// tells them apart when the device itself cannot be probed.
std::string NameFromMountType(const std::string& type, const struct statvfs& st) {
  // f_blocks serves as the cluster count: 65525 or more means FAT32, so 100000 gives "FAT32" and
  // 40000 gives "FAT".
  if (type == "vfat" || type == "msdos") return st.f_blocks >= 65525 ? "FAT32" : "FAT";
  if (type == "ntfs" || type == "ntfs3") return "NTFS";
  if (type == "exfat") return "exFAT";
  return type;
}

}  // namespace

Result CreateImageFile(const std::string& path, bool overwrite, FileHandle& out) {
  // CreateNew refuses an existing file, so without overwrite no truncation is ever reached.
  if (!overwrite) return out.CreateNew(path);
  int fd;
  do {
    // There is no O_TRUNC here, so nothing is emptied before fstat shows a regular file.
    // O_NOFOLLOW makes a symlink fail with ELOOP.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
  } while (fd < 0 && errno == EINTR);
  // ELOOP (a link) and EISDIR (a folder) become access denied, as the header promises for targets
  // that are not regular files.
  if (fd < 0) return errno == ELOOP || errno == EISDIR ? kErrorAccessDenied : LastErrorResult();
  // The descriptor is wrapped at once so that every early return below leaves it owned by the
  // handle.
  FileHandle file(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return LastErrorResult();
  if (!S_ISREG(st.st_mode)) return kErrorAccessDenied;
  // O_NONBLOCK only kept the open from waiting on a FIFO; writes to a
  // regular file ignore it, but clear it anyway.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Truncation happens only after the regular-file check, so a device opened here is never cut.
  if (const Result r = file.Truncate(0); r != kSuccess) return r;
  out = std::move(file);
  return kSuccess;
}

bool IsSameFile(const FileHandle& open, const std::string& path) {
  struct stat a {};
  struct stat b {};
  if (!open.IsOpen() || ::fstat(open.fd(), &a) != 0 || ::stat(path.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void AdviseSequential(const FileHandle& file) {
  if (file.IsOpen()) ::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
}

Result QueryPathVolume(const std::string& path, PathVolume& out) {
  out = PathVolume{};
  std::error_code ec;
  fs::path where = path;
  // A path that does not exist yet is measured by its folder. A bare name has an empty parent, so
  // "." is used instead.
  if (!fs::exists(where, ec)) where = where.parent_path();
  if (where.empty()) where = ".";
  struct stat st {};
  if (::stat(where.c_str(), &st) != 0) return LastErrorResult();
  out.device = st.st_dev;
  struct statvfs vfs {};
  const bool haveVfs = ::statvfs(where.c_str(), &vfs) == 0;
  if (haveVfs) {
    out.freeKnown = true;
    // f_bavail counts blocks left to unprivileged writers, unlike f_bfree. Example: 1000 blocks ×
    // 4096-byte fragments = 4096000 bytes.
    out.freeBytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  }
  std::string type, source;
  if (MountOfDevice(st.st_dev, type, source)) {
    // Only a /dev source can be probed; any other source, or a failed probe, falls back to the
    // mount type. With no mountinfo match, fileSystem stays "".
    if (source.rfind("/dev/", 0) != 0 || GetVolumeFileSystem(source, out.fileSystem) != kSuccess)
      out.fileSystem = haveVfs ? NameFromMountType(type, vfs) : type;
  }
  return kSuccess;
}

uint64_t BlockDeviceNumber(const std::string& devicePath) {
  struct stat st {};
  // Returns 0 for an empty path, a missing file, or anything that is not a block device.
  if (devicePath.empty() || ::stat(devicePath.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return 0;
  return st.st_rdev;
}

}  // namespace kestrova::platform
