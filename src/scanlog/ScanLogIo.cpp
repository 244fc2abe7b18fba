/*
 * Turns partial writes and short reads into one whole transfer at a byte offset, so scan-log code
 * can treat each as a single step.
 */
#include "scanlog/ScanLogIo.h"

namespace kestrova {

Result WriteAllAt(platform::FileHandle& file, const void* data, size_t size, uint64_t offset) {
  Result r = file.Seek(static_cast<int64_t>(offset));
  if (r != kSuccess) return r;
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    size_t written = 0;
    r = file.WriteSome(p, size, written);
    if (r != kSuccess) return r;
    // A zero-byte write without an error would loop forever, so it counts as a write fault.
    if (written == 0) return kErrorWriteFault;
    p += written;
    size -= written;
  }
  return kSuccess;
}

Result ReadFullAt(platform::FileHandle& file, void* data, size_t size, uint64_t offset, size_t& got) {
  got = 0;
  auto* p = static_cast<uint8_t*>(data);
  while (got < size) {
    size_t n = 0;
    const Result r = file.Pread(p + got, size - got, static_cast<int64_t>(offset + got), n);
    if (r != kSuccess) return r;
    // A zero-byte read means end of file, leaving got below size.
    if (n == 0) break;
    got += n;
  }
  return kSuccess;
}

}  // namespace kestrova
