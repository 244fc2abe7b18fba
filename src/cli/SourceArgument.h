#pragma once
// The SOURCE argument of every command: ResolveSourceLocator with the search
// for lost volumes, so that IMAGE@N also names a volume `list --search` found.
#include <string>

#include "core/ResultCode.h"
#include "sources/SourceLocator.h"

namespace kestrova::cli {

// The lost-volume sweep; on a terminal it shows its progress on stderr.
LostVolumeSearch LostVolumeSweep();

Result ResolveSource(const std::string& text, SourceLocator& out);

}  // namespace kestrova::cli
