// A one-file FUSE file system for the image-copy tests: it shows a backing
// file as /disk.img and fails every read that touches a chosen run of
// 512-byte sectors with EIO, the way a disk with unreadable sectors does.
// Reads bypass the page cache, so a bad sector costs only itself. With
// READ_DELAY_US every read waits that long first, like a slow medium.
//   kestrova_faulty_fuse BACKING FIRST_BAD_SECTOR BAD_COUNT MOUNTPOINT [READ_DELAY_US]
// Runs in the foreground until the mount point is unmounted.
#define FUSE_USE_VERSION 31
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kFileName = "/disk.img";

struct State {
  int fd = -1;
  off_t size = 0;
  uint64_t badBegin = 0;  // bytes
  uint64_t badEnd = 0;
  useconds_t readDelayUs = 0;
} g;

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  std::memset(st, 0, sizeof *st);
  if (std::strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
    return 0;
  }
  if (std::strcmp(path, kFileName) != 0) return -ENOENT;
  st->st_mode = S_IFREG | 0444;
  st->st_nlink = 1;
  st->st_size = g.size;
  return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
  if (std::strcmp(path, "/") != 0) return -ENOENT;
  fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  fill(buffer, kFileName + 1, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  return 0;
}

int Open(const char* path, fuse_file_info* fi) {
  if (std::strcmp(path, kFileName) != 0) return -ENOENT;
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EACCES;
  fi->direct_io = 1;
  return 0;
}

int Read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info*) {
  if (std::strcmp(path, kFileName) != 0) return -ENOENT;
  if (g.readDelayUs != 0) ::usleep(g.readDelayUs);
  if (offset >= g.size) return 0;
  if (static_cast<off_t>(size) > g.size - offset) size = static_cast<size_t>(g.size - offset);
  const auto begin = static_cast<uint64_t>(offset);
  if (begin < g.badEnd && begin + size > g.badBegin) return -EIO;
  const ssize_t n = ::pread(g.fd, buffer, size, offset);
  return n < 0 ? -errno : static_cast<int>(n);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: %s BACKING FIRST_BAD_SECTOR BAD_COUNT MOUNTPOINT [READ_DELAY_US]\n",
                 argv[0]);
    return 2;
  }
  g.fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (g.fd < 0 || ::fstat(g.fd, &st) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  g.size = st.st_size;
  g.badBegin = std::strtoull(argv[2], nullptr, 10) * 512;
  g.badEnd = g.badBegin + std::strtoull(argv[3], nullptr, 10) * 512;
  if (argc == 6) g.readDelayUs = static_cast<useconds_t>(std::strtoul(argv[5], nullptr, 10));
  fuse_operations ops{};
  ops.getattr = GetAttr;
  ops.readdir = ReadDir;
  ops.open = Open;
  ops.read = Read;
  char program[] = "kestrova_faulty_fuse";
  char foreground[] = "-f";
  char singleThread[] = "-s";
  char option[] = "-o";
  char readOnly[] = "ro";
  char* args[] = {program, foreground, singleThread, option, readOnly, argv[4], nullptr};
  return fuse_main(6, args, &ops, nullptr);
}
