#pragma once
// The FILE record header fields the engines read, and the undoing of the
// update-sequence protection that the volume applies to every record.
#include <cstdint>
#include <span>

#include "core/ByteReader.h"
#include "engines/ntfs/NtfsViews.h"
#include "engines/ntfs/NtfsVolumeGeometry.h"

namespace kestrova {

inline constexpr uint32_t kFileRecordMagic = 0x454C4946;  // "FILE"

inline constexpr uint32_t kAttrAttributeList = 0x20;
inline constexpr uint32_t kAttrFileName = 0x30;
inline constexpr uint32_t kAttrData = 0x80;
inline constexpr uint32_t kAttrIndexAllocation = 0xA0;
inline constexpr uint32_t kAttrEnd = 0xFFFFFFFF;
inline constexpr uint32_t kAttrFill = 0xFDFDFDFD;

inline constexpr uint16_t kRecordInUse = 0x0001;
inline constexpr uint16_t kRecordDirectory = 0x0002;

inline constexpr uint32_t kMftRecord = 0;
inline constexpr uint32_t kRootRecord = 5;
inline constexpr uint32_t kBitmapRecord = 6;
// Records 0 to 11 hold the volume's own files and are never listed.
inline constexpr uint32_t kLastSystemRecord = 11;

// Result codes of the record readers besides 0, kErrorInvalidParameter and read errors.
inline constexpr Result kNotFileRecord = -1;
inline constexpr Result kAttributeNotFound = -100;
inline constexpr Result kDataNotResident = -101;

inline bool IsFileRecord(std::span<const uint8_t> record) {
  return NtfsRecordHeaderView(record).Magic() == kFileRecordMagic;
}
inline uint16_t RecordFlags(std::span<const uint8_t> record) { return NtfsRecordHeaderView(record).Flags(); }
// The base record of an extension record (0 for a base record): the record
// number part of its base reference.
inline uint64_t RecordBaseNumber(std::span<const uint8_t> record) {
  return NtfsRecordHeaderView(record).BaseReference() & 0x0000FFFFFFFFFFFFull;
}

// Puts the saved sector-tail values from the update sequence array
// back into the last two bytes of each block. The sequence number is not
// compared: a torn record is decoded as read, since damaged records are what
// a recovery reads on purpose. Entries that would fall outside the buffer
// are left out.
void ApplyFixups(std::span<uint8_t> record, const FixupLayout& layout);

}  // namespace kestrova
