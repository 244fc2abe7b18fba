#pragma once
// Small builders for NTFS structures: FILE records with their attributes and
// update-sequence protection, run lists, and whole in-memory volumes, so a
// test states only the fields it is about.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ByteReader.h"
#include "sources/BlockDevice.h"
#include "sources/SectorSource.h"

namespace kestrova::test {

using Bytes = std::vector<uint8_t>;

// One run for EncodeRuns: `lcnDelta` empty for a sparse run.
struct DataRun {
  uint64_t length;
  std::optional<int64_t> lcnDelta;
};

inline unsigned SignedWidth(int64_t v) {
  for (unsigned w = 1; w < 8; ++w) {
    const int64_t lo = -(int64_t{1} << (8 * w - 1));
    const int64_t hi = (int64_t{1} << (8 * w - 1)) - 1;
    if (v >= lo && v <= hi) return w;
  }
  return 8;
}

inline unsigned UnsignedWidth(uint64_t v) {
  unsigned w = 1;
  while (w < 8 && (v >> (8 * w)) != 0) ++w;
  return w;
}

// A run list in the volume's encoding, ended by a zero header.
inline Bytes EncodeRuns(const std::vector<DataRun>& runs) {
  Bytes out;
  for (const DataRun& r : runs) {
    const unsigned lw = UnsignedWidth(r.length);
    const unsigned ow = r.lcnDelta ? SignedWidth(*r.lcnDelta) : 0;
    out.push_back(static_cast<uint8_t>((ow << 4) | lw));
    for (unsigned i = 0; i < lw; ++i) out.push_back(static_cast<uint8_t>(r.length >> (8 * i)));
    for (unsigned i = 0; i < ow; ++i)
      out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(*r.lcnDelta) >> (8 * i)));
  }
  out.push_back(0);
  return out;
}

inline std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// One attribute list entry for NtfsRecordBuilder::AttributeList.
struct AttributeListEntry {
  uint32_t type;
  uint64_t firstVcn;
  uint64_t record;
  uint8_t nameLength = 0;
};

class NtfsRecordBuilder {
 public:
  explicit NtfsRecordBuilder(uint32_t number = 64, uint32_t recordSize = 1024)
      : number_(number), recordSize_(recordSize) {}

  NtfsRecordBuilder& Flags(uint16_t flags) {
    flags_ = flags;
    return *this;
  }
  // Makes this an extension record of `base`.
  NtfsRecordBuilder& BaseRecord(uint64_t base) {
    base_ = base;
    return *this;
  }
  // `attributeName` moves the value behind it (the value offset is then past 0x18).
  NtfsRecordBuilder& FileName(uint32_t parent, const std::u16string& name, uint8_t nameSpace = 1,
                              uint64_t dataSize = 0, uint64_t time = 0x01D0000000000000,
                              const std::u16string& attributeName = {}) {
    Bytes v(0x42 + name.size() * 2, 0);
    PutU64le(v.data(), parent | (uint64_t{1} << 48));  // a sequence number in the high bits
    for (int t = 0; t < 4; ++t) PutU64le(v.data() + 8 + 8 * t, time + t);
    PutU64le(v.data() + 0x28, dataSize);
    PutU64le(v.data() + 0x30, dataSize);
    v[0x40] = static_cast<uint8_t>(name.size());
    v[0x41] = nameSpace;
    for (size_t i = 0; i < name.size(); ++i)
      PutU16le(v.data() + 0x42 + 2 * i, static_cast<uint16_t>(name[i]));
    return Resident(0x30, v, attributeName);
  }
  NtfsRecordBuilder& ResidentData(const Bytes& value, const std::u16string& streamName = {}) {
    return Resident(0x80, value, streamName);
  }
  NtfsRecordBuilder& NonResidentData(const Bytes& runs, uint64_t dataSize, uint64_t lowestVcn = 0,
                                     uint32_t type = 0x80, uint64_t allocated = 0) {
    return NonResident(type, runs, dataSize, lowestVcn, allocated);
  }
  NtfsRecordBuilder& AttributeList(const std::vector<AttributeListEntry>& entries) {
    return Resident(0x20, ListBytes(entries));
  }
  static Bytes ListBytes(const std::vector<AttributeListEntry>& entries) {
    Bytes v;
    for (const AttributeListEntry& e : entries) {
      Bytes entry(0x20, 0);
      PutU32le(entry.data(), e.type);
      PutU16le(entry.data() + 4, 0x20);
      entry[6] = e.nameLength;
      entry[7] = 0x1A;
      PutU64le(entry.data() + 8, e.firstVcn);
      PutU64le(entry.data() + 0x10, e.record);
      v.insert(v.end(), entry.begin(), entry.end());
    }
    return v;
  }
  // Any attribute, given whole from its type on (the builder sets nothing).
  NtfsRecordBuilder& Raw(const Bytes& attribute) {
    attributes_.push_back(attribute);
    return *this;
  }
  NtfsRecordBuilder& Resident(uint32_t type, const Bytes& value, const std::u16string& name = {}) {
    const size_t nameBytes = name.size() * 2;
    const size_t valueOffset = Align8(0x18 + nameBytes);
    Bytes a(Align8(valueOffset + value.size()), 0);
    PutU32le(a.data(), type);
    PutU32le(a.data() + 4, static_cast<uint32_t>(a.size()));
    a[9] = static_cast<uint8_t>(name.size());
    PutU16le(a.data() + 0x0A, 0x18);
    for (size_t i = 0; i < name.size(); ++i)
      PutU16le(a.data() + 0x18 + 2 * i, static_cast<uint16_t>(name[i]));
    PutU32le(a.data() + 0x10, static_cast<uint32_t>(value.size()));
    PutU16le(a.data() + 0x14, static_cast<uint16_t>(valueOffset));
    std::copy(value.begin(), value.end(), a.begin() + static_cast<long>(valueOffset));
    return Raw(a);
  }
  NtfsRecordBuilder& NonResident(uint32_t type, const Bytes& runs, uint64_t dataSize, uint64_t lowestVcn = 0,
                                 uint64_t allocated = 0) {
    Bytes a(Align8(0x40 + runs.size()), 0);
    PutU32le(a.data(), type);
    PutU32le(a.data() + 4, static_cast<uint32_t>(a.size()));
    a[8] = 1;
    PutU16le(a.data() + 0x0A, 0x40);
    PutU64le(a.data() + 0x10, lowestVcn);
    PutU16le(a.data() + 0x20, 0x40);
    PutU64le(a.data() + 0x28, allocated != 0 ? allocated : dataSize);
    PutU64le(a.data() + 0x30, dataSize);
    PutU64le(a.data() + 0x38, dataSize);
    std::copy(runs.begin(), runs.end(), a.begin() + 0x40);
    return Raw(a);
  }

