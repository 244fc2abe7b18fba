/*
 * Unpacks FAT date and time words into calendar fields and converts an entry's three stamps to
 * FILETIMEs. The two plausibility bounds are computed once, on first call, and then reused.
 */
#include "engines/fatformat/FatTime.h"

namespace kestrova::fat {

CalendarTime DecodeFatDateTime(uint16_t date, uint16_t time) {
  CalendarTime t;
  // Example: date 0x2821 gives day 1, month 1 and year 1980 + 20 = 2000. The time's low field
  // holds halved seconds, so a stored 29 means second 58.
  t.day = date & 0x1F;
  t.month = (date >> 5) & 0x0F;
  t.year = 1980 + (date >> 9);
  t.second = 2 * (time & 0x1F);
  t.minute = (time >> 5) & 0x3F;
  t.hour = time >> 11;
  return t;
}

EntryTimes DecodeEntryTimes(const ByteReader& block, uint64_t offset) {
  EntryTimes out;
  CalendarTime created = DecodeFatDateTime(block.u16le(offset + 16), block.u16le(offset + 14));
  int tens = block.u8(offset + 13);  // 10 ms units, 0-199
  // A stored byte of 150 carries one whole second and leaves 50.
  if (tens > 100) {
    created.second += tens / 100;
    tens %= 100;
  }
  created.millisecond = 10 * (tens / 10);
  out.creation = CalendarToFileTime(created);
  out.access = CalendarToFileTime(DecodeFatDateTime(block.u16le(offset + 18), 0));
  out.write = CalendarToFileTime(DecodeFatDateTime(block.u16le(offset + 24), block.u16le(offset + 22)));
  return out;
}

uint64_t PlausibleTimeLow() {
  static const uint64_t v = CalendarToFileTime({1990, 1, 1, 0, 0, 0, 0});
  return v;
}

uint64_t PlausibleTimeHigh() {
  static const uint64_t v = CalendarToFileTime({2050, 1, 1, 0, 0, 0, 0});
  return v;
}

}  // namespace kestrova::fat
