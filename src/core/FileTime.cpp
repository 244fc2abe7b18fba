/*
 * Converts between FILETIME ticks and calendar fields by counting whole days from 1970-01-01 in
 * the proleptic Gregorian calendar and shifting by the fixed day count between the two epochs.
 * CalendarToFileTime checks every field and returns 0 when any is out of range, and
 * FileTimeToCalendar splits ticks into a day number and a time of day.
 */
#include "core/FileTime.h"

namespace kestrova {

namespace {

constexpr uint64_t kTicksPerMillisecond = 10000;
// 864,000,000,000 ticks per day: whole days times this, plus the time of day, gives the tick
// count.
constexpr uint64_t kTicksPerDay = 86400ULL * 1000 * kTicksPerMillisecond;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days from 1970-01-01 to y-m-d in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Counting years from March puts the leap day at the end of a year, so one formula covers every
  // month; an era is a 400-year cycle of 146097 days.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Days from 1601-01-01 (the FILETIME epoch) to 1970-01-01.
constexpr int64_t kEpochShiftDays = 134774;

}  // namespace

uint64_t CalendarToFileTime(const CalendarTime& t) {
  // The month is checked before DaysInMonth reads its table, so that call only ever sees months 1
  // to 12.
  if (t.year < 1601 || t.year > 30827 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > DaysInMonth(t.year, t.month) || t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 ||
      t.second < 0 || t.second > 59 || t.millisecond < 0 || t.millisecond > 999)
    return 0;
  const int64_t days = DaysFromCivil(t.year, t.month, t.day) + kEpochShiftDays;
  const uint64_t ms =
      ((static_cast<uint64_t>(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
  // Example: 1970-01-01 00:00 gives 134774 days, and 134774 * 864,000,000,000 =
  // 116,444,736,000,000,000 ticks.
  return static_cast<uint64_t>(days) * kTicksPerDay + ms * kTicksPerMillisecond;
}

bool FileTimeToCalendar(uint64_t fileTime, CalendarTime& out) {
  if (fileTime == 0) return false;
  const auto days = static_cast<int64_t>(fileTime / kTicksPerDay);
  uint64_t ms = (fileTime % kTicksPerDay) / kTicksPerMillisecond;
  CivilFromDays(days - kEpochShiftDays, out.year, out.month, out.day);
  out.millisecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  out.second = static_cast<int>(ms % 60);
  out.minute = static_cast<int>(ms / 60 % 60);
  out.hour = static_cast<int>(ms / 3600);
  return true;
}

}  // namespace kestrova
