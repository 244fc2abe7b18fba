#pragma once
// How deep a scan reads. The quick scan ("deleted files") reads the file
// system that is there; the deep scan ("formatted" and "deep" recovery)
// sweeps every sector and runs the quick engine's walk first.
namespace kestrova {

enum class ScanDepth { kQuick, kDeep };

constexpr bool IsDeep(ScanDepth depth) { return depth == ScanDepth::kDeep; }

}  // namespace kestrova
