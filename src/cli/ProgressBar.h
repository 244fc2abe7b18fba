#pragma once
// Progress of a long command on standard error: a live bar redrawn in place
// on a terminal, one plain line a second on a pipe when --progress asks for
// it, and nothing otherwise, so that redirected output stays clean.
#include <chrono>
#include <cstdint>
#include <string>

namespace kestrova::cli {

enum class ProgressMode { Off, Bar, Lines };

// The bar on a terminal; on a pipe plain lines when `asked`, else nothing.
// `quiet` (a command printing JSON) silences the bar but not asked-for lines.
ProgressMode ChooseProgressMode(bool asked, bool quiet = false);

struct ProgressSnapshot {
  int32_t percent = 0;
  uint64_t doneBytes = 0;
  uint64_t totalBytes = 0;        // 0: not known, position not shown
  std::string positionWord;       // after the position, e.g. "copied"
  int64_t filesFound = -1;        // -1: not shown
  int32_t remainingSeconds = -1;  // -1: estimated from the speed
  std::string detail;             // e.g. "file 3 of 12, 4.10 MB copied"
};

class ProgressBar {
 public:
  ProgressBar(ProgressMode mode, std::string label);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Draws `s` unless the last drawing is too recent (a tenth of a second for
  // the bar, a second for lines). `force` draws anyway.
  void Update(const ProgressSnapshot& s, bool force = false);
  // Clears the bar from the terminal (lines stay as they are).
  void Finish();

  // The text of one drawing after `elapsed` seconds, without the bar's
  // carriage return; the bar itself only in Bar mode.
  std::string Render(const ProgressSnapshot& s, double elapsed) const;

 private:
  ProgressMode mode_;
  std::string label_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
  bool drawnOnce_ = false;
  uint64_t lastTotal_ = 0;
  int32_t lastPercent_ = 0;
  bool onScreen_ = false;  // the bar stands on the terminal's last line
  bool haveFirst_ = false;
  uint64_t firstBytes_ = 0;  // a resumed scan starts past zero: speed counts from here
  double firstElapsed_ = 0;
};

}  // namespace kestrova::cli
