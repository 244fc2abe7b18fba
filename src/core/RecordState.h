#pragma once
// What a found record says about its file, for any front that shows it:
// how it was found (still on the medium, deleted, found by a deep scan of a
// formatted or damaged file system, or found by its content alone), and
// whether its data still looks like the file it was.
#include <string_view>

#include "core/FoundItemRecord.h"

namespace kestrova {

enum class RecordOrigin {
  kLive,       // listed by the file system and not deleted
  kDeleted,    // a deleted entry, or one inside a deleted folder
  kFormatted,  // an entry the deep scan rebuilt from old file-system structures
  kCarved,     // no entry at all: found by the signature of its content
};

enum class RecordCondition {
  kIntact,   // the data starts as its type requires
  kDamaged,  // the first sector no longer holds its type's signature: overwritten at least in part
};

struct RecordState {
  RecordOrigin origin;
  RecordCondition condition;
};

RecordState StateOf(const FoundItemRecord& record);

// Stable English keywords ("deleted", "damaged") for machine output and for
// looking up a translated text.
std::string_view OriginKeyword(RecordOrigin origin);
std::string_view ConditionKeyword(RecordCondition condition);

}  // namespace kestrova
