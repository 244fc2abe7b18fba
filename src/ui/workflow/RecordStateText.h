#pragma once
// How the results list shows a record's state: a short text for its column,
// an icon of the skin, and a sentence for the tooltip, in the current
// language.
#include <QString>

#include "core/RecordState.h"

namespace kestrova::ui {

// "Deleted", "Deleted, damaged", "Found by content", ...
QString StateText(const RecordState& state);
// The skin picture of the state ("State/deleted.png"); a damaged file shows
// the damage, whatever its origin.
QString StateIconName(const RecordState& state);
// What the state means for the user's chances.
QString StateExplanation(const RecordState& state);

}  // namespace kestrova::ui
