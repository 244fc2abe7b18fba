#include "core/RecordState.h"

namespace kestrova {

RecordState StateOf(const FoundItemRecord& record) {
  RecordState state{RecordOrigin::kLive, RecordCondition::kIntact};
  switch (static_cast<EngineKind>(record.engineKind)) {
    case EngineKind::FileType: state.origin = RecordOrigin::kCarved; break;
    case EngineKind::ProfessionalFat:
    case EngineKind::ProfessionalNtfs:
      state.origin = record.isDeleted != 0 ? RecordOrigin::kDeleted : RecordOrigin::kFormatted;
      break;
    case EngineKind::FastFat:
    case EngineKind::FastNtfs:
    default:
      // A quick scan writes a file only when it or its folder is deleted;
      // its folders carry their own flag, as they hold live files too.
      state.origin =
          record.isFolder == 0 || record.isDeleted != 0 ? RecordOrigin::kDeleted : RecordOrigin::kLive;
      break;
  }
  if (record.isFolder == 0 && record.isIntact == 0) state.condition = RecordCondition::kDamaged;
  return state;
}

std::string_view OriginKeyword(RecordOrigin origin) {
  switch (origin) {
    case RecordOrigin::kLive: return "live";
    case RecordOrigin::kDeleted: return "deleted";
    case RecordOrigin::kFormatted: return "formatted";
    case RecordOrigin::kCarved: return "found by content";
  }
  return "live";
}

std::string_view ConditionKeyword(RecordCondition condition) {
  return condition == RecordCondition::kDamaged ? "damaged" : "intact";
}

}  // namespace kestrova
