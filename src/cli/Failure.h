#pragma once
// Why a command failed, told so that a Linux user knows what to do about
// it. The same code means different things when opening a disk and when
// looking for a file system, so each failure records the step it stopped at.
// The numeric code is always kept: at the end of the line and in --json.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ResultCode.h"
#include "engines/EngineFactory.h"
#include "sources/SourceLocator.h"

namespace kestrova::cli {

enum class FailedStep {
  Other,
  ReadBootArea,    // reading the first sectors of the source
  FindFileSystem,  // a quick scan found no file system it reads
};

struct Failure {
  Result code = kSuccess;
  FailedStep step = FailedStep::Other;
  bool device = false;         // the source is a disk or a partition, not a file
  int64_t sector = -1;         // the sector a failed read started at, when known
  int64_t fileBytes = -1;      // the length of a source file too short for its boot area
  std::string partitionTable;  // "dos" or "gpt" when a whole-disk image holds a table
  std::string source;          // what the user named, for the hint that names a volume
};

// True when the user named a disk or partition ("/dev/sdb1", "disk:1").
bool NamesDevice(const std::string& source);

// Reads and classifies the boot area of `locator`; on failure fills `failure`.
Result ReadSourceBootArea(const SourceLocator& locator, BootArea& area, Failure& failure);

// The message of a failure without its code ("permission denied: ...").
std::string FailureText(const Failure& failure);

// Prints "kestrova: <what>: <text> (code N)" to stderr, or with `json` one
// object {"source": what, "error": text, "code": N} to stdout; returns 1.
int ReportFailure(std::string_view what, const Failure& failure, bool json = false);

}  // namespace kestrova::cli
