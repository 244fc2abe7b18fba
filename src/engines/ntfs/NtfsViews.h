#pragma once
// Named views of the NTFS structures the engines read: the boot sector, a
// FILE record's header, an attribute's header (resident and non-resident),
// the $FILE_NAME and $STANDARD_INFORMATION values and an index entry. Every
// field is read through a bounds-checked ByteReader, so a field beyond the
// bytes a view was given reads as 0 (and clears ok()) instead of reading
// outside them. Offsets live here and nowhere else.
#include <cstdint>
#include <span>

#include "core/ByteReader.h"

namespace kestrova {

class NtfsBootSectorView {
 public:
  explicit NtfsBootSectorView(std::span<const uint8_t> sector) : r_(sector) {}

  bool HasOemName() const { return r_.Matches(0x03, "NTFS    "); }
  uint16_t BytesPerSector() const { return r_.u16le(0x0B); }
  uint8_t SectorsPerCluster() const { return r_.u8(0x0D); }
  uint16_t ReservedSectors() const { return r_.u16le(0x0E); }
  uint64_t TotalSectors() const { return r_.u64le(0x28); }
  uint64_t MftCluster() const { return r_.u64le(0x30); }
  // The bytes that must be zero in an NTFS boot sector (FAT fields it does
  // not use).
  static constexpr uint8_t kZeroFields[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x16, 0x17, 0x20, 0x21, 0x22, 0x23};
  uint8_t Byte(uint8_t offset) const { return r_.u8(offset); }
  bool ok() const { return r_.ok(); }

 private:
  ByteReader r_;
};

class NtfsRecordHeaderView {
 public:
  // Where the update sequence number and its array lie in the records this
  // program reads (the layout of every NTFS version since 3.1).
  static constexpr uint64_t kUpdateSequenceOffset = 0x30;
  static constexpr uint64_t kUpdateSequenceArrayOffset = 0x32;

  explicit NtfsRecordHeaderView(std::span<const uint8_t> record) : r_(record) {}

  uint32_t Magic() const { return r_.u32le(0x00); }
  // The offset of the first attribute, as the lookup walk (signed) and the
  // listing walk (unsigned) take it.
  uint16_t FirstAttributeOffset() const { return r_.u16le(0x14); }
  int16_t FirstAttributeOffsetSigned() const { return r_.i16le(0x14); }
  uint16_t Flags() const { return r_.u16le(0x16); }
  uint32_t BytesInUse() const { return r_.u32le(0x18); }
  uint32_t BytesAllocated() const { return r_.u32le(0x1C); }
  uint64_t BaseReference() const { return r_.u64le(0x20); }
  uint32_t RecordNumber() const { return r_.u32le(0x2C); }
  uint16_t UpdateSequenceNumber() const { return r_.u16le(kUpdateSequenceOffset); }
  uint16_t UpdateSequenceEntry(uint64_t i) const { return r_.u16le(kUpdateSequenceArrayOffset + 2 * i); }
  bool HasUpdateSequenceEntry(uint64_t i) const { return r_.Has(kUpdateSequenceArrayOffset + 2 * i, 2); }
  // The last two bytes of the block of `blockBytes` that starts the record,
  // where the update sequence number stands until the fixups are applied.
  uint16_t FirstBlockTail(uint64_t blockBytes) const { return r_.u16le(blockBytes - 2); }

 private:
  ByteReader r_;
};

// An attribute's header, over exactly the attribute's bytes.
class NtfsAttributeHeaderView {
 public:
  // The common header: type and length are readable in any attribute a walk
  // yields.
  static constexpr uint64_t kCommonHeaderBytes = 8;

  explicit NtfsAttributeHeaderView(ByteReader attribute) : r_(attribute) {}

  uint32_t Type() const { return r_.u32le(0x00); }
  uint32_t Length() const { return r_.u32le(0x04); }
  bool NonResident() const { return r_.u8(0x08) != 0; }
  uint8_t NameLength() const { return r_.u8(0x09); }
  uint16_t Id() const { return r_.u16le(0x0E); }

  // Resident attributes.
  uint32_t ValueLength() const { return r_.u32le(0x10); }
  uint16_t ValueOffset() const { return r_.u16le(0x14); }
  // The value, or an empty reader when it does not lie inside the attribute.
  ByteReader Value() const {
    if (!r_.Has(ValueOffset(), ValueLength())) return ByteReader();
    return ByteReader(r_.Slice(ValueOffset(), ValueLength()));
  }
  bool ValueFits() const { return r_.Has(ValueOffset(), ValueLength()); }

