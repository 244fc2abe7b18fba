// The engines that keep their findings in a scan log answer the fronts'
// questions the same way, also before any scan.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engines/ScanLogEngine.h"
#include "engines/fat/CFastFatRecovery.h"
#include "engines/fat/CProfessionalFatRecovery.h"
#include "engines/ntfs/CFastNtfsRecovery.h"
#include "engines/ntfs/CProfessionalNtfsRecovery.h"

namespace kestrova {
namespace {

std::vector<std::unique_ptr<ScanLogEngine>> EveryScanLogEngine() {
  std::vector<std::unique_ptr<ScanLogEngine>> engines;
  engines.push_back(std::make_unique<CFastFatRecovery>());
  engines.push_back(std::make_unique<CProfessionalFatRecovery>());
  engines.push_back(std::make_unique<CFastNtfsRecovery>());
  engines.push_back(std::make_unique<CProfessionalNtfsRecovery>());
  return engines;
}

// Without a log there is nothing found: every question succeeds with an
// empty answer, and a count handed in is reset rather than left as it was.
TEST(ScanLogEngine, WithoutAScanEveryEngineAnswersNothingFound) {
  int index = 0;
  for (const auto& engine : EveryScanLogEngine()) {
    SCOPED_TRACE("engine " + std::to_string(index++));
    std::vector<FoundItemRecord> children;
    EXPECT_EQ(engine->ListChildren(nullptr, 0, children), kSuccess);
    EXPECT_TRUE(children.empty());
    uint32_t count = 7;
    EXPECT_EQ(engine->CountFiles(nullptr, 0, count), kSuccess);
    EXPECT_EQ(count, 0u);
    const FoundItemRecord record{};
    std::string path = "left over/";
    EXPECT_EQ(engine->GetFolderPath(&record, path), kSuccess);
    EXPECT_EQ(path, "");
    EXPECT_EQ(engine->GetFoundCount(), 0u);
    EXPECT_EQ(engine->SetSearchCallback(nullptr, nullptr), kSuccess);
    EXPECT_EQ(engine->Search("*.jpg", children), 0);
    EXPECT_EQ(engine->Log(), nullptr);
  }
}

TEST(ScanLogEngine, QuestionsWithoutAFolderOrRecordAreRefused) {
  for (const auto& engine : EveryScanLogEngine()) {
    std::vector<FoundItemRecord> children;
    uint32_t count = 7;
    std::string path;
    EXPECT_EQ(engine->ListChildren(nullptr, 1, children), kErrorInvalidParameter);
    EXPECT_EQ(engine->CountFiles(nullptr, 2, count), kErrorInvalidParameter);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(engine->GetFolderPath(nullptr, path), kErrorInvalidParameter);
  }
}

}  // namespace
}  // namespace kestrova
