#pragma once
// FILETIME values (100 ns since 1601-01-01) as calendar fields, without any
// time-zone conversion: a record shows the clock of the medium it came from.
#include <cstdint>

namespace kestrova {

struct CalendarTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// FILETIME of a calendar time, or 0 when a field is out of range (month 0,
// day 31 of April, second 60, ...), as the system conversion refuses those.
uint64_t CalendarToFileTime(const CalendarTime& t);
// The reverse, for display; false for 0.
bool FileTimeToCalendar(uint64_t fileTime, CalendarTime& out);

}  // namespace kestrova
