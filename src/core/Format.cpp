/*
 * Builds display texts for byte counts and durations with snprintf into a fixed buffer.
 */
#include "core/Format.h"

#include <cstdio>

namespace kestrova {

std::string FormatSize(int64_t bytes) {
  char text[64];
  const double b = static_cast<double>(bytes);
  // Units are tested from the largest down, so 1536 bytes reaches only the KB branch, where 1536 /
  // 1024 gives "1.50 KB".
  if (bytes >= (int64_t{1} << 40)) {
    std::snprintf(text, sizeof text, "%.2f TB", b / static_cast<double>(int64_t{1} << 40));
  } else if (bytes >= (int64_t{1} << 30)) {
    std::snprintf(text, sizeof text, "%.2f GB", b / static_cast<double>(int64_t{1} << 30));
  } else if (bytes >= (int64_t{1} << 20)) {
    std::snprintf(text, sizeof text, "%.2f MB", b / static_cast<double>(int64_t{1} << 20));
  } else if (bytes >= 1024) {
    std::snprintf(text, sizeof text, "%.2f KB", b / 1024.0);
  } else {
    // Small and negative counts print their low 32 bits as a plain integer.
    std::snprintf(text, sizeof text, "%d Bytes", static_cast<int32_t>(static_cast<uint32_t>(bytes)));
  }
  return text;
}

std::string FormatDuration(int64_t seconds) {
  char text[64];
  const long long s = seconds;
  // The hours form drops the seconds: 3725 gives "1 Hour 2 Min" and 200 gives "3 Min 20 Sec"; zero
  // and negative values fall through to the seconds form.
  if (s > 3599) {
    std::snprintf(text, sizeof text, "%lld Hour %lld Min", s / 3600, (s % 3600) / 60);
  } else if (s > 59) {
    std::snprintf(text, sizeof text, "%lld Min %lld Sec", s / 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld Sec", s);
  }
  return text;
}

}  // namespace kestrova
