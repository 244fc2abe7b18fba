#pragma once
// The tests that bound every walk: a sector that starts a file of any known
// type, or one that holds file-system metadata (NTFS records and boot
// sectors, FAT boot and directory sectors), cannot belong to the file being
// measured.
#include <cstdint>

#include "engines/filetype/FileTypeCode.h"

namespace kestrova {

// The index of the first of `sectorCount` sectors in `chunk` (each of the
// carve context's sector size) that starts a file or holds metadata, or
// sectorCount when none does. Advances the context's current sector by one
// for every sector examined. A start of type `ignored` does not count.
uint32_t IsFileBoundary(const uint8_t* chunk, uint32_t sectorCount, FileTypeCode ignored = kTypeNone);

// True for an NTFS file or index record, restart page or attribute-definition
// table, a FAT, NTFS or exFAT boot sector, or a FAT directory sector.
bool IsMetadataSector(const uint8_t* sector, uint32_t length);

}  // namespace kestrova
