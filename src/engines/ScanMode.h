#pragma once
// The ways a medium can be worked on, as a front offers them. The quick
// scan ("deleted files") reads the file system that is there; the deep scan
// ("formatted" and "deep" recovery) sweeps every sector. Creating an image
// copies the medium and leaves the chosen scan depth as it was.
namespace kestrova {

enum class ScanDepth { kQuick, kDeep };

enum class WorkMode { kScan, kCreateImage };

// One choice of the mode bar: the work, and for a scan its depth (none for
// an image, which keeps the depth chosen before).
struct ModeChoice {
  WorkMode work = WorkMode::kScan;
  bool setsDepth = true;
  ScanDepth depth = ScanDepth::kDeep;
};

constexpr bool IsDeep(ScanDepth depth) { return depth == ScanDepth::kDeep; }

}  // namespace kestrova
