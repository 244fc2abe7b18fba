/*
 * Checks FormatSize and FormatDuration against tables of inputs and the exact text each must
 * produce.
 */
#include <gtest/gtest.h>

#include "core/Format.h"

namespace kestrova {
namespace {

// The unit is picked before rounding. 1048575 bytes is 1023.999 KB, so it prints as 1024.00 KB
// rather than 1.00 MB.
TEST(FormatTest, SizeUsesTheLargestBinaryUnitThatFits) {
  const struct {
    int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 Bytes"},
      {512, "512 Bytes"},
      {1023, "1023 Bytes"},
      {1024, "1.00 KB"},
      {1536, "1.50 KB"},
      {1048575, "1024.00 KB"},
      {1048576, "1.00 MB"},
      {1073741823, "1024.00 MB"},
      {1073741824, "1.00 GB"},
      {16008609792, "14.91 GB"},
      {1099511627776, "1.00 TB"},
      {-1, "-1 Bytes"},
      {-4294967296, "0 Bytes"},  // only the low 32 bits of a negative count are printed
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSize(c.bytes), c.text) << c.bytes;
}

// Hours never roll into days, so 90061 seconds is 25 h 1 min. Seconds are dropped once hours are
// shown.
TEST(FormatTest, DurationInHoursMinutesOrSeconds) {
  const struct {
    int64_t seconds;
    const char* text;
  } cases[] = {
      {0, "0 Sec"},
      {59, "59 Sec"},
      {60, "1 Min 0 Sec"},
      {61, "1 Min 1 Sec"},
      {3599, "59 Min 59 Sec"},
      {3600, "1 Hour 0 Min"},
      {7199, "1 Hour 59 Min"},
      {90061, "25 Hour 1 Min"},
      {-5, "-5 Sec"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace kestrova
