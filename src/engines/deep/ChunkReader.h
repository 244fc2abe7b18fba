#pragma once
// Reads the sweep's next chunk on a thread of its own while the current one
// is classified, so that a slow medium is read at its own pace. Two fixed
// buffers take turns; nothing is allocated per chunk. At most one read is
// outstanding, and the sweep asks for exactly the chunk it needs next, so
// what it classifies is what a plain sequential read would have given.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "core/ResultCode.h"

namespace kestrova {

class SectorSource;

class ChunkReader {
 public:
  ChunkReader(SectorSource& source, int32_t sectorSize, uint32_t chunkBytes);
  ~ChunkReader();
  ChunkReader(const ChunkReader&) = delete;
  ChunkReader& operator=(const ChunkReader&) = delete;

  // The chunk [first, first + count) as the sweep needs it next: a read
  // that is already under way for it is used, any other is waited out and
  // its buffer left alone. `sectorsRead` is 0 when nothing could be read.
  const uint8_t* Take(int64_t first, int32_t count, int32_t& sectorsRead);
  // Starts reading the chunk that will most likely be taken next.
  void Prefetch(int64_t first, int32_t count);

 private:
  struct Request {
    int64_t first = 0;
    int32_t count = 0;
    int buffer = 0;
  };
  void Run();
  void Start(int64_t first, int32_t count);
  // Waits for the outstanding read and returns its sector count.
  int32_t Finish();

  SectorSource& source_;
  int32_t sectorSize_;
  std::unique_ptr<uint8_t[]> buffers_[2];
  int nextBuffer_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  bool outstanding_ = false;  // a request was started and not yet taken
  bool requested_ = false;    // the thread has work to do
  bool finished_ = false;     // the thread finished the request
  bool quit_ = false;
  Request request_;
  int32_t sectorsRead_ = 0;
  std::thread thread_;
};

}  // namespace kestrova
