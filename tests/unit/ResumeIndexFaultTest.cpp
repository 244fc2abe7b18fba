// A damaged resume index may hold any scan counter: a new scan still gets a
// positive folder number of its own, without overflowing the counter.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/ScanResumeIndex.h"
#include "unit/TestSupport.h"

namespace kestrova {
namespace {

TEST(ResumeIndexFault, ANewScanGetsAPositiveFolderWhateverTheStoredCounter) {
  const struct {
    int64_t stored;
    std::string folder;
  } cases[] = {{41, "42/"}, {INT64_MAX, "1/"}, {-1, "1/"}, {INT64_MIN, "1/"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    test::TempDir work;
    std::vector<uint8_t> config(8);
    for (int i = 0; i < 8; ++i) config[i] = static_cast<uint8_t>(static_cast<uint64_t>(c.stored) >> (8 * i));
    test::WriteWholeFile(work / "config", config);
    ScanResumeIndex index(work.path() + "/");
    index.BeginNewScan();
    EXPECT_EQ(index.CurrentFolder(), work.path() + "/" + c.folder);
  }
}

}  // namespace
}  // namespace kestrova
