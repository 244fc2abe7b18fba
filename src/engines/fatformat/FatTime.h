#pragma once
// FAT directory entries keep local calendar dates and times in packed 16-bit
// fields. They are turned into raw FILETIME values (100 ns since 1601-01-01)
// with no time-zone conversion, so a record shows the clock of the volume.
#include <cstdint>

#include "core/ByteReader.h"
#include "core/FileTime.h"

namespace kestrova::fat {

// Calendar fields and their FILETIME live with the core types, shared with the
// fronts that show times.
using kestrova::CalendarTime;
using kestrova::CalendarToFileTime;
using kestrova::FileTimeToCalendar;

// Decodes a FAT date (day 0-4, month 5-8, year-1980 9-15) and time (seconds/2
// 0-4, minutes 5-10, hours 11-15) into calendar fields.
CalendarTime DecodeFatDateTime(uint16_t date, uint16_t time);

// The three times of the 32-byte entry at `offset`: creation (with its
// 10 ms byte), last access (date only, at midnight) and last write.
struct EntryTimes {
  uint64_t creation = 0;
  uint64_t access = 0;
  uint64_t write = 0;
};
EntryTimes DecodeEntryTimes(const ByteReader& block, uint64_t offset);

// FILETIME of 1990-01-01 00:00:00 and 2050-01-01 00:00:00: the span in which
// a live entry's times must lie to be taken for a real entry.
uint64_t PlausibleTimeLow();
uint64_t PlausibleTimeHigh();

}  // namespace kestrova::fat
