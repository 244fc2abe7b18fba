// What a record says about its file: how it was found and whether its data
// still looks like it, from the fields the engines fill.
#include <gtest/gtest.h>

#include "core/RecordState.h"

namespace kestrova {
namespace {

TEST(RecordState, OriginAndConditionFollowTheEngineAndTheFlags) {
  const struct {
    EngineKind engine;
    int folder, deleted, intact;
    RecordOrigin origin;
    RecordCondition condition;
  } cases[] = {
      // A quick scan writes files only when they or their folder are deleted.
      {EngineKind::FastFat, 0, 0, 1, RecordOrigin::kDeleted, RecordCondition::kIntact},
      {EngineKind::FastNtfs, 0, 0, 0, RecordOrigin::kDeleted, RecordCondition::kDamaged},
      {EngineKind::FastFat, 1, 0, 1, RecordOrigin::kLive, RecordCondition::kIntact},
      {EngineKind::FastFat, 1, 1, 1, RecordOrigin::kDeleted, RecordCondition::kIntact},
      {EngineKind::ProfessionalFat, 0, 0, 1, RecordOrigin::kFormatted, RecordCondition::kIntact},
      {EngineKind::ProfessionalNtfs, 0, 1, 0, RecordOrigin::kDeleted, RecordCondition::kDamaged},
      {EngineKind::FileType, 0, 0, 1, RecordOrigin::kCarved, RecordCondition::kIntact},
      // Folders have no signature to check.
      {EngineKind::ProfessionalFat, 1, 0, 0, RecordOrigin::kFormatted, RecordCondition::kIntact},
  };
  for (const auto& c : cases) {
    FoundItemRecord r = EmptyRecord();
    r.engineKind = static_cast<int32_t>(c.engine);
    r.isFolder = c.folder;
    r.isDeleted = c.deleted;
    r.isIntact = c.intact;
    const RecordState state = StateOf(r);
    EXPECT_EQ(state.origin, c.origin) << static_cast<int>(c.engine) << c.folder << c.deleted << c.intact;
    EXPECT_EQ(state.condition, c.condition)
        << static_cast<int>(c.engine) << c.folder << c.deleted << c.intact;
  }
  EXPECT_EQ(OriginKeyword(RecordOrigin::kCarved), "found by content");
  EXPECT_EQ(ConditionKeyword(RecordCondition::kDamaged), "damaged");
}

}  // namespace
}  // namespace kestrova
