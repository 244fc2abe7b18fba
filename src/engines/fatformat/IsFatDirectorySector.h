#pragma once
// Whether a swept sector holds FAT directory entries. The deep scan hands
// such sectors to the formatted FAT engine, and the carving engine treats
// them as file-system metadata that ends a file it is measuring; so the test
// and the FAT entry formats it reads lie below both.
#include <cstdint>

namespace kestrova::fat {

// True when every 32-byte entry of `data` is a believable directory entry
// (long-name runs consistent with their 8.3 entry, valid creation times,
// clean 8.3 names) up to the first free slot, after which only zeros may
// follow. Data shorter than one entry counts as directory content.
bool IsFatDirectorySector(const uint8_t* data, uint32_t length);

}  // namespace kestrova::fat
