#pragma once
// Whole reads and writes at a file position for the scan-log files.
#include <cstddef>
#include <cstdint>

#include "core/ResultCode.h"
#include "platform/FileHandle.h"

namespace kestrova {

// Writes all `size` bytes at `offset`, repeating partial writes.
Result WriteAllAt(platform::FileHandle& file, const void* data, size_t size, uint64_t offset);

// Reads up to `size` bytes at `offset`, repeating short reads until the end
// of the file; `got` is what was read.
Result ReadFullAt(platform::FileHandle& file, void* data, size_t size, uint64_t offset, size_t& got);

}  // namespace kestrova
