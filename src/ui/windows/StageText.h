#pragma once
// The line that tells which medium a worker is on: partitions by their number
// in the media list (the list keeps it in the letter field), images by path.
#include <QString>

#include "ui/workflow/SourceEntry.h"

namespace kestrova::ui {

// `partitionKey` takes the partition's number; `imageKey` is followed by the image path.
QString StageText(const SourceEntry& entry, const char* partitionKey, const char* imageKey);

// "<text of key> <percent>%".
QString PercentText(const char* key, int percent);

}  // namespace kestrova::ui
