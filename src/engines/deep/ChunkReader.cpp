/*
 * Reads sector chunks on a background thread into two alternating buffers, so the next chunk can
 * be read while the caller works on the current one. Start posts a request under the mutex, Run
 * carries it out with the lock released, and Finish waits for its result. Prefetch queues the next
 * range. Take returns a chunk, reusing the prefetched read when its range matches.
 */
#include "engines/deep/ChunkReader.h"

#include "sources/SectorSource.h"

namespace kestrova {

ChunkReader::ChunkReader(SectorSource& source, int32_t sectorSize, uint32_t chunkBytes)
    : source_(source), sectorSize_(sectorSize) {
  buffers_[0] = std::make_unique<uint8_t[]>(chunkBytes);
  buffers_[1] = std::make_unique<uint8_t[]>(chunkBytes);
  thread_ = std::thread([this] { Run(); });
}

ChunkReader::~ChunkReader() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void ChunkReader::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return requested_ || quit_; });
    if (quit_) return;
    requested_ = false;
    const Request request = request_;
    lock.unlock();
    int32_t got = 0;
    // A failed read still reports the whole sectors that arrived.
    const Result r =
        source_.ReadSectors(buffers_[request.buffer].get(), request.first, request.count, sectorSize_, &got);
    // A read fault keeps the whole sectors that arrived; any other error counts as no sectors
    // read.
    if (r != kSuccess && r != kErrorReadFault) got = 0;
    lock.lock();
    sectorsRead_ = got < 0 ? 0 : got;
    finished_ = true;
    done_.notify_one();
  }
}

void ChunkReader::Start(int64_t first, int32_t count) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    request_ = {first, count, nextBuffer_};
    requested_ = true;
    finished_ = false;
    outstanding_ = true;
  }
  // Flipping after each start keeps the buffer Take returned from being written by the Prefetch
  // that follows it.
  nextBuffer_ ^= 1;
  wake_.notify_one();
}

int32_t ChunkReader::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return finished_; });
  outstanding_ = false;
  return sectorsRead_;
}

void ChunkReader::Prefetch(int64_t first, int32_t count) {
  if (outstanding_) Finish();
  Start(first, count);
}

const uint8_t* ChunkReader::Take(int64_t first, int32_t count, int32_t& sectorsRead) {
  // A pending read of a different range is waited out and discarded, and the requested range is
  // then read.
  if (outstanding_ && (request_.first != first || request_.count != count)) Finish();
  if (!outstanding_) Start(first, count);
  const int buffer = request_.buffer;
  sectorsRead = Finish();
  return buffers_[buffer].get();
}

}  // namespace kestrova
