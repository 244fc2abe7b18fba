#include "engines/ntfs/NtfsAttributeWalk.h"

#include <algorithm>

#include "engines/ntfs/NtfsRecord.h"

namespace kestrova {

namespace {
// Type and length must be readable before an attribute is looked at.
constexpr uint64_t kAttributeHeaderMin = 8;
// A 16-bit length of 0x8000 or more would not move the listing walk forward.
constexpr uint32_t kScanLengthLimit = 0x8000;
}  // namespace

AttributeWalk AttributeWalk::Lookup(std::span<const uint8_t> record, uint32_t alsoStopAt) {
  const int16_t start = ByteReader(record).i16le(0x14);
  AttributeWalk walk(record, Kind::Lookup, start < 0 ? 0 : static_cast<uint64_t>(start), record.size(),
                     alsoStopAt);
  walk.done_ = walk.damaged_ = start < 0;
  return walk;
}

AttributeWalk AttributeWalk::Scan(std::span<const uint8_t> record) {
  const ByteReader reader(record);
  const uint64_t bytesInUse = reader.u32le(0x18);
  return AttributeWalk(record, Kind::Scan, reader.u16le(0x14), std::min<uint64_t>(bytesInUse, record.size()),
                       0xFFFFFFFF);
}

bool AttributeWalk::Next(NtfsAttribute& out) {
  if (done_ || offset_ >= bound_) {
    done_ = true;
    return false;
  }
  if (!record_.Has(offset_, kAttributeHeaderMin)) {
    done_ = damaged_ = true;
    return false;
  }
  const uint32_t type = record_.u32le(offset_);
  uint32_t length = record_.u32le(offset_ + 4);
  bool stop = type == kAttrEnd || type == alsoStopAt_ || length == 0;
  if (kind_ == Kind::Scan) {
    length &= 0xFFFF;
    stop = stop || type == 0 || type >= kAttrFill || length == 0;
  }
  if (stop) {
    done_ = true;
    return false;
  }
  // An attribute that runs past the record's buffer is refused whole.
  if (!record_.Has(offset_, length) || (kind_ == Kind::Scan && length >= kScanLengthLimit)) {
    done_ = damaged_ = true;
    return false;
  }
  out.offset = static_cast<uint32_t>(offset_);
  out.type = type;
  out.length = length;
  out.bytes = ByteReader(record_.Slice(offset_, length));
  offset_ += length;
  return true;
}

}  // namespace kestrova
