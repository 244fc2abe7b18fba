// The carving engine's records, skip counts and interface slots on small
// images: what the deep scan and the user interface see of carved files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engines/filetype/CFileTypeRecovery.h"
#include "engines/filetype/CarveContext.h"
#include "scanlog/ScanLog.h"
#include "unit/SignatureTestSupport.h"

namespace kestrova::test {
namespace {

// A JPEG of `size` bytes at `sector`, a WAV header at `wavSector`, filler
// elsewhere; the image is also written to a file the engine can open.
class FileTypeEngine : public SignatureTest {
 protected:
  // The JPEG runs 10000 bytes from sector 100, covering sectors 100 to 119. The WAV header at
  // sector 200 sits well clear of it.
  static constexpr uint64_t kJpegSector = 100;
  static constexpr uint64_t kJpegSize = 10000;
  static constexpr uint64_t kWavSector = 200;

  void SetUp() override {
    SignatureTest::SetUp();
    // 256 sectors of filler, matching the 256-sector medium size that Carve passes to the engine.
    bytes_.assign(256 * 512, 0x11);
    uint8_t* jpeg = &bytes_[kJpegSector * 512];
    std::memcpy(jpeg, "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01", 12);
    // i % 251 never reaches 0xFF, so no false end marker can appear inside the body.
    for (uint64_t i = 20; i < kJpegSize - 2; ++i) jpeg[i] = static_cast<uint8_t>(i % 251);
    std::memcpy(jpeg + kJpegSize - 2, "\xFF\xD9", 2);
    // 10000 % 512 = 272, so the 240 bytes after the end marker are zeroed up to the end of sector
    // 119.
    std::memset(jpeg + kJpegSize, 0, 512 - kJpegSize % 512);
    // The RIFF size field reads 0x1000 little-endian. The listed size of 0x1008 adds the 8-byte
    // RIFF chunk header.
    std::memcpy(&bytes_[kWavSector * 512], "RIFF\x00\x10\x00\x00WAVEfmt ", 16);
    imagePath_ = dir_ / "image.img";
    WriteWholeFile(imagePath_, bytes_);
    // medium_ serves the same bytes from memory for carving, while OpenImageSource opens the
    // written file with drive letter 3. That 3 reappears in each record's driveLetter.
    medium_ = MemoryMedium(bytes_);
    engine_.SetScanLogFolder(dir_ / "logs");
    ASSERT_EQ(engine_.OpenImageSource(imagePath_, 3), kSuccess);
  }

  // Hands the engine the one 512-byte sector at `sector`, on a 256-sector medium. skip and files
  // are in-out counters.
  Result Carve(uint64_t sector, uint64_t& skip, uint64_t& files) {
    return engine_.CarveAtSector(512, &bytes_[sector * 512], 512, sector, sector, 256, -1, &medium_, skip,
                                 files);
  }

  // A null parent asks for the top level, where every carved file is listed.
  std::vector<FoundItemRecord> Listed() {
    std::vector<FoundItemRecord> out;
    EXPECT_EQ(engine_.ListChildren(nullptr, 0, out), kSuccess);
    return out;
  }

