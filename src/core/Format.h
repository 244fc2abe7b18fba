#pragma once
// The texts the windows and the command line show for sizes and for the time
// a long operation still needs.
#include <cstdint>
#include <string>

namespace kestrova {

// "512 Bytes", "1.50 KB", "14.91 GB": binary units, two decimals.
std::string FormatSize(int64_t bytes);

// "1 Hour 5 Min", "3 Min 20 Sec", "42 Sec".
std::string FormatDuration(int64_t seconds);

}  // namespace kestrova
