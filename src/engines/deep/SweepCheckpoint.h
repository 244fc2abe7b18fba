#pragma once
// The deep scan's checkpoint: everything a killed sweep needs to go on from
// the last saved instant with nothing lost and nothing counted twice. The
// resume values, what the engines hold in memory for the rest of the sweep,
// and, per scan log, how long its files were and what its relation said.
// It lives in the scan folder as "Checkpoint", written through a temporary
// file that is synced and renamed, so a power cut leaves the old one or the
// new one, never half of either.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/ResultCode.h"
#include "engines/filetype/CarveContext.h"

namespace kestrova {

class ScanLog;

inline constexpr char kCheckpointFileName[] = "Checkpoint";

// One scan log as it stood at the checkpoint.
struct LogCheckpoint {
  std::string name;  // main file name inside the scan folder
  uint64_t mainBytes = 0;
  uint64_t dirInfoBytes = 0;
  std::string relation;  // the whole "_Relation" text
};

enum CheckpointLog : size_t { kCarvingLog = 0, kFatLog = 1, kNtfsLog = 2, kCheckpointLogs = 3 };

struct SweepCheckpoint {
  std::array<int64_t, 5> resume{};
  std::array<LogCheckpoint, kCheckpointLogs> logs;
  std::vector<uint8_t> fatState;
  std::vector<uint8_t> ntfsState;
  bool tsContinuation = false;
  bool m2tsFollow = false;
  TsExtentList tsExtents;
};

std::vector<uint8_t> EncodeCheckpoint(const SweepCheckpoint& checkpoint);
// False (and `out` unspecified) for a blob that is damaged, truncated, of
// another layout, or names a log outside its folder.
bool DecodeCheckpoint(std::span<const uint8_t> blob, SweepCheckpoint& out);

// Writes `folder` + "Checkpoint" (folder ends with '/') durably.
Result WriteCheckpointFile(const std::string& folder, const SweepCheckpoint& checkpoint);
// False when there is no usable checkpoint in the folder.
bool ReadCheckpointFile(const std::string& folder, SweepCheckpoint& out);
void RemoveCheckpointFile(const std::string& folder);

// Flushes `log`, syncs its three files to the medium and records their
// state. An absent log is recorded as empty.
Result CaptureLog(ScanLog* log, LogCheckpoint& out);
// Cuts the log's files in `folder` back to the recorded state, before the
// log is attached again: records and folder names written after the
// checkpoint go, and the relation is the one of the checkpoint.
Result CutLogBack(const std::string& folder, const LogCheckpoint& log);

}  // namespace kestrova
