/*
 * Resolves SOURCE with a lost-volume sweep that shows its percentage on stderr when that is a
 * terminal; the sweep's callback always returns true.
 */
#include "cli/SourceArgument.h"

#include <cstdio>

#include "engines/LostVolumeSearch.h"
#include "platform/Terminal.h"

namespace kestrova::cli {

LostVolumeSearch LostVolumeSweep() {
  return [](int32_t disk, uint32_t sectorSize, std::vector<VolumeEntry>& entries) {
    const bool show = platform::StderrIsTerminal();
    int last = -1;
    const Result r = AppendLostVolumes(disk, sectorSize, entries, [&](uint64_t swept, uint64_t total) {
      // A zero total counts as 100%, and the line is redrawn only when the integer percent
      // changes.
      const int percent = total == 0 ? 100 : static_cast<int>(swept * 100 / total);
      if (show && percent != last) std::fprintf(stderr, "\rSearching for lost volumes... %d%%", percent);
      last = percent;
      return true;
    });
    if (show && last >= 0) std::fprintf(stderr, "\r\033[K");
    return r;
  };
}

Result ResolveSource(const std::string& text, SourceLocator& out) {
  return ResolveSourceLocator(text, out, LostVolumeSweep());
}

}  // namespace kestrova::cli
