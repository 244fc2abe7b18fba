#include "engines/ntfs/NtfsAttributeWalk.h"

#include <algorithm>

#include "engines/ntfs/NtfsRecord.h"

namespace kestrova {

namespace {
// A 16-bit length of 0x8000 or more would not move the listing walk forward.
constexpr uint32_t kScanLengthLimit = 0x8000;
}  // namespace

AttributeWalk AttributeWalk::Lookup(std::span<const uint8_t> record, uint32_t alsoStopAt) {
  const int16_t start = NtfsRecordHeaderView(record).FirstAttributeOffsetSigned();
  AttributeWalk walk(record, Kind::Lookup, start < 0 ? 0 : static_cast<uint64_t>(start), record.size(),
                     alsoStopAt);
  walk.done_ = walk.damaged_ = start < 0;
  return walk;
}

AttributeWalk AttributeWalk::Scan(std::span<const uint8_t> record) {
  const NtfsRecordHeaderView header(record);
  const uint64_t bytesInUse = header.BytesInUse();
  return AttributeWalk(record, Kind::Scan, header.FirstAttributeOffset(),
                       std::min<uint64_t>(bytesInUse, record.size()), 0xFFFFFFFF);
}

bool AttributeWalk::Next(NtfsAttribute& out) {
  if (done_ || offset_ >= bound_) {
    done_ = true;
    return false;
  }
  // Type and length must be readable before an attribute is looked at.
  if (!record_.Has(offset_, NtfsAttributeHeaderView::kCommonHeaderBytes)) {
    done_ = damaged_ = true;
    return false;
  }
  const NtfsAttributeHeaderView header(
      ByteReader(record_.Slice(offset_, NtfsAttributeHeaderView::kCommonHeaderBytes)));
  const uint32_t type = header.Type();
  uint32_t length = header.Length();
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
