#pragma once
// Drives the deep scan's NTFS engine the way the deep scan does: the medium
// is read in chunks, every sector that begins a FILE record is offered with
// the rest of its chunk, and the folders are listed once the sweep is over.
// Also walks the listing into paths the way the result tree does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engines/ntfs/CProfessionalNtfsRecovery.h"
#include "sources/BlockDevice.h"
#include "sources/SectorSource.h"

namespace kestrova::test {

inline constexpr size_t kSweepChunkBytes = 0x10000;

// Sweeps sectors [first, first + count) of `source`.
inline void SweepSectors(CProfessionalNtfsRecovery& engine, SectorSource& source, uint64_t first,
                         uint64_t count, size_t chunkBytes = kSweepChunkBytes, int32_t sectorSize = 512) {
  std::vector<uint8_t> chunk(chunkBytes);
  const uint64_t perChunk = chunkBytes / static_cast<size_t>(sectorSize);
  for (uint64_t done = 0; done < count;) {
    const uint64_t n = std::min(perChunk, count - done);
    int32_t got = 0;
    source.ReadSectors(chunk.data(), static_cast<int64_t>(first + done), static_cast<int32_t>(n), sectorSize,
                       &got);
    const size_t bytes = static_cast<size_t>(got) * static_cast<size_t>(sectorSize);
    for (size_t o = 0; o < bytes; o += static_cast<size_t>(sectorSize)) {
      const std::span<const uint8_t> rest(chunk.data() + o, bytes - o);
      if (engine.IsSweptFileRecord(rest)) engine.OfferSweptRecord(rest, first + done + o / sectorSize);
    }
    done += n;
  }
}

inline SectorSource MemorySource(std::vector<uint8_t> bytes) {
  const int64_t sectors = static_cast<int64_t>(bytes.size() / 512);
  SectorSource source;
  source.OpenDevice(std::make_unique<MemoryBlockDevice>(std::move(bytes)), sectors);
  return source;
}

// Every record reachable from the root, by path ("/a/b.txt", folders end
// with "/"); a path listed twice fails the test.
inline std::map<std::string, FoundItemRecord> ListTree(IFileRecoveryParse& engine) {
  std::map<std::string, FoundItemRecord> out;
  struct Pending {
    std::string path;
    FoundItemRecord record;
    int32_t depth;
  };
  std::vector<Pending> pending{{"/", EmptyRecord(), 0}};
  for (int listings = 0; !pending.empty() && listings < 100000; ++listings) {
    const Pending p = pending.back();
    pending.pop_back();
    std::vector<FoundItemRecord> children;
    EXPECT_EQ(engine.ListChildren(p.path == "/" ? nullptr : &p.record, p.depth, children), kSuccess);
    for (const FoundItemRecord& r : children) {
      const std::string path = p.path + std::string(r.Name()) + (r.isFolder != 0 ? "/" : "");
      EXPECT_TRUE(out.emplace(path, r).second) << path << " is listed twice";
      if (r.isFolder != 0) pending.push_back({path, r, p.depth + 1});
    }
  }
  return out;
}

}  // namespace kestrova::test
