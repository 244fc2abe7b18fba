#include "engines/fat/FatFileReader.h"

#include <algorithm>

namespace kestrova::fat {

FatFileReader::FatFileReader(FatVolume& volume, const FoundItemRecord& record)
    : volume_(volume),
      size_(record.fileSize),
      cluster_(static_cast<uint32_t>(record.firstUnit)),
      recordClusterBytes_(record.clusterBytes) {}

Result FatFileReader::Open() {
  if (recordClusterBytes_ > kMaxRecordClusterBytes) return kErrorWriteFault;
  buffer_ = std::make_unique<uint8_t[]>(volume_.geometry.ClusterBytes());
  return kSuccess;
}

Result FatFileReader::Next(const uint8_t*& data, uint32_t& length) {
  data = buffer_.get();
  length = 0;
  if (delivered_ >= size_) return kSuccess;
  const FatGeometry& g = volume_.geometry;
  if (clustersRead_ != 0) {
    uint32_t next = 0;
    if (const Result r = volume_.fat.NextCluster(cluster_, next); r != kSuccess) return r;
    // The chain stops short: what follows is not known to belong to the file.
    if (next == 0) return kErrorHandleEof;
    cluster_ = next;
  }
  // No file has more clusters than the volume: a longer chain runs in a ring.
  if (clustersRead_ >= g.clusterCount) return kErrorHandleEof;
  if (!g.IsDataCluster(cluster_)) return kErrorReadFault;
  uint32_t got = 0;
  volume_.ReadAt(g.ClusterToSector(cluster_), g.ClusterBytes(), buffer_.get(), got);
  if (got == 0) return kErrorReadFault;
  ++clustersRead_;
  length = static_cast<uint32_t>(std::min<uint64_t>(got, size_ - delivered_));
  delivered_ += length;
  return kSuccess;
}

}  // namespace kestrova::fat
