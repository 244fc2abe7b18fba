#pragma once
#include <string>
#include <string_view>

#include "core/ResultCode.h"

namespace kestrova::cli {

// Prints "kestrova: <what>: <message> (code N)" to stderr; returns the exit code (1).
int ReportError(std::string_view what, Result code);
// A JSON string literal with the escapes JSON needs.
std::string JsonString(std::string_view text);

}  // namespace kestrova::cli