  // The record with its end marker, bytes in use and update-sequence
  // protection (the sector tails hold the sequence number, the array holds
  // what they were).
  Bytes Build() const {
    Bytes r(recordSize_, 0);
    const uint32_t blocks = recordSize_ / 512;
    PutU32le(r.data(), 0x454C4946);
    PutU16le(r.data() + 4, 0x30);
    PutU16le(r.data() + 6, static_cast<uint16_t>(blocks + 1));
    PutU16le(r.data() + 0x10, 1);
    PutU16le(r.data() + 0x12, 1);
    const size_t first = Align8(0x32 + 2 * blocks);
    PutU16le(r.data() + 0x14, static_cast<uint16_t>(first));
    PutU16le(r.data() + 0x16, flags_);
    PutU32le(r.data() + 0x1C, recordSize_);
    PutU64le(r.data() + 0x20, base_);
    PutU32le(r.data() + 0x2C, number_);
    size_t off = first;
    for (const Bytes& a : attributes_) {
      std::copy(a.begin(), a.end(), r.begin() + static_cast<long>(off));
      off += a.size();
    }
    PutU32le(r.data() + off, 0xFFFFFFFF);
    PutU32le(r.data() + 0x18, static_cast<uint32_t>(off + 8));
    Protect(r, blocks);
    return r;
  }

 private:
  static size_t Align8(size_t n) { return (n + 7) & ~size_t{7}; }
  static void Protect(Bytes& r, uint32_t blocks) {
    const uint16_t usn = 0x0A0B;
    PutU16le(r.data() + 0x30, usn);
    for (uint32_t i = 0; i < blocks; ++i) {
      uint8_t* tail = r.data() + 512 * (i + 1) - 2;
      std::memcpy(r.data() + 0x32 + 2 * i, tail, 2);
      PutU16le(tail, usn);
    }
  }

  uint32_t number_;
  uint32_t recordSize_;
  uint16_t flags_ = 0x0001;
  uint64_t base_ = 0;
  std::vector<Bytes> attributes_;
};

// A whole small volume in memory: 512-byte sectors, 2 sectors per cluster
// (one record per cluster), the $MFT at cluster 16, $Bitmap at cluster 150,
// data from cluster 200. The volume may start after `partitionStart`
// sectors of the medium.
class NtfsVolumeBuilder {
 public:
  static constexpr uint32_t kClusterBytes = 1024;
  static constexpr uint64_t kMftCluster = 16;
  static constexpr uint32_t kBitmapCluster = 150;

