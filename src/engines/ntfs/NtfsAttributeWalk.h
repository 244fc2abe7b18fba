#pragma once
// The two walks over a FILE record's attributes. Both stop at the end marker,
// at a length that would not move them forward, and at an attribute that does
// not fit inside the record: a hostile record never makes a walk read outside
// its buffer or loop.
#include <cstdint>
#include <span>

#include "core/ByteReader.h"
#include "engines/ntfs/NtfsViews.h"

namespace kestrova {

// One attribute as a walk yields it; `bytes` holds exactly its bytes, so every
// field read through it is bounded by the attribute.
struct NtfsAttribute {
  uint32_t offset = 0;
  uint32_t type = 0;
  uint32_t length = 0;
  ByteReader bytes;

  NtfsAttributeHeaderView Header() const { return NtfsAttributeHeaderView(bytes); }
  bool NonResident() const { return Header().NonResident(); }
  uint8_t NameLength() const { return Header().NameLength(); }
  // Resident: its value length; non-resident: the data size, which only the
  // attribute's first segment carries, and only in a header long enough.
  // False when this segment does not say.
  bool DataSize(uint64_t& size) const {
    const NtfsAttributeHeaderView header = Header();
    if (!header.NonResident()) {
      size = header.ValueLength();
      return true;
    }
    if (length <= NtfsAttributeHeaderView::kDataSizeOffset || header.FirstVcn() != 0) return false;
    size = header.DataSize();
    return true;
  }
};

class AttributeWalk {
 public:
  // The walk used to look an attribute up: from the signed 16-bit offset at
  // 0x14, advancing by 32-bit lengths, ending at type 0xFFFFFFFF (and at
  // `alsoStopAt`, when given), bounded by the record's buffer.
  static AttributeWalk Lookup(std::span<const uint8_t> record, uint32_t alsoStopAt = 0xFFFFFFFF);
  // The walk used to list a record: from the unsigned 16-bit offset at 0x14
  // while below bytes in use, advancing by 16-bit lengths, ending at type 0,
  // 0xFDFDFDFD and above.
  static AttributeWalk Scan(std::span<const uint8_t> record);

  // The next attribute, or false when the walk is over.
  bool Next(NtfsAttribute& out);
  // True when the walk ended at an attribute that does not fit inside the
  // record (or at a first-attribute offset before it): the record is damaged.
  bool damaged() const { return damaged_; }

 private:
  enum class Kind { Lookup, Scan };
  AttributeWalk(std::span<const uint8_t> record, Kind kind, uint64_t start, uint64_t bound, uint32_t stop)
      : record_(record), kind_(kind), offset_(start), bound_(bound), alsoStopAt_(stop) {}

  ByteReader record_;
  Kind kind_;
  uint64_t offset_;
  uint64_t bound_;
  uint32_t alsoStopAt_;
  bool done_ = false;
  bool damaged_ = false;
};

}  // namespace kestrova
