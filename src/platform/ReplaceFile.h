#pragma once
// Replacing a small file (an index, a checkpoint, a settings file) so that a
// crash or power loss at any instant leaves either the old or the new whole
// file, never a mix.
#include <cstdint>
#include <span>
#include <string>

#include "core/ResultCode.h"

namespace kestrova::platform {

// Writes `bytes` to `path`.tmp, syncs it, renames it over `path` and syncs
// the folder so the rename lasts too. On failure the temporary is removed
// and `path` is untouched. A temporary found without its `path` is a
// replacement that stopped after the old file was gone: RecoverReplacement
// finishes it.
Result ReplaceAtomically(const std::string& path, std::span<const uint8_t> bytes);
// The temporary ReplaceAtomically writes beside `path`.
std::string ReplacementPath(const std::string& path);
// Moves a finished temporary into place when `path` itself is missing.
void RecoverReplacement(const std::string& path);

}  // namespace kestrova::platform
