#pragma once
// Where the data of a file goes while it is copied out: a new file, a
// preview's temporary file, or a caller's memory buffer. One call per chunk of
// at most 64 KiB, never per byte.
#include <cstddef>
#include <cstdint>

#include "core/ResultCode.h"

namespace kestrova {

class NtfsDataSink {
 public:
  virtual ~NtfsDataSink() = default;
  // Takes the next `count` bytes of the file: 0 or an error code.
  virtual Result Take(const uint8_t* data, size_t count) = 0;
  // After each chunk: `done` of `size` bytes taken. A non-zero answer stops
  // the copy and becomes its result.
  virtual Result Progress(uint64_t done, uint64_t size) = 0;
};

}  // namespace kestrova
