/*
 * Shows command progress on standard error as a bar redrawn in place, as periodic lines, or not at
 * all, depending on whether stderr is a terminal. Update throttles the drawings, records the first
 * nonzero byte count that speed is measured from, and passes the snapshot to Render, which builds
 * one line of text. Finish erases a bar left on the line, and the destructor calls it.
 */
#include "cli/ProgressBar.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/Format.h"
#include "platform/Terminal.h"

namespace kestrova::cli {

namespace {

constexpr int kBarCells = 24;

}  // namespace

ProgressMode ChooseProgressMode(bool asked, bool quiet) {
  if (platform::StderrIsTerminal()) return quiet && !asked ? ProgressMode::Off : ProgressMode::Bar;
  return asked ? ProgressMode::Lines : ProgressMode::Off;
}

ProgressBar::ProgressBar(ProgressMode mode, std::string label)
    : mode_(mode), label_(std::move(label)), start_(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() { Finish(); }

std::string ProgressBar::Render(const ProgressSnapshot& s, double elapsed) const {
  const int32_t percent = std::clamp(s.percent, 0, 100);
  std::string text = label_ + " " + std::to_string(percent) + "%";
  if (mode_ == ProgressMode::Bar) {
    // Cells are counted in integers: at 50% with 24 cells, 50*24/100 = 12 are filled; at 99%,
    // 2376/100 gives 23.
    const int filled = percent * kBarCells / 100;
    text = label_ + " [" + std::string(static_cast<size_t>(filled), '#') +
           std::string(static_cast<size_t>(kBarCells - filled), '.') + "] " + std::to_string(percent) + "%";
  }
  if (s.totalBytes != 0) {
    text += "  " + FormatSize(static_cast<int64_t>(s.doneBytes)) + " / " +
            FormatSize(static_cast<int64_t>(s.totalBytes));
    if (!s.positionWord.empty()) text += " " + s.positionWord;
  }
  // The speed is measured from the first report, so a resumed scan does
  // not count what an earlier run read.
  double speed = 0;
  const double span = elapsed - firstElapsed_;
  // Speed needs at least one second past the first report and bytes beyond its count; until then
  // it stays 0 and is not shown.
  if (haveFirst_ && span >= 1.0 && s.doneBytes > firstBytes_)
    speed = static_cast<double>(s.doneBytes - firstBytes_) / span;
  if (speed > 0) text += "  " + FormatSize(static_cast<int64_t>(speed)) + "/s";
  if (s.filesFound >= 0) text += "  " + std::to_string(s.filesFound) + " files found";
  if (!s.detail.empty()) text += "  " + s.detail;
  text += "  " + FormatDuration(static_cast<int64_t>(elapsed)) + " elapsed";
  int64_t remaining = s.remainingSeconds;
  if (remaining < 0 && speed > 0 && s.totalBytes > s.doneBytes)
    remaining = static_cast<int64_t>(static_cast<double>(s.totalBytes - s.doneBytes) / speed);
  // A finished phase shows 0 seconds left whatever the snapshot or the estimate says.
  if (percent >= 100) remaining = 0;
  if (remaining >= 0)
    text += ", " + FormatDuration(remaining) + " left";
  else
    text += ", estimating";
  return text;
}

void ProgressBar::Update(const ProgressSnapshot& s, bool force) {
  if (mode_ == ProgressMode::Off) return;
  const auto now = std::chrono::steady_clock::now();
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  if (!haveFirst_ && s.doneBytes != 0) {
    haveFirst_ = true;
    firstBytes_ = s.doneBytes;
    firstElapsed_ = elapsed;
  }
  const auto gap =
      mode_ == ProgressMode::Bar ? std::chrono::milliseconds(100) : std::chrono::milliseconds(1000);
  // The first report of a new phase (the sweep after the quick part) and the
  // end are always drawn, however soon they follow the last drawing.
  const bool newPhase = (s.totalBytes != 0) != (lastTotal_ != 0);
  const bool end = s.percent >= 100 && lastPercent_ < 100;
  lastTotal_ = s.totalBytes;
  lastPercent_ = s.percent;
  // The throttle applies only after the first drawing, so the first Update always draws.
  if (!force && !newPhase && !end && drawnOnce_ && now - lastDraw_ < gap) return;
  lastDraw_ = now;
  drawnOnce_ = true;
  onScreen_ = mode_ == ProgressMode::Bar;
  const std::string text = Render(s, elapsed);
  // A carriage return goes back to the line start and ESC[K erases to its end, so a shorter text
  // leaves nothing of the previous one.
  if (mode_ == ProgressMode::Bar)
    std::fprintf(stderr, "\r\033[K%s", text.c_str());
  else
    std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

void ProgressBar::Finish() {
  if (!onScreen_) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  onScreen_ = false;
}

}  // namespace kestrova::cli
