/*
 * Reads a zip archive held in memory and extracts its entries. Open() finds the end record, checks
 * its counts and offsets, and builds the entry list from the central directory. Extract() then
 * locates each entry's data through its local header, copies or inflates it, and checks length and
 * CRC-32. Every offset is checked against the archive's size before it is read.
 */
#include "ui/skin/ZipArchive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/ByteReader.h"

namespace kestrova::ui {

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
// Sizes of the fixed parts of the end record, a central directory header and a local header; the
// name, extra field and comment follow each fixed part.
constexpr uint64_t kEndRecordSize = 22;
constexpr uint64_t kCentralHeaderSize = 46;
constexpr uint64_t kLocalHeaderSize = 30;
// The end record's comment length is a 16-bit field, so the record starts at most this many bytes
// before its latest possible place.
constexpr uint64_t kMaxCommentSize = 0xFFFF;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflate = 8;

// The end record sits at the very end, after a comment of up to 64 KiB; the
// last candidate whose comment length reaches exactly to the end is it.
bool FindEndRecord(const ByteReader& zip, uint64_t& offset) {
  if (zip.size() < kEndRecordSize) return false;
  // The search runs backwards from the last place a whole end record fits. For a 100-byte archive
  // that is offsets 78 down to 0, and for a large one no further back than 65535 bytes before
  // that.
  const uint64_t last = zip.size() - kEndRecordSize;
  const uint64_t first = last > kMaxCommentSize ? last - kMaxCommentSize : 0;
  for (uint64_t at = last + 1; at-- > first;) {
    // The record at byte 20 holds its comment length; a match counts only if record plus comment
    // end exactly at the archive's end, which rejects signature bytes that happen to appear inside
    // a comment.
    if (zip.u32le(at) == kEndSignature && at + kEndRecordSize + zip.u16le(at + 20) == zip.size()) {
      offset = at;
      return true;
    }
  }
  return false;
}

ZipStatus Inflate(std::span<const uint8_t> packed, uint64_t size, std::vector<uint8_t>& out) {
  // One byte more than announced, so that a stream longer than its entry
  // says shows as a length mismatch rather than passing unnoticed.
  out.assign(static_cast<size_t>(size) + 1, 0);
  z_stream zs{};
  // A negative window size makes zlib read raw deflate data with no zlib header, which is how zip
  // entries store it.
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return ZipStatus::kDamaged;
  zs.next_in = const_cast<Bytef*>(packed.data());
  zs.avail_in = static_cast<uInt>(packed.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  // The whole input and the whole output buffer are given at once, so a single call with Z_FINISH
  // must reach the end of the stream or the entry counts as damaged.
  const int rc = inflate(&zs, Z_FINISH);
  const uint64_t produced = zs.total_out;
  inflateEnd(&zs);
  // A stream that ends early gives produced < size, and one that runs on fills the extra byte and
  // gives produced > size; both are refused.
  if (rc != Z_STREAM_END || produced != size) return ZipStatus::kDamaged;
  out.resize(static_cast<size_t>(size));
  return ZipStatus::kOk;
}

}  // namespace

const char* ZipStatusText(ZipStatus status) {
  switch (status) {
    case ZipStatus::kOk: return "no error";
    case ZipStatus::kNotAZip: return "not a zip archive";
    case ZipStatus::kDamaged: return "the archive is damaged";
    case ZipStatus::kUnsupported: return "the archive uses a feature the skin reader does not support";
    case ZipStatus::kTooLarge: return "the archive is larger than a skin package may be";
    case ZipStatus::kNotFound: return "no such entry in the archive";
  }
  // Reached only for a value outside the enum's listed cases.
  return "unknown error";
}

ZipStatus ZipArchive::Open(std::span<const uint8_t> bytes) {
  bytes_ = bytes;
  entries_.clear();
  const ByteReader zip(bytes);
  uint64_t end = 0;
  if (!FindEndRecord(zip, end)) return ZipStatus::kNotAZip;
  // Fields of the end record: disk numbers, entry counts, then the directory's size and offset.
  const uint16_t disk = zip.u16le(end + 4);
  const uint16_t directoryDisk = zip.u16le(end + 6);
  const uint16_t countOnDisk = zip.u16le(end + 8);
  const uint16_t count = zip.u16le(end + 10);
  const uint32_t directorySize = zip.u32le(end + 12);
  const uint32_t directoryOffset = zip.u32le(end + 16);
  // All-ones values in these fields mean the real values are in a zip64 record, which this reader
  // does not read.
  if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
    return ZipStatus::kUnsupported;  // zip64
  }
  // Only single-disk archives are read: both disk numbers must be zero and the disk's count must
  // equal the total.
  if (disk != 0 || directoryDisk != 0 || countOnDisk != count) return ZipStatus::kUnsupported;
  // The sum is taken in 64 bits so that, for example, offset 0xFFFFFFF0 plus size 0x20 cannot wrap
  // round and pass; the directory must end before the end record.
  if (uint64_t{directoryOffset} + directorySize > end) return ZipStatus::kDamaged;
  // The count is checked before ReadCentralDirectory reserves room for that many entries.
  if (count > kMaxEntries) return ZipStatus::kTooLarge;
  const ZipStatus status = ReadCentralDirectory(directoryOffset, directorySize, count);
  // A directory that fails partway leaves no entries behind, so Find() sees either all entries or
  // none.
  if (status != ZipStatus::kOk) entries_.clear();
  return status;
}