  // Non-resident attributes. Only a header that reaches past
  // kDataSizeOffset carries the sizes.
  static constexpr uint32_t kDataSizeOffset = 0x30;
  uint64_t FirstVcn() const { return r_.u64le(0x10); }
  uint16_t RunListOffset() const { return r_.u16le(0x20); }
  uint64_t AllocatedSize() const { return r_.u64le(0x28); }
  uint64_t DataSize() const { return r_.u64le(kDataSizeOffset); }

 private:
  ByteReader r_;
};

// One entry of an $ATTRIBUTE_LIST value.
class NtfsAttributeListEntryView {
 public:
  static constexpr uint64_t kMinBytes = 0x1A;

  explicit NtfsAttributeListEntryView(ByteReader entry) : r_(entry) {}

  uint32_t Type() const { return r_.u32le(0x00); }
  uint16_t Length() const { return r_.u16le(0x04); }
  uint8_t NameLength() const { return r_.u8(0x06); }
  uint64_t FirstVcn() const { return r_.u64le(0x08); }
  // The 48-bit number of the record that holds the attribute.
  uint64_t Record() const { return r_.u32le(0x10) | (uint64_t{r_.u16le(0x14)} << 32); }
  uint16_t AttributeId() const { return r_.u16le(0x18); }

 private:
  ByteReader r_;
};

// The value of a $FILE_NAME attribute (and the key of a folder's index entry).
class NtfsFileNameView {
 public:
  static constexpr uint64_t kNameOffset = 0x42;

  explicit NtfsFileNameView(ByteReader value) : r_(value) {}

  // Low 32 bits of the parent folder's reference: its record number.
  uint32_t ParentRecord() const { return r_.u32le(0x00); }
  uint64_t CreationTime() const { return r_.u64le(0x08); }
  uint64_t WriteTime() const { return r_.u64le(0x10); }
  uint64_t AccessTime() const { return r_.u64le(0x20); }
  uint64_t DataSize() const { return r_.u64le(0x30); }
  uint8_t NameLength() const { return r_.u8(0x40); }  // in UTF-16 units
  uint8_t NameSpace() const { return r_.u8(0x41); }
  // True when the fixed fields and the whole name lie inside the value.
  bool Fits() const { return r_.Has(0, kNameOffset) && r_.Has(kNameOffset, uint64_t{NameLength()} * 2); }
  std::span<const uint8_t> NameUtf16() const { return r_.Slice(kNameOffset, uint64_t{NameLength()} * 2); }

 private:
  ByteReader r_;
};

// The value of a $STANDARD_INFORMATION attribute.
class NtfsStandardInformationView {
 public:
  explicit NtfsStandardInformationView(ByteReader value) : r_(value) {}

  uint64_t CreationTime() const { return r_.u64le(0x00); }
  uint64_t WriteTime() const { return r_.u64le(0x08); }
  uint64_t RecordChangeTime() const { return r_.u64le(0x10); }
  uint64_t AccessTime() const { return r_.u64le(0x18); }
  uint32_t FileAttributes() const { return r_.u32le(0x20); }

 private:
  ByteReader r_;
};

// One entry of a folder's index ($INDEX_ROOT or an INDX block).
class NtfsIndexEntryView {
 public:
  static constexpr uint64_t kKeyOffset = 0x10;
  static constexpr uint32_t kLastEntry = 0x02;

  explicit NtfsIndexEntryView(ByteReader entry) : r_(entry) {}

  uint32_t FileRecord() const { return r_.u32le(0x00); }  // low 32 bits of the reference
  uint16_t EntryLength() const { return r_.u16le(0x08); }
  uint16_t KeyLength() const { return r_.u16le(0x0A); }
  uint32_t Flags() const { return r_.u32le(0x0C); }
  bool IsLast() const { return (Flags() & kLastEntry) != 0; }
  // The key (a $FILE_NAME value), or an empty reader when it does not fit.
  ByteReader Key() const {
    if (!r_.Has(kKeyOffset, KeyLength())) return ByteReader();
    return ByteReader(r_.Slice(kKeyOffset, KeyLength()));
  }

 private:
  ByteReader r_;
};

}  // namespace kestrova
