#pragma once
// Why a file could not be recovered, in plain words of the current language
// rather than the system's error text, so the user knows what to change.
#include <QString>

#include "core/ResultCode.h"

namespace kestrova::ui {

QString PlainFailureText(Result code);

}  // namespace kestrova::ui
