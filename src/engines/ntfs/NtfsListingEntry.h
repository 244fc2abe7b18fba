#pragma once
// What a record is listed with: its chosen $FILE_NAME and its size. A record
// that has outgrown itself may keep its names, or the start of its data, in
// other records named by its $ATTRIBUTE_LIST; they are looked up there.
#include <cstdint>
#include <span>

#include "engines/ntfs/NtfsFileName.h"
#include "engines/ntfs/NtfsRecordReader.h"

namespace kestrova {

struct NtfsListingEntry {
  ChosenFileName names;
  bool dataSizeKnown = false;
  uint64_t dataSize = 0;

  // The unnamed $DATA's size, or the first $FILE_NAME's until one is known.
  uint64_t FileSize() const { return dataSizeKnown ? dataSize : names.entry.dataSize; }
};

// `record` has its fixups applied.
NtfsListingEntry ReadListingEntry(NtfsRecordReader& reader, std::span<const uint8_t> record);

}  // namespace kestrova