  TempDir dir_;
  std::vector<uint8_t> bytes_;
  std::string imagePath_;
  SectorSource medium_;
  CFileTypeRecovery engine_;
};

TEST_F(FileTypeEngine, RecordsACarvedFileAndSkipsWhatItMeasured) {
  uint64_t skip = 7, files = 41;
  // Sector 99 holds only filler, so nothing is carved and the call returns kErrorInvalidParameter.
  EXPECT_EQ(Carve(kJpegSector - 1, skip, files), kErrorInvalidParameter);
  EXPECT_EQ(skip, 7u) << "left alone when nothing is carved";
  ASSERT_EQ(Carve(kJpegSector, skip, files), kSuccess);
  EXPECT_EQ(skip, 20u) << "10000 bytes: the sweep resumes at sector 120";
  EXPECT_EQ(files, 42u);
  ASSERT_EQ(Carve(kWavSector, skip, files), kSuccess);
  EXPECT_EQ(skip, 1u) << "a file may lie inside the WAV data";
  // GetFoundCount counts the JPEG and the WAV carved in this run.
  EXPECT_EQ(engine_.GetFoundCount(), 2u);

  const std::vector<FoundItemRecord> records = Listed();
  ASSERT_EQ(records.size(), 2u);
  const FoundItemRecord& jpeg = records[0];
  // A carved file is named after its start sector plus an extension for its kind. recordIndex
  // counts from 1.
  EXPECT_EQ(jpeg.Name(), "100.jpg");
  EXPECT_EQ(+jpeg.fileSize, kJpegSize);
  EXPECT_EQ(+jpeg.entrySector, kJpegSector);
  EXPECT_EQ(+jpeg.recordIndex, 1);
  EXPECT_EQ(+jpeg.driveLetter, 3);
  EXPECT_EQ(+jpeg.engineKind, 4);
  EXPECT_EQ(+jpeg.isFolder, 0);
  EXPECT_EQ(+jpeg.isIntact, 1);
  EXPECT_EQ(+jpeg.clusterBytes, -1);
  EXPECT_EQ(+jpeg.partitionStartSector, 0u);
  EXPECT_EQ(records[1].Name(), "200.wav");
  EXPECT_EQ(+records[1].fileSize, 0x1008u);
  EXPECT_NE(engine_.Log()->MainPath().find("/File_Type_0_"), std::string::npos);
}

TEST_F(FileTypeEngine, CarvedFilesHaveNoFolders) {
  uint64_t skip = 0, files = 0;
  ASSERT_EQ(Carve(kJpegSector, skip, files), kSuccess);
  // The JPEG record is reused as a parent to show that a carved file has no children.
  const FoundItemRecord jpeg = Listed().at(0);
  std::vector<FoundItemRecord> out;
  EXPECT_EQ(engine_.ListChildren(&jpeg, 0, out), kSuccess);
  // Neither the file-as-parent call nor the call with 1 adds records, so out stays empty.
  EXPECT_EQ(engine_.ListChildren(nullptr, 1, out), kSuccess);
  EXPECT_TRUE(out.empty());
  // 9 is a sentinel: CountFiles must overwrite it, giving 1 at the top level and 0 under a file.
  uint32_t count = 9;
  EXPECT_EQ(engine_.CountFiles(nullptr, 0, count), kSuccess);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(engine_.CountFiles(&jpeg, 0, count), kSuccess);
  EXPECT_EQ(count, 0u);
  std::string path = "x";
  EXPECT_EQ(engine_.GetFolderPath(&jpeg, path), kSuccess);
  EXPECT_EQ(path, "");
  uint64_t start = 5, length = 6;
  // NextFreeExtent returns 0 here, and the map and scan calls still return kSuccess.
  EXPECT_EQ(engine_.NextFreeExtent(start, length), 0);
  EXPECT_EQ(engine_.BuildAllocationMap(), kSuccess);
  EXPECT_EQ(engine_.Scan(), kSuccess);
  // Search returns the match count and fills out with the JPEG only, not the WAV.
  EXPECT_EQ(engine_.Search("*.jpg", out), 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].Name(), "100.jpg");
}

struct CopyLog {
  std::vector<int32_t> percents;
  std::vector<int32_t> results;
  std::string lastPath;
};

// Records each copy report. The last path shows which file name Recover actually chose.
int32_t RecordCopy(void* user, int32_t percent, int32_t /*weight*/, int32_t result, const char* path) {
  auto* log = static_cast<CopyLog*>(user);
  log->percents.push_back(percent);
  log->results.push_back(result);
  log->lastPath = path;
  return 0;
}

TEST_F(FileTypeEngine, RecoverCopiesTheSectorsWithoutReplacingAnything) {
  uint64_t skip = 0, files = 0;
  ASSERT_EQ(Carve(kJpegSector, skip, files), kSuccess);
  const FoundItemRecord jpeg = Listed().at(0);
  CopyLog log;
  engine_.SetCallbacks(nullptr, RecordCopy, &log, 50);
  const std::string destination = dir_ / "out/photo/100.jpg";
  // The folders out/photo do not exist in the fresh temp folder, so Recover must create them.
  ASSERT_EQ(engine_.Recover(&jpeg, destination, 0), kSuccess);
  const auto first = bytes_.begin() + kJpegSector * 512;
  // Exactly kJpegSize bytes from sector 100, not the whole 20 sectors.
  EXPECT_EQ(ReadWholeFile(destination), std::vector<uint8_t>(first, first + kJpegSize));
  EXPECT_EQ(log.percents.back(), 100);

  // A second recovery to the same destination must pick a new name, and that name reaches the
  // callback.
  ASSERT_EQ(engine_.Recover(&jpeg, destination, 0), kSuccess);
  EXPECT_EQ(log.lastPath, dir_ / "out/photo/100(1).jpg") << "an existing file is never written over";
  EXPECT_EQ(ReadWholeFile(destination).size(), kJpegSize);

  FoundItemRecord empty = jpeg;
  empty.fileSize = 0;
  // Reset so that only the reports of the next call are checked.
  log = {};
  ASSERT_EQ(engine_.Recover(&empty, dir_ / "out/empty.jpg", 0), kSuccess);
  EXPECT_TRUE(ReadWholeFile(dir_ / "out/empty.jpg").empty());
  // A zero-size record still gets exactly one report, at 100 percent.
  EXPECT_EQ(log.percents, std::vector<int32_t>{100});

  FoundItemRecord beyond = jpeg;
  beyond.entrySector = 250;  // runs past the medium's end
  log = {};
  // Sector 250 plus 20 sectors passes the 256-sector end. The same error also reaches the copy
  // callback as its result.
  EXPECT_EQ(engine_.Recover(&beyond, dir_ / "out/beyond.jpg", 0), kErrorInvalidParameter);
  EXPECT_EQ(log.results.back(), kErrorInvalidParameter);
  EXPECT_EQ(engine_.Recover(nullptr, destination, 0), kErrorInvalidParameter);
}

TEST_F(FileTypeEngine, PreviewIntoMemoryIsLimitedToTheBuffer) {
  FoundItemRecord font = EmptyRecord();
  std::strcpy(font.name, "100.ttf");  // no preview kind: read into memory
  font.entrySector = kJpegSector;
  font.fileSize = kJpegSize;
  std::vector<uint8_t> buffer(1000);
  uint32_t bytes = static_cast<uint32_t>(buffer.size());
  std::string temp = "stale";
  // bytes is in-out: the buffer size goes in and the count written comes out. The 10000-byte file
  // is cut to 1000.
  ASSERT_EQ(engine_.ExtractForPreview(&font, temp, buffer.data(), bytes, nullptr, nullptr), kSuccess);
  // A preview read into memory leaves the temp path empty.
  EXPECT_EQ(temp, "");
  ASSERT_EQ(bytes, 1000u);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), bytes_.begin() + kJpegSector * 512));
  EXPECT_EQ(engine_.ExtractForPreview(nullptr, temp, buffer.data(), bytes, nullptr, nullptr),
            kErrorInvalidParameter);
}

