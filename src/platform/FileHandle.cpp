/*
 * Wraps POSIX descriptor calls so that each one returns a Result, retrying EINTR where a call
 * would otherwise fail for no real reason. Every open method first closes any descriptor the
 * handle already holds, and all opens go through OpenWith, which adds O_CLOEXEC. Calls on a closed
 * handle answer kErrorInvalidHandle. ReadFullAt, ReadFull and WriteAll keep calling the
 * single-call Pread, ReadSome and WriteSome until the whole count has moved.
 */
#include "platform/FileHandle.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kestrova::platform {

namespace {

Result OpenWith(int& fd, const std::string& path, int flags, mode_t mode = 0644) {
  int f;
  do {
    // O_CLOEXEC keeps the descriptor out of programs started later; the mode only matters when
    // O_CREAT is among the flags.
    f = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (f < 0 && errno == EINTR);
  // fd is written only on success, so after a failed open the handle stays closed, because the
  // caller closed it first.
  if (f < 0) return LastErrorResult();
  fd = f;
  return kSuccess;
}

}  // namespace

Result FileHandle::OpenReadOnly(const std::string& path) {
  // Closing first means a failed open leaves the handle closed rather than still on the old file.
  Close();
  return OpenWith(fd_, path, O_RDONLY);
}

Result FileHandle::OpenReadWriteCreate(const std::string& path) {
  Close();
  // O_NOFOLLOW makes the open fail when the last path component is a symbolic link; 0600, reduced
  // by the umask, applies only when the file is created.
  return OpenWith(fd_, path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
}

Result FileHandle::CreateNew(const std::string& path) {
  Close();
  // O_EXCL with O_CREAT fails on any existing name, a dangling symbolic link included; a new file
  // gets the default 0644, reduced by the umask.
  return OpenWith(fd_, path, O_RDWR | O_CREAT | O_EXCL);
}

Result FileHandle::CreateTruncate(const std::string& path) {
  Close();
  // An existing file is emptied; a new one is created 0600.
  return OpenWith(fd_, path, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
}

void FileHandle::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    // Reset to -1 so that a second Close or the destructor does not close the number again.
    fd_ = -1;
  }
}

Result FileHandle::Seek(int64_t offset) {
  if (fd_ < 0) return kErrorInvalidHandle;
  // A negative offset is rejected before lseek sees it.
  if (offset < 0) return kErrorInvalidParameter;
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return LastErrorResult();
  return kSuccess;
}

Result FileHandle::SeekEnd(int64_t& position) {
  if (fd_ < 0) return kErrorInvalidHandle;
  const off_t p = ::lseek(fd_, 0, SEEK_END);
  if (p < 0) return LastErrorResult();
  // At the end, the position equals the file's length in bytes.
  position = p;
  return kSuccess;
}

Result FileHandle::ReadSome(void* buffer, size_t size, size_t& got) {
  got = 0;
  if (fd_ < 0) return kErrorInvalidHandle;
  ssize_t n;
  do {
    n = ::read(fd_, buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return LastErrorResult();
  // got may be less than size, and 0 means the end of the file.
  got = static_cast<size_t>(n);
  return kSuccess;
}

Result FileHandle::WriteSome(const void* buffer, size_t size, size_t& written) {
  written = 0;
  if (fd_ < 0) return kErrorInvalidHandle;
  ssize_t n;
  do {
    n = ::write(fd_, buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return LastErrorResult();
  written = static_cast<size_t>(n);
  return kSuccess;
}

Result FileHandle::Pread(void* buffer, size_t size, int64_t offset, size_t& got) {
  got = 0;
  if (fd_ < 0) return kErrorInvalidHandle;
  ssize_t n;
  do {
    // pread leaves the file position unchanged, so it can be mixed with ReadSome.
    n = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return LastErrorResult();
  got = static_cast<size_t>(n);
  return kSuccess;
}

Result FileHandle::Size(uint64_t& bytes) const {
  if (fd_ < 0) return kErrorInvalidHandle;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return LastErrorResult();
  // st_size does not give a block device's capacity, so the size comes from BLKGETSIZE64.
  if (S_ISBLK(st.st_mode)) {
    uint64_t size = 0;
    if (::ioctl(fd_, BLKGETSIZE64, &size) != 0) return LastErrorResult();
    bytes = size;
    return kSuccess;
  }
  bytes = static_cast<uint64_t>(st.st_size);
  return kSuccess;
}

Result FileHandle::Sync() {
  if (fd_ < 0) return kErrorInvalidHandle;
  if (::fsync(fd_) != 0) return LastErrorResult();
  return kSuccess;
}

Result FileHandle::Truncate(uint64_t size) {
  if (fd_ < 0) return kErrorInvalidHandle;
  // ftruncate both shrinks the file and extends it with zero bytes.
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return LastErrorResult();
  return kSuccess;
}

Result ReadFullAt(FileHandle& file, void* buffer, size_t size, int64_t offset) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < size) {
    size_t got = 0;
    // The offset advances with done: for 4096 bytes at 8192 with a first read of 1000, the next
    // read asks for 3096 at 9192.
    const Result r = file.Pread(bytes + done, size - done, offset + static_cast<int64_t>(done), got);
    if (r != kSuccess) return r;
    // A read of 0 means the file ended early; the bytes read so far stay in the buffer.
    if (got == 0) return kErrorHandleEof;
    done += got;
  }
  return kSuccess;
}

Result ReadFull(FileHandle& file, void* buffer, size_t size) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < size) {
    size_t got = 0;
    if (const Result r = file.ReadSome(bytes + done, size - done, got); r != kSuccess) return r;
    if (got == 0) return kErrorHandleEof;
    done += got;
  }
  return kSuccess;
}

Result WriteAll(FileHandle& file, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    size_t written = 0;
    if (const Result r = file.WriteSome(bytes + done, size - done, written); r != kSuccess) return r;
    // A write that takes nothing would repeat forever, so it is reported as a fault.
    if (written == 0) return kErrorWriteFault;
    done += written;
  }
  return kSuccess;
}

}  // namespace kestrova::platform
