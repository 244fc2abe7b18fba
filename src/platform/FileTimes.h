#pragma once
// Giving a recovered file the times its medium recorded for it.
#include <cstdint>
#include <string>

#include "core/ResultCode.h"

namespace kestrova::platform {

// Sets the modification time and, when known (not 0), the access time of
// `path` from FILETIME values (100 ns since 1601-01-01). A modification time
// of 0 (unknown) leaves the file's times as they are.
Result SetFileTimes(const std::string& path, uint64_t writeFileTime, uint64_t accessFileTime);

}  // namespace kestrova::platform
