#pragma once
// The reader of the skin package: a zip archive held in memory. It reads
// what the build writes (stored and deflated entries, no zip64, no
// encryption). Every offset and size is checked against the archive before
// it is used, so a damaged package yields an error, never a read outside it.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::ui {

enum class ZipStatus {
  kOk,
  kNotAZip,      // no end-of-central-directory record
  kDamaged,      // an offset, size, signature or checksum does not fit
  kUnsupported,  // zip64, encryption, multi-disk or a method other than stored/deflate
  kTooLarge,     // more entries or a bigger entry than a skin may hold
  kNotFound,     // no entry of that name
};

const char* ZipStatusText(ZipStatus status);

class ZipArchive {
 public:
  // Limits that keep a hostile archive from allocating without bound.
  static constexpr size_t kMaxEntries = 4096;
  static constexpr uint64_t kMaxEntrySize = 64ull << 20;

  struct Entry {
    std::string name;
    uint16_t method = 0;
    uint32_t crc32 = 0;
    uint64_t compressedSize = 0;
    uint64_t size = 0;
    uint64_t localHeaderOffset = 0;
  };

  // Reads the central directory of `bytes`, which must outlive the archive.
  ZipStatus Open(std::span<const uint8_t> bytes);

  const std::vector<Entry>& Entries() const { return entries_; }
  const Entry* Find(std::string_view name) const;

  // Inflates one entry into `out` and checks its length and CRC-32.
  ZipStatus Extract(const Entry& entry, std::vector<uint8_t>& out) const;
  ZipStatus Extract(std::string_view name, std::vector<uint8_t>& out) const;

 private:
  ZipStatus ReadCentralDirectory(uint64_t offset, uint64_t size, uint64_t count);
  ZipStatus DataOffset(const Entry& entry, uint64_t& offset) const;

  std::span<const uint8_t> bytes_;
  std::vector<Entry> entries_;
};

}  // namespace kestrova::ui