// A resumed scan attaches to its saved log: the earlier records stay and new
// ones follow them.
TEST_F(FileTypeEngine, ResumedScanAddsToTheSavedLog) {
  uint64_t skip = 0, files = 0;
  ASSERT_EQ(Carve(kJpegSector, skip, files), kSuccess);
  // Takes the file name after the last slash of the main log path, which OpenImageWithLog then
  // reopens.
  const std::string name = engine_.Log()->MainPath().substr(engine_.Log()->MainPath().rfind('/') + 1);
  ASSERT_EQ(engine_.OpenImageWithLog(512, imagePath_, name, 3), kSuccess);
  ASSERT_EQ(Carve(kWavSector, skip, files), kSuccess);
  EXPECT_EQ(engine_.GetFoundCount(), 1u) << "counts what this run found";
  const std::vector<FoundItemRecord> records = Listed();
  ASSERT_EQ(records.size(), 2u);
  // The new record continues the saved numbering at 2, after the JPEG's 1.
  EXPECT_EQ(+records[1].recordIndex, 2);
}

TEST_F(FileTypeEngine, WithoutAScanLogNothingIsRecordedOrFound) {
  CFileTypeRecovery engine;
  // A folder cannot be created under /proc, so this engine gets no scan log.
  engine.SetScanLogFolder("/proc/kestrova-no-such-folder");
  // Opening still succeeds; only the recording is lost.
  EXPECT_EQ(engine.OpenImageSource(imagePath_, 1), kSuccess);
  EXPECT_EQ(engine.SetSearchCallback(nullptr, nullptr), kErrorInvalidParameter);
  uint64_t skip = 0, files = 0;
  EXPECT_EQ(engine.CarveAtSector(512, &bytes_[kJpegSector * 512], 512, kJpegSector, 0, 256, -1, &medium_,
                                 skip, files),
            kSuccess);
  // The carve returns kSuccess but counts no file.
  EXPECT_EQ(files, 0u);
  EXPECT_EQ(engine.GetFoundCount(), 0u);
  std::vector<FoundItemRecord> out;
  EXPECT_EQ(engine.Search("*.jpg", out), 0);
}

// Counts walk reports in the int behind user.
int32_t CountWalkReports(void* user, int32_t, int32_t, int32_t, uint64_t, uint64_t, uint64_t) {
  ++*static_cast<int*>(user);
  return 0;
}

// The carve context is shared: a walk reports to the callback of the engine
// that carves, never to one set up for an engine that is gone.
TEST_F(FileTypeEngine, WalksReportToTheCarvingEnginesOwnCallback) {
  int gone = 0, own = 0;
  {
    // This engine sets its callbacks and is destroyed before any carve, so its counter must stay
    // 0.
    CFileTypeRecovery earlier;
    earlier.SetCallbacks(CountWalkReports, nullptr, &gone, 90);
  }
  uint64_t skip = 0, files = 0;
  // The first carve runs before engine_ has callbacks, so only the second carve can report to own.
  ASSERT_EQ(Carve(kJpegSector, skip, files), kSuccess);
  engine_.SetCallbacks(CountWalkReports, nullptr, &own, 90);
  ASSERT_EQ(Carve(kJpegSector, skip, files), kSuccess);
  EXPECT_EQ(gone, 0);
  EXPECT_GT(own, 0);
}

// The work buffer is shared by every carving engine and stays while any of
// them lives.
TEST(FileTypeEngineBuffer, LastEngineReleasesTheWorkBuffer) {
  // This plain test has no fixture engine, so these two are the only live engines. The buffer must
  // survive the first reset and go with the second.
  auto first = std::make_unique<CFileTypeRecovery>();
  auto second = std::make_unique<CFileTypeRecovery>();
  first.reset();
  EXPECT_NE(TheCarveContext().workBuffer, nullptr);
  second.reset();
  EXPECT_EQ(TheCarveContext().workBuffer, nullptr);
}

}  // namespace
}  // namespace kestrova::test