ZipStatus ZipArchive::ReadCentralDirectory(uint64_t offset, uint64_t size, uint64_t count) {
  // Offsets below are relative to the directory's start, and every read is bounded by the
  // directory's declared size.
  const ByteReader directory(bytes_.subspan(static_cast<size_t>(offset), static_cast<size_t>(size)));
  uint64_t at = 0;
  entries_.reserve(static_cast<size_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    if (!directory.Has(at, kCentralHeaderSize) || directory.u32le(at) != kCentralSignature) {
      return ZipStatus::kDamaged;
    }
    const uint16_t flags = directory.u16le(at + 8);
    Entry entry;
    // Fields of a central header: flags at 8, method at 10, CRC at 16, sizes at 20 and 24, the
    // name, extra and comment lengths at 28, 30 and 32, and the local header offset at 42.
    entry.method = directory.u16le(at + 10);
    entry.crc32 = directory.u32le(at + 16);
    entry.compressedSize = directory.u32le(at + 20);
    entry.size = directory.u32le(at + 24);
    const uint16_t nameLength = directory.u16le(at + 28);
    const uint64_t variableLength =
        uint64_t{nameLength} + directory.u16le(at + 30) + directory.u16le(at + 32);
    entry.localHeaderOffset = directory.u32le(at + 42);
    if ((flags & kFlagEncrypted) != 0) return ZipStatus::kUnsupported;
    if (entry.method != kMethodStored && entry.method != kMethodDeflate) return ZipStatus::kUnsupported;
    if (entry.compressedSize == 0xFFFFFFFF || entry.size == 0xFFFFFFFF ||
        entry.localHeaderOffset == 0xFFFFFFFF) {
      return ZipStatus::kUnsupported;  // zip64
    }
    // Only the unpacked size is limited here; the packed size is checked against the archive when
    // the entry is extracted.
    if (entry.size > kMaxEntrySize) return ZipStatus::kTooLarge;
    const auto name = directory.Slice(at + kCentralHeaderSize, nameLength);
    if (!directory.Has(at + kCentralHeaderSize, variableLength)) return ZipStatus::kDamaged;
    entry.name.assign(reinterpret_cast<const char*>(name.data()), name.size());
    entries_.push_back(std::move(entry));
    // Steps over the fixed header, name, extra field and comment to the next header.
    at += kCentralHeaderSize + variableLength;
  }
  return ZipStatus::kOk;
}

const ZipArchive::Entry* ZipArchive::Find(std::string_view name) const {
  const auto it =
      std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; });
  return it != entries_.end() ? &*it : nullptr;
}

ZipStatus ZipArchive::DataOffset(const Entry& entry, uint64_t& offset) const {
  const ByteReader zip(bytes_);
  const uint64_t header = entry.localHeaderOffset;
  if (!zip.Has(header, kLocalHeaderSize) || zip.u32le(header) != kLocalSignature) return ZipStatus::kDamaged;
  // The local header's extra field may differ in length from the central one, so the data offset
  // is computed from the local lengths.
  const uint16_t nameLength = zip.u16le(header + 26);
  const uint16_t extraLength = zip.u16le(header + 28);
  // The local name must repeat the directory's, or the offsets disagree.
  if (nameLength != entry.name.size() || !zip.Matches(header + kLocalHeaderSize, entry.name)) {
    return ZipStatus::kDamaged;
  }
  offset = header + kLocalHeaderSize + nameLength + extraLength;
  // The packed data must lie wholly inside the archive before Extract slices it.
  return zip.Has(offset, entry.compressedSize) ? ZipStatus::kOk : ZipStatus::kDamaged;
}

ZipStatus ZipArchive::Extract(const Entry& entry, std::vector<uint8_t>& out) const {
  out.clear();
  uint64_t offset = 0;
  if (const ZipStatus status = DataOffset(entry, offset); status != ZipStatus::kOk) return status;
  const auto packed = ByteReader(bytes_).Slice(offset, entry.compressedSize);
  if (entry.method == kMethodStored) {
    // A stored entry is copied as is, so its packed and unpacked sizes must be equal.
    if (entry.compressedSize != entry.size) return ZipStatus::kDamaged;
    out.assign(packed.begin(), packed.end());
  } else if (const ZipStatus status = Inflate(packed, entry.size, out); status != ZipStatus::kOk) {
    out.clear();
    return status;
  }
  // The CRC is computed over the output of either method, and a mismatch leaves `out` empty.
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), out.data(), static_cast<uInt>(out.size()));
  if (crc != entry.crc32) {
    out.clear();
    return ZipStatus::kDamaged;
  }
  return ZipStatus::kOk;
}

ZipStatus ZipArchive::Extract(std::string_view name, std::vector<uint8_t>& out) const {
  out.clear();
  const Entry* entry = Find(name);
  // An unknown name gives kNotFound with `out` empty.
  return entry != nullptr ? Extract(*entry, out) : ZipStatus::kNotFound;
}

}  // namespace kestrova::ui
