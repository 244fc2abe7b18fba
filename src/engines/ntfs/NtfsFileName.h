#pragma once
// The $FILE_NAME fields the engines list a record with, and which of a
// record's names it is listed under.
#include <cstdint>
#include <span>
#include <string>

#include "engines/ntfs/NtfsAttributeWalk.h"

namespace kestrova {

inline constexpr uint8_t kNamespaceWin32 = 1;

struct NtfsFileName {
  uint32_t parent = 0;  // low 32 bits of the parent reference
  uint64_t creationTime = 0;
  uint64_t writeTime = 0;
  uint64_t accessTime = 0;
  uint64_t dataSize = 0;
  uint8_t nameSpace = 0;
  std::span<const uint8_t> nameUtf16;  // inside the record's buffer
};

// Reads a resident $FILE_NAME at the value offset its header gives. False
// when the attribute is not resident, its value does not lie inside the
// attribute, or the name does not fit inside the value.
bool ReadFileName(const NtfsAttribute& attribute, NtfsFileName& out);

// The entry a record is listed with: the first $FILE_NAME gives the parent,
// times and size; a later Win32 name replaces the name only, so a record
// named DOS first and Win32 second is listed under its Win32 name.
struct ChosenFileName {
  bool found = false;
  NtfsFileName entry;  // its nameUtf16 is not kept: the record may be gone
  std::string name;    // UTF-8

  // Takes the next $FILE_NAME met in the record; true when it was the first.
  bool Offer(const NtfsFileName& next);
};

// Applies the choice over a whole record with the listing walk.
ChosenFileName ChooseFileName(std::span<const uint8_t> record);

}  // namespace kestrova
