/*
 * Each function opens its own FileHandle and performs a single action on the whole file.
 */
#include "platform/WholeFiles.h"

#include "platform/FileHandle.h"

namespace kestrova::platform {

Result ReadWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& out) {
  FileHandle file;
  if (const Result r = file.OpenReadOnly(path); r != kSuccess) return r;
  uint64_t size = 0;
  if (const Result r = file.Size(size); r != kSuccess) return r;
  // The size is checked before resizing, so maxBytes also caps the memory taken.
  if (size > maxBytes) return kErrorInvalidParameter;
  out.resize(size);
  const Result r = ReadFullAt(file, out.data(), out.size(), 0);
  // A file that shrank after Size was read ends early, and that EOF is reported as
  // kErrorReadFault.
  return r == kErrorHandleEof ? kErrorReadFault : r;
}

Result WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
  FileHandle file;
  if (const Result r = file.CreateTruncate(path); r != kSuccess) return r;
  return WriteAll(file, bytes.data(), bytes.size());
}

Result SyncFile(const std::string& path) {
  FileHandle file;
  if (const Result r = file.OpenReadOnly(path); r != kSuccess) return r;
  return file.Sync();
}

Result ShortenFile(const std::string& path, uint64_t bytes) {
  FileHandle file;
  // A missing file is created here; it then has size 0 and stays empty.
  if (const Result r = file.OpenReadWriteCreate(path); r != kSuccess) return r;
  uint64_t size = 0;
  if (const Result r = file.Size(size); r != kSuccess) return r;
  // A file of equal or shorter length is left untouched.
  if (size > bytes) return file.Truncate(bytes);
  return kSuccess;
}

}  // namespace kestrova::platform
