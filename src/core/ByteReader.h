#pragma once
// Bounds-checked little-endian reads over a byte span. Every parser of
// on-disk structures reads through this: an offset outside the span never
// touches memory, it yields 0 and marks the reader failed, so a run of field
// reads can be checked once at the end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace kestrova {

class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  ByteReader(const void* data, size_t size) : bytes_(static_cast<const uint8_t*>(data), size) {}

  size_t size() const { return bytes_.size(); }
  const uint8_t* data() const { return bytes_.data(); }
  std::span<const uint8_t> bytes() const { return bytes_; }

  // True when [offset, offset + length) lies inside the span (64-bit safe).
  bool Has(uint64_t offset, uint64_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }

  // True while every read so far was inside the span.
  bool ok() const { return ok_; }
  void ResetError() { ok_ = true; }

  uint8_t u8(uint64_t off) const { return static_cast<uint8_t>(ReadLe(off, 1)); }
  uint16_t u16le(uint64_t off) const { return static_cast<uint16_t>(ReadLe(off, 2)); }
  uint32_t u24le(uint64_t off) const { return static_cast<uint32_t>(ReadLe(off, 3)); }
  uint32_t u32le(uint64_t off) const { return static_cast<uint32_t>(ReadLe(off, 4)); }
  uint64_t u64le(uint64_t off) const { return ReadLe(off, 8); }
  int16_t i16le(uint64_t off) const { return static_cast<int16_t>(u16le(off)); }
  int32_t i32le(uint64_t off) const { return static_cast<int32_t>(u32le(off)); }
  int64_t i64le(uint64_t off) const { return static_cast<int64_t>(u64le(off)); }
  uint16_t u16be(uint64_t off) const { return static_cast<uint16_t>(ReadBe(off, 2)); }
  uint32_t u32be(uint64_t off) const { return static_cast<uint32_t>(ReadBe(off, 4)); }
  uint64_t u64be(uint64_t off) const { return ReadBe(off, 8); }

  // Little-endian unsigned value of `width` bytes (1..8), as in NTFS run lists.
  uint64_t UintLe(uint64_t off, unsigned width) const { return ReadLe(off, width); }
  // Sign-extended little-endian value of `width` bytes (1..8).
  int64_t IntLe(uint64_t off, unsigned width) const {
    if (width == 0 || width > 8) {
      ok_ = false;
      return 0;
    }
    const uint64_t v = ReadLe(off, width);
    if (width == 8) return static_cast<int64_t>(v);
    const uint64_t sign = uint64_t{1} << (width * 8 - 1);
    return static_cast<int64_t>((v ^ sign) - sign);
  }

  // True when the bytes at `off` equal `text` exactly (false when out of range).
  bool Matches(uint64_t off, std::string_view text) const {
    return Has(off, text.size()) && std::memcmp(bytes_.data() + off, text.data(), text.size()) == 0;
  }

  // A sub-span, or an empty span (and a failed reader) when out of range.
  std::span<const uint8_t> Slice(uint64_t off, uint64_t length) const {
    if (!Has(off, length)) {
      ok_ = false;
      return {};
    }
    return bytes_.subspan(static_cast<size_t>(off), static_cast<size_t>(length));
  }

  // Copies `length` bytes to `out`; false (and nothing copied) when out of range.
  bool CopyTo(uint64_t off, void* out, uint64_t length) const {
    if (!Has(off, length)) {
      ok_ = false;
      return false;
    }
    std::memcpy(out, bytes_.data() + off, static_cast<size_t>(length));
    return true;
  }

 private:
  uint64_t ReadLe(uint64_t off, unsigned width) const {
    if (width == 0 || width > 8 || !Has(off, width)) {
      ok_ = false;
      return 0;
    }
    uint64_t v = 0;
    for (unsigned i = 0; i < width; ++i) v |= static_cast<uint64_t>(bytes_[off + i]) << (8 * i);
    return v;
  }
  uint64_t ReadBe(uint64_t off, unsigned width) const {
    if (width == 0 || width > 8 || !Has(off, width)) {
      ok_ = false;
      return 0;
    }
    uint64_t v = 0;
    for (unsigned i = 0; i < width; ++i) v = (v << 8) | bytes_[off + i];
    return v;
  }

  std::span<const uint8_t> bytes_;
  mutable bool ok_ = true;
};

// Writes little-endian values into a byte buffer (builders, tests, formats we write).
inline void PutU16le(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32le(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutU64le(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace kestrova