  explicit NtfsVolumeBuilder(uint64_t totalSectors = 4096, uint32_t mftRecords = 64,
                             uint64_t partitionStart = 0)
      : image_(totalSectors * 512, 0), mftRecords_(mftRecords), partitionStart_(partitionStart) {
    uint8_t* b = image_.data();
    // Byte by byte: GCC cannot see that the image is never empty and warns on memcpy.
    for (int i = 0; i < 8; ++i) b[3 + i] = static_cast<uint8_t>("NTFS    "[i]);
    PutU16le(b + 11, 512);
    b[13] = 2;
    PutU64le(b + 40, totalSectors - 1);
    PutU64le(b + 0x30, kMftCluster);
    b[510] = 0x55;
    b[511] = 0xAA;
    mftRuns_ = {{mftRecords, int64_t{kMftCluster}}};
  }

  // Splits the $MFT into the given runs (record clusters, LCN deltas).
  NtfsVolumeBuilder& MftRuns(const std::vector<DataRun>& runs) {
    mftRuns_ = runs;
    return *this;
  }
  NtfsVolumeBuilder& Record(uint32_t number, const NtfsRecordBuilder& record) {
    records_[number] = record.Build();
    return *this;
  }
  NtfsVolumeBuilder& RecordBytes(uint32_t number, const Bytes& bytes) {
    records_[number] = bytes;
    return *this;
  }
  NtfsVolumeBuilder& Clusters(uint64_t firstCluster, const Bytes& data) {
    std::copy(data.begin(), data.end(), image_.begin() + static_cast<long>(firstCluster * kClusterBytes));
    return *this;
  }
  // Marks clusters [first, first + count) allocated in $Bitmap.
  NtfsVolumeBuilder& Allocate(uint64_t first, uint64_t count) {
    for (uint64_t c = first; c < first + count; ++c) allocated_.push_back(c);
    return *this;
  }

  // The sector (from the volume's start) where record `number` lies
  // through the $MFT runs.
  uint64_t RecordSector(uint32_t number) const {
    uint64_t vcn = 0, lcn = 0;
    for (const DataRun& r : mftRuns_) {
      lcn += static_cast<uint64_t>(r.lcnDelta.value_or(0));
      if (number >= vcn && number < vcn + r.length) return (lcn + (number - vcn)) * 2;
      vcn += r.length;
    }
    return 0;
  }
  uint64_t partitionStart() const { return partitionStart_; }
  uint64_t volumeSectors() const { return image_.size() / 512; }

  Bytes Image() {
    Bytes img = image_;
    const uint64_t clusters = img.size() / kClusterBytes;
    Bytes bitmap((clusters + 7) / 8, 0);
    for (uint64_t c : allocated_) bitmap[c >> 3] |= static_cast<uint8_t>(1u << (c & 7));
    std::copy(bitmap.begin(), bitmap.end(), img.begin() + kBitmapCluster * kClusterBytes);
    std::map<uint32_t, Bytes> all = records_;
    all.try_emplace(0, NtfsRecordBuilder(0)
                           .FileName(5, U16("$MFT"), 3)
                           .NonResidentData(EncodeRuns(mftRuns_), uint64_t{mftRecords_} * 1024)
                           .Build());
    all.try_emplace(5, NtfsRecordBuilder(5).Flags(3).FileName(5, U16(".")).Build());
    all.try_emplace(6, NtfsRecordBuilder(6)
                           .FileName(5, U16("$Bitmap"), 3)
                           .NonResidentData(EncodeRuns({{(bitmap.size() + kClusterBytes - 1) / kClusterBytes,
                                                         int64_t{kBitmapCluster}}}),
                                            bitmap.size())
                           .Build());
    for (const auto& [number, bytes] : all) {
      const uint64_t sector = RecordSector(number);
      std::copy(bytes.begin(), bytes.end(), img.begin() + static_cast<long>(sector * 512));
    }
    img.insert(img.begin(), partitionStart_ * 512, 0);
    return img;
  }

  SectorSource Source() {
    Bytes img = Image();
    const int64_t sectors = static_cast<int64_t>(img.size() / 512);
    SectorSource source;
    source.OpenDevice(std::make_unique<MemoryBlockDevice>(std::move(img)), sectors);
    return source;
  }

 private:
  Bytes image_;
  uint32_t mftRecords_;
  std::vector<DataRun> mftRuns_;
  std::map<uint32_t, Bytes> records_;
  std::vector<uint64_t> allocated_;
  uint64_t partitionStart_;
};

}  // namespace kestrova::test
