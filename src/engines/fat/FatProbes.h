#pragma once
// Reads of single sectors that settle what a directory entry alone cannot
// say: how deep a folder lies, the cleared high word of a deleted FAT32
// entry's cluster, and whether a file's first data still fits its type.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engines/fat/FatVolume.h"
#include "engines/filetype/CarveContext.h"

namespace kestrova::fat {

class FatProbes {
 public:
  explicit FatProbes(FatVolume& volume);

  // The number of ancestors of folder `cluster`, found by following ".."
  // entries up to the root. Each cluster is visited once; a read error ends
  // the climb with the depth so far.
  uint32_t FolderDepth(uint32_t cluster);

  // A deleted FAT32 entry's cluster whose high word was cleared: the first
  // high word (0..256) whose cluster starts like a folder, or like a file
  // of `extension`. Nothing found gives `low` unchanged.
  uint32_t ProbeFolderHighWord(uint16_t low);
  uint32_t ProbeFileHighWord(uint16_t low, std::string_view extension);

  // 1 when the first sector of `firstCluster` agrees with the type the
  // extension names, when there is nothing to test (no extension, empty
  // file, no readable cluster), else 0.
  int32_t FirstSectorIntact(uint32_t firstCluster, uint64_t size, std::string_view extension);

 private:
  // The candidate cluster of high word `hi`, or 0 when it lies beyond the volume.
  uint32_t Candidate(uint32_t hi, uint16_t low) const;

  FatVolume& volume_;
  std::vector<uint8_t> sector_;
  // Content checks run in their own carve context, apart from any sweep.
  CarveContext checkContext_;
};

}  // namespace kestrova::fat
