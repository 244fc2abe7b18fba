/*
 * A process-wide registry maps whole-disk image files to disk numbers: each number is
 * kFirstImageDisk plus the file's index in the list. Files are matched by device and inode, so one
 * file reached by two paths keeps one number. Entries are never removed, so a number stays valid
 * for the whole process. Every access holds the registry's mutex.
 */
#include "platform/ImageDisks.h"

#include <sys/stat.h>

#include <mutex>
#include <vector>

namespace kestrova::platform {

namespace {

struct ImageDisk {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  uint32_t sectorSize = 512;
};

struct Registry {
  std::mutex lock;
  std::vector<ImageDisk> disks;
};

Registry& Images() {
  static Registry registry;
  return registry;
}

}  // namespace

int AttachImageDisk(const std::string& path, uint32_t sectorSize) {
  struct stat st {};
  // A zero sector size is refused because ImageDiskSectorSize returns 0 to mean the file is no
  // image disk.
  if (::stat(path.c_str(), &st) != 0 || sectorSize == 0) return -1;
  Registry& r = Images();
  std::lock_guard<std::mutex> hold(r.lock);
  for (size_t i = 0; i < r.disks.size(); ++i) {
    if (r.disks[i].device == st.st_dev && r.disks[i].inode == st.st_ino) {
      r.disks[i].sectorSize = sectorSize;
      return kFirstImageDisk + static_cast<int>(i);
    }
  }
  r.disks.push_back(ImageDisk{path, st.st_dev, st.st_ino, sectorSize});
  return kFirstImageDisk + static_cast<int>(r.disks.size() - 1);
}

bool IsImageDisk(int disk) { return !ImageDiskPath(disk).empty(); }

std::string ImageDiskPath(int disk) {
  Registry& r = Images();
  std::lock_guard<std::mutex> hold(r.lock);
  // Example: with two images attached, 10001 is index 1 and is found, 10002 is index 2 and out of
  // range, and any number below 10000 gives "".
  if (disk < kFirstImageDisk || static_cast<size_t>(disk - kFirstImageDisk) >= r.disks.size()) return {};
  return r.disks[static_cast<size_t>(disk - kFirstImageDisk)].path;
}

uint32_t ImageDiskSectorSize(const FileHandle& file) {
  struct stat st {};
  if (!file.IsOpen() || ::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  Registry& r = Images();
  std::lock_guard<std::mutex> hold(r.lock);
  for (const auto& d : r.disks)
    if (d.device == st.st_dev && d.inode == st.st_ino) return d.sectorSize;
  return 0;
}

}  // namespace kestrova::platform
