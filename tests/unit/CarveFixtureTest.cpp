// Carving over images laid out from real sample files at known sectors
// (tests/fixtures/make_carve.sh): every start is found with its type, every
// size the rules can know is exact, walks stop at the next file or at
// metadata, the sweep goes on where it should, and recovered files match
// the bytes laid.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/Text.h"
#include "engines/filetype/CFileTypeRecovery.h"
#include "engines/filetype/CarveContext.h"
#include "sources/SectorSource.h"
#include "unit/TestSupport.h"

namespace kestrova::test {
namespace {

struct ExpectedStart {
  uint64_t sector = 0;
  std::string extension;  // "-": recognized, never carved
  uint64_t size = 0;
  uint64_t laid = 0;  // bytes of the sample written there
  std::string sample;
};

std::vector<ExpectedStart> ReadExpected(const std::string& path) {
  std::vector<ExpectedStart> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    ExpectedStart row;
    fields >> row.sector >> row.extension >> row.size >> row.laid >> row.sample;
    rows.push_back(row);
  }
  return rows;
}

// The image read in the given sector size, as the deep scan reads a medium.
SectorSource OpenWithSectorSize(const std::string& path, int32_t sectorSize) {
  platform::FileHandle file;
  EXPECT_EQ(file.OpenReadOnly(path), kSuccess);
  uint64_t bytes = 0;
  EXPECT_EQ(file.Size(bytes), kSuccess);
  SectorSource source;
  source.OpenDevice(std::make_unique<FileBlockDevice>(std::move(file)),
                    static_cast<int64_t>(bytes / sectorSize));
  return source;
}

struct Carved {
  FoundItemRecord record{};
  uint64_t skip = 0;
};

class CarveFixtureTest : public ::testing::TestWithParam<int32_t> {
 protected:
  void SetUp() override {
    image_ = FixturePath("carve-" + std::to_string(GetParam()) + ".img");
    if (image_.empty()) GTEST_SKIP() << "fixture carve images are missing (tests/fixtures/make_carve.sh)";
    expected_ = ReadExpected(image_ + ".expected");
    ASSERT_FALSE(expected_.empty());
    engine_.SetScanLogFolder(logs_.path());
    ASSERT_EQ(engine_.OpenImageWithLog(GetParam(), image_, "File_Type_0_test", 7), kSuccess);
    source_ = OpenWithSectorSize(image_, GetParam());
    Sweep();
  }

  // Offers every sector to the engine in order and goes on after each
  // carved file by the skip count the engine gives.
  void Sweep() {
    // A sweep starts with no transport stream carved yet, as the deep scan
    // starts each of its sweeps.
    TheCarveContext().tsExtents.clear();
    TheCarveContext().tsContinuation = false;
    const int32_t sectorSize = GetParam();
    std::vector<uint8_t> sector(static_cast<size_t>(sectorSize));
    const auto total = static_cast<uint64_t>(source_.TotalSectors());
    std::map<uint64_t, uint64_t> skips;
    uint64_t files = 0;
    for (uint64_t s = 0; s < total;) {
      int32_t got = 0;
      ASSERT_EQ(source_.ReadSectors(sector.data(), static_cast<int64_t>(s), 1, sectorSize, &got), kSuccess);
      uint64_t skip = 0;
      const Result r = engine_.CarveAtSector(sectorSize, sector.data(), static_cast<uint32_t>(sectorSize), s,
                                             s, total, -1, &source_, skip, files);
      ASSERT_TRUE(r == kSuccess || r == kErrorInvalidParameter) << r;
      skips[s] = skip;
      s += r == kSuccess ? skip : 1;
    }
    std::vector<FoundItemRecord> records;
    ASSERT_EQ(engine_.ListChildren(nullptr, 0, records), kSuccess);
    ASSERT_EQ(records.size(), files);
    for (const FoundItemRecord& r : records)
      found_[uint64_t{r.entrySector}] = {r, skips[uint64_t{r.entrySector}]};
  }

  std::string image_;
  std::vector<ExpectedStart> expected_;
  TempDir logs_;
  CFileTypeRecovery engine_;
  SectorSource source_;
  std::map<uint64_t, Carved> found_;
};

TEST_P(CarveFixtureTest, FindsEveryStartWithItsTypeAndSize) {
  std::set<uint64_t> carvedStarts;
  for (const ExpectedStart& e : expected_) {
    SCOPED_TRACE(e.sample + " at sector " + std::to_string(e.sector));
    const auto it = found_.find(e.sector);
    if (e.extension == "-") {
      EXPECT_EQ(it, found_.end()) << "programs and disk-image backups are recognized but never carved";
      continue;
    }
    carvedStarts.insert(e.sector);
    ASSERT_NE(it, found_.end());
    const FoundItemRecord& r = it->second.record;
    EXPECT_EQ(r.Name(), std::to_string(e.sector) + "." + e.extension);
    EXPECT_EQ(+r.fileSize, e.size);
    EXPECT_EQ(+r.engineKind, 4);
    EXPECT_EQ(+r.isIntact, 1);
    EXPECT_EQ(+r.clusterBytes, -1);
    EXPECT_EQ(+r.driveLetter, 7);
    EXPECT_EQ(+r.firstUnit, 0);
  }
  for (const auto& [sector, carved] : found_)
    EXPECT_TRUE(carvedStarts.count(sector)) << "unexpected " << carved.record.Name();
}

// Header sizes may be wrong, so the sweep looks inside those files; a file
// measured by its footer or a walk is skipped whole.
TEST_P(CarveFixtureTest, SweepResumesAfterHeaderOrWholeFile) {
  const std::set<std::string> headerSized = {"wav", "avi", "bmp", "swf", "cab", "ttf",
                                             "ico", "wmv", "doc", "xls", "ppt", "ole"};
  const auto sectorSize = static_cast<uint64_t>(GetParam());
  for (const auto& [sector, carved] : found_) {
    const std::string ext(ExtensionOf(carved.record.Name()));
    const uint64_t whole = (carved.record.fileSize + sectorSize - 1) / sectorSize;
    EXPECT_EQ(carved.skip, headerSized.count(ext) ? 1 : whole) << carved.record.Name();
  }
}

TEST_P(CarveFixtureTest, RecoversFilesOfKnownSizeByteForByte) {
  const std::vector<uint8_t> image = ReadWholeFile(image_);
  TempDir out;
  int recovered = 0;
  for (const ExpectedStart& e : expected_) {
    if (e.extension == "-" || e.size != e.laid) continue;
    ASSERT_TRUE(found_.count(e.sector)) << e.sample << " " << e.sector;
    const FoundItemRecord& r = found_.at(e.sector).record;
    const std::string destination = out / std::string(r.Name());
    ASSERT_EQ(engine_.Recover(&r, destination, 0), kSuccess) << r.Name();
    const auto first = image.begin() + static_cast<std::ptrdiff_t>(e.sector * GetParam());
    EXPECT_EQ(ReadWholeFile(destination),
              std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(e.size)))
        << r.Name();
    ++recovered;
  }
  EXPECT_GT(recovered, 20);
}

INSTANTIATE_TEST_SUITE_P(SectorSizes, CarveFixtureTest, ::testing::Values(512, 4096));

}  // namespace
}  // namespace kestrova::test
