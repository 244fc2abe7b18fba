#pragma once
// Whole small files: read into memory, written from it, synced, cut short.
// For the program's own files (checkpoints, scan-log parts), never a medium.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/ResultCode.h"

namespace kestrova::platform {

// Reads the whole file; kErrorInvalidParameter when it is longer than
// `maxBytes`, kErrorReadFault when it ends before its size.
Result ReadWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& out);
// Creates or truncates the file and writes `bytes` into it.
Result WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes);
// Syncs a file that is already written to the medium that holds it.
Result SyncFile(const std::string& path);
// Cuts the file to `bytes` when it is longer; a shorter file stays as it is.
Result ShortenFile(const std::string& path, uint64_t bytes);

}  // namespace kestrova::platform
