/*
 * Tests `SectorSource`, which reads whole sectors from an image file or from an in-memory block
 * device that can be made to fail, cut reads short or return partial reads. The tests check sector
 * counts for odd image sizes and the range checks that reject a run before any I/O. They also
 * check the count of whole sectors reported after a fault and the 64 KiB limit on each device
 * read. A final test round-trips the `WriteBlocks` and `ReadBlocks` helpers through a file.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "sources/SectorSource.h"
#include "unit/TestSupport.h"

namespace kestrova {
namespace {

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  // The `i / 512` term shifts each sector's bytes, so two sectors never hold the same bytes and a
  // read from the wrong sector shows up.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + i / 512);
  return v;
}

SectorSource MemorySource(std::vector<uint8_t> bytes, MemoryBlockDevice** out = nullptr) {
  // Integer division drops any tail shorter than one 512-byte sector.
  const auto sectors = static_cast<int64_t>(bytes.size() / 512);
  auto device = std::make_unique<MemoryBlockDevice>(std::move(bytes));
  // The raw pointer stays valid only while the returned source, which then owns the device, is
  // alive.
  if (out != nullptr) *out = device.get();
  SectorSource s;
  s.OpenDevice(std::move(device), sectors);
  return s;
}

TEST(SectorSource, ImageOfOddSizeAddressesWholeSectorsOnly) {
  test::TempDir dir;
  const std::string path = dir / "odd.img";
  test::WriteWholeFile(path, Pattern(1000000));
  SectorSource s;
  ASSERT_EQ(s.OpenImage(path), kSuccess);
  // 1,000,000 / 512 = 1953.125, so 1953 whole sectors, numbered 0 to 1952; the last 64 bytes
  // cannot be addressed.
  EXPECT_EQ(s.TotalSectors(), 1953);

  std::vector<uint8_t> buf(1024, 0xEE);
  int32_t n = -1;
  EXPECT_EQ(s.ReadSectors(buf.data(), 1952, 1, 512, &n), kSuccess);
  EXPECT_EQ(n, 1);
  const auto all = Pattern(1000000);
  EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 512, all.begin() + 1952 * 512));

  // A run past the end is refused before any I/O: the count is not written
  // and the buffer is untouched.
  n = -1;
  std::fill(buf.begin(), buf.end(), 0xEE);
  // Sectors 1952 and 1953 would pass the end (1953 sectors), so the request is rejected.
  EXPECT_EQ(s.ReadSectors(buf.data(), 1952, 2, 512, &n), kErrorInvalidParameter);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(buf[0], 0xEE);
}

TEST(SectorSource, CountZeroSucceedsWithNothingRead) {
  auto s = MemorySource(Pattern(4096));
  int32_t n = -1;
  uint8_t b = 0;
  EXPECT_EQ(s.ReadSectors(&b, 3, 0, 512, &n), kSuccess);
  EXPECT_EQ(n, 0);
}

struct FaultCase {
  const char* name;
  void (*arrange)(MemoryBlockDevice&);
  Result expected;
  int32_t expectedSectors;
};

TEST(SectorSource, FaultsYieldReadFaultWithTheWholeSectorsThatArrived) {
  const FaultCase cases[] = {
      // The device cuts the read short after 3 of 8 sectors.
      {"failing fourth sector", [](MemoryBlockDevice& d) { d.FailSector(3); }, kErrorReadFault, 3},
      {"zero-byte read after 3 sectors", [](MemoryBlockDevice& d) { d.SetZeroReadAfterBytes(3 * 512); },
       kErrorReadFault, 3},
      {"first sector unreadable", [](MemoryBlockDevice& d) { d.FailSector(0); }, kErrorReadFault, 0},
      // Short pieces are fine as long as they keep coming.
      {"reads of 700 bytes at a time", [](MemoryBlockDevice& d) { d.SetMaxReadBytes(700); }, kSuccess, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryBlockDevice* device = nullptr;
    auto s = MemorySource(Pattern(8 * 512), &device);
    c.arrange(*device);
    std::vector<uint8_t> buf(8 * 512);
    int32_t n = -1;
    EXPECT_EQ(s.ReadSectors(buf.data(), 0, 8, 512, &n), c.expected);
    EXPECT_EQ(n, c.expectedSectors);
    const auto all = Pattern(8 * 512);
    // Only the sectors counted in `n` are compared; after a fault the rest of the buffer is not
    // checked.
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + n * 512, all.begin()));
  }
}

TEST(SectorSource, LargeRunsMoveAtMost64KiBPerCall) {
  MemoryBlockDevice* device = nullptr;
  auto s = MemorySource(Pattern(1 << 20), &device);
  std::vector<uint8_t> buf(1 << 20);
  int32_t n = 0;
  ASSERT_EQ(s.ReadSectors(buf.data(), 0, 2048, 512, &n), kSuccess);
  EXPECT_EQ(n, 2048);
  // 2048 × 512 bytes is 1 MiB, which at 64 KiB per call takes 16 calls.
  EXPECT_EQ(device->readCalls(), 16u);
}

TEST(SectorSource, LargeSectorsAddressTheSameUnitsAsTheTotal) {
  // A drive of 4096-byte sectors counts its total in those units.
  const auto all = Pattern(16 * 4096);
  SectorSource s;
  s.OpenDevice(std::make_unique<MemoryBlockDevice>(all), 16);
  std::vector<uint8_t> buf(4096);
  int32_t n = 0;
  ASSERT_EQ(s.ReadSectors(buf.data(), 15, 1, 4096, &n), kSuccess);
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(std::equal(buf.begin(), buf.end(), all.begin() + 15 * 4096));
  // Sector 16 is one past the last of 16 sectors, counted in 4096-byte units.
  EXPECT_EQ(s.ReadSectors(buf.data(), 16, 1, 4096, &n), kErrorInvalidParameter);
}

TEST(SectorSource, ClosedSourcesAndBadArgumentsAreRefused) {
  SectorSource s;
  s.Close();
  // Closing twice, including on a source never opened, must not fail.
  s.Close();
  uint8_t b[512];
  int32_t n = 0;
  EXPECT_EQ(s.TotalSectors(), 0);
  EXPECT_NE(s.ReadSectors(b, 0, 1, 512, &n), kSuccess);
  auto m = MemorySource(Pattern(4096));
  EXPECT_EQ(m.ReadSectors(b, -1, 1, 512, &n), kErrorInvalidParameter);
  EXPECT_EQ(m.ReadSectors(b, 0, 1, 0, &n), kErrorInvalidParameter);
  // `INT64_MAX` as a start would overflow when the end of the run is computed, and it is rejected
  // as out of range.
  EXPECT_EQ(m.ReadSectors(b, INT64_MAX, 1, 512, &n), kErrorInvalidParameter);
  // 2^23 sectors × 512 bytes is 4 GiB, too large for a single run.
  EXPECT_EQ(m.ReadSectors(b, 0, 1 << 23, 512, &n), kErrorInvalidParameter);  // 4 GiB run
}

TEST(SectorSource, MissingImageGivesTheSystemCode) {
  SectorSource s;
  EXPECT_EQ(s.OpenImage("/nonexistent/kestrova.img"), kErrorFileNotFound);
  EXPECT_FALSE(s.IsOpen());
}

TEST(ByteHelpers, ReadBlocksAndWriteBlocksRoundTrip) {
  test::TempDir dir;
  platform::FileHandle f;
  ASSERT_EQ(f.CreateNew(dir / "blocks"), kSuccess);
  const auto data = Pattern(3 * 1000);
  uint32_t written = 0;
  ASSERT_EQ(WriteBlocks(f, data.data(), 3, 1000, &written), kSuccess);
  EXPECT_EQ(written, 3u);
  ASSERT_EQ(f.Seek(0), kSuccess);
  std::vector<uint8_t> back(4 * 1000);
  uint32_t blocks = 0;
  // Asking for 4 blocks of a 3-block file: a short read with the whole blocks counted.
  EXPECT_EQ(ReadBlocks(f, back.data(), 4, 1000, &blocks), kErrorReadFault);
  EXPECT_EQ(blocks, 3u);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
  uint32_t bytes = 99;
  // A zero-length read succeeds and resets the count from 99 to 0.
  EXPECT_EQ(ReadBytes(f, back.data(), 0, &bytes), kSuccess);
  EXPECT_EQ(bytes, 0u);
}

}  // namespace
}  // namespace kestrova
