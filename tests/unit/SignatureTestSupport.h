#pragma once
// Helpers for the signature tests: media built from bytes, and a fixture that
// aims the process-wide carve context at them and leaves it clean.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engines/filetype/CarveContext.h"
#include "sources/SectorSource.h"
#include "unit/TestSupport.h"

namespace kestrova::test {

// An in-memory medium of whole sectors (the bytes are padded with zeros).
inline SectorSource MemoryMedium(std::vector<uint8_t> bytes, int32_t sectorSize = 512,
                                 MemoryBlockDevice** device = nullptr) {
  bytes.resize((bytes.size() + sectorSize - 1) / sectorSize * sectorSize);
  const auto sectors = static_cast<int64_t>(bytes.size() / sectorSize);
  auto memory = std::make_unique<MemoryBlockDevice>(std::move(bytes), static_cast<uint32_t>(sectorSize));
  if (device != nullptr) *device = memory.get();
  SectorSource source;
  source.OpenDevice(std::move(memory), sectors);
  return source;
}

// A sample file written as a disk image (padded to whole 4 KiB) and opened
// like any image the user scans; `first` is its first sector as read back.
class SampleImage {
 public:
  explicit SampleImage(std::vector<uint8_t> bytes) {
    bytes.resize((bytes.size() + 4095) / 4096 * 4096);
    const std::string path = dir_ / "sample.img";
    WriteWholeFile(path, bytes);
    EXPECT_EQ(source_.OpenImage(path), kSuccess);
    int32_t read = 0;
    EXPECT_EQ(source_.ReadSectors(first_.data(), 0, 1, 512, &read), kSuccess);
  }
  SectorSource& source() { return source_; }
  const std::vector<uint8_t>& first() const { return first_; }

 private:
  TempDir dir_;
  SectorSource source_;
  std::vector<uint8_t> first_ = std::vector<uint8_t>(512);
};

class SignatureTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }

  // Prepares the context as an identification of `sector` does.
  static CarveContext& Aim(SectorSource& source, int32_t sectorSize, uint64_t sector) {
    CarveContext& c = TheCarveContext();
    c.source = &source;
    c.sectorSize = sectorSize;
    c.startSector = sector;
    c.currentSector = sector;
    return c;
  }

 private:
  static void Reset() {
    CarveContext& c = TheCarveContext();
    c.source = nullptr;
    c.sectorSize = 512;
    c.startSector = c.currentSector = 0;
    c.tsContinuation = false;
    c.m2tsFollow = false;
    c.tsExtents.clear();
  }
};

}  // namespace kestrova::test
