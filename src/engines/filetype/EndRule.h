#pragma once
// How long a carved file is. Every signature row but exe, dll, sys and gho
// names the end rule of its type; a rule takes the identified sector's data
// and its length, reads what follows through the CarveContext, and returns
// the file's size in bytes counted from the start of that sector.
#include <cstdint>

namespace kestrova {

using EndRule = uint64_t (*)(const uint8_t* data, uint32_t length);

}  // namespace kestrova
