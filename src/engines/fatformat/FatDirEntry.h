#pragma once
// The 32-byte FAT directory entry: field access, the tests that tell a real
// entry from stray bytes, and the short (8.3) name as a record shows it.
#include <cstdint>
#include <string>

#include "core/ByteReader.h"

namespace kestrova::fat {

inline constexpr uint32_t kDirEntrySize = 32;
inline constexpr uint8_t kDeletedMark = 0xE5;

inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrVolumeLabel = 0x08;
inline constexpr uint8_t kAttrFolder = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;
inline constexpr uint8_t kAttrLongName = 0x0F;

// A view of the entry at `offset` in a folder block (the block must hold it).
struct DirEntryView {
  const ByteReader& block;
  uint64_t offset;

  uint8_t FirstByte() const { return block.u8(offset); }
  uint8_t Attr() const { return block.u8(offset + 11); }
  uint32_t Size() const { return block.u32le(offset + 28); }
  uint16_t ClusterHigh() const { return block.u16le(offset + 20); }
  uint16_t ClusterLow() const { return block.u16le(offset + 26); }
  bool IsDeleted() const { return FirstByte() == kDeletedMark; }
  bool IsFolder() const { return (Attr() & kAttrFolder) != 0; }
  bool IsLongNamePart() const { return Attr() == kAttrLongName; }
  // A regular file: archive bit set, folder bit clear.
  bool IsFile() const { return (Attr() & kAttrArchive) != 0 && !IsFolder(); }
};

// True when the entry at `offset` is the "." entry of a folder's first
// cluster, followed by its ".." entry with the same times.
bool IsDotPair(const ByteReader& block, uint64_t offset);

// True when the bytes at `offset` look like a real directory entry (live or
// deleted) rather than leftovers in a reused cluster.
bool IsPlausibleDirEntry(const ByteReader& block, uint64_t offset);

// The short name as records show it: base without trailing blanks, then "."
// and the extension when there is one (folders too: "MY.DIR" is a valid
// folder name), all lower-cased (A-Z only). A deleted entry's first byte
// becomes "!". Bytes above 0x7F are read as code page 437.
std::string ShortName(const ByteReader& block, uint64_t offset);

// UTF-8 of a code page 437 byte (the OEM code page FAT short names use).
void AppendCp437(std::string& out, uint8_t byte);

}  // namespace kestrova::fat
