/*
 * Lays out, in order, each entry's 30-byte local header, name and data, then the 46-byte central
 * entries, then the 22-byte end record, with no extra fields, comments or data descriptors. Set16
 * and Set32 overwrite a little-endian field in place after construction. Nothing is recomputed, so
 * checksums, sizes and counts stay as first written and only the touched field changes.
 */
#pragma once
// Writes small zip archives for tests, the way the build's packer does, and
// remembers where each header lies so that a test can damage one field.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/ByteReader.h"

namespace kestrova::test {

using Bytes = std::vector<uint8_t>;

inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes RawDeflate(const Bytes& data) {
  z_stream zs{};
  // A negative window size makes zlib write raw deflate without header or trailer, the form zip
  // stores. deflateBound sizes the output so one Z_FINISH call can complete the stream.
  deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&zs, data.size()));
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

struct ZipImage {
  struct Entry {
    std::string name;
    Bytes data;
    bool deflate;
  };
  Bytes bytes;
  std::vector<size_t> local;
  std::vector<size_t> central;
  size_t end = 0;

  explicit ZipImage(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
      const Bytes packed = e.deflate ? RawDeflate(e.data) : e.data;
      // The checksum is taken over the unpacked data; only the sizes differ between stored and
      // deflated entries.
      const uint32_t crc = static_cast<uint32_t>(crc32(0, e.data.data(), static_cast<uInt>(e.data.size())));
      local.push_back(bytes.size());
      // Version 20, no flags, method 8 for deflated or 0 for stored, and a zero time and date.
      Put32(0x04034b50), Put16(20), Put16(0), Put16(e.deflate ? 8 : 0), Put32(0);
      Put32(crc), Put32(static_cast<uint32_t>(packed.size())), Put32(static_cast<uint32_t>(e.data.size()));
      Put16(static_cast<uint16_t>(e.name.size())), Put16(0);
      bytes.insert(bytes.end(), e.name.begin(), e.name.end());
      bytes.insert(bytes.end(), packed.begin(), packed.end());
      // Kept because the central entries are written after all the data yet must repeat the same
      // checksum and sizes.
      centralFields.push_back(
          {crc, static_cast<uint32_t>(packed.size()), static_cast<uint32_t>(e.data.size())});
    }
    const size_t directory = bytes.size();
    for (size_t i = 0; i < entries.size(); ++i) {
      central.push_back(bytes.size());
      Put32(0x02014b50), Put16(20), Put16(20), Put16(0), Put16(entries[i].deflate ? 8 : 0), Put32(0);
      Put32(centralFields[i].crc), Put32(centralFields[i].packed), Put32(centralFields[i].size);
      Put16(static_cast<uint16_t>(entries[i].name.size())), Put16(0), Put16(0), Put16(0), Put16(0), Put32(0);
      Put32(static_cast<uint32_t>(local[i]));
      bytes.insert(bytes.end(), entries[i].name.begin(), entries[i].name.end());
    }
    end = bytes.size();
    const auto count = static_cast<uint16_t>(entries.size());
    // Single disk, the entry count for this disk and for the whole archive, then the directory's
    // size and offset and an empty comment.
    Put32(0x06054b50), Put16(0), Put16(0), Put16(count), Put16(count);
    Put32(static_cast<uint32_t>(end - directory)), Put32(static_cast<uint32_t>(directory)), Put16(0);
  }

  void Set16(size_t at, uint16_t v) { PutU16le(bytes.data() + at, v); }
  void Set32(size_t at, uint32_t v) { PutU32le(bytes.data() + at, v); }

 private:
  struct Fields {
    uint32_t crc, packed, size;
  };
  std::vector<Fields> centralFields;
  void Put16(uint16_t v) { bytes.push_back(uint8_t(v)), bytes.push_back(uint8_t(v >> 8)); }
  void Put32(uint32_t v) { Put16(uint16_t(v)), Put16(uint16_t(v >> 16)); }
};

}  // namespace kestrova::test
