/*
 * Checks the fixed byte layout of FoundItemRecord and its round trip, how a FolderKey packs its
 * two halves, and that ByteReader refuses reads past its end and sign-extends IntLe.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "core/ByteReader.h"
#include "core/FoundItemRecord.h"

namespace kestrova {
namespace {

// Every field lands at its documented offset in little-endian order, so a
// scan log written by one engine is read the same by every other.
TEST(FoundItemRecord, FieldsSitAtTheirOffsets) {
  // Each field gets a distinct byte pattern, so a field at the wrong offset, with the wrong width
  // or in the wrong byte order fails a check.
  FoundItemRecord r = EmptyRecord();
  r.driveLetter = 0x0102;
  r.engineKind = 0x03040506;
  r.isFolder = 0x0708090A;
  r.isDeleted = 0x0B0C0D0E;
  r.isIntact = 0x11121314;
  r.recordIndex = 0x15161718;
  r.firstUnit = 0x191A1B1C;
  r.clusterBytes = 0x1D1E1F20;
  r.creationTime = 0x2122232425262728ULL;
  r.accessTime = 0x292A2B2C2D2E2F30ULL;
  r.writeTime = 0x3132333435363738ULL;
  r.fileSize = 0x393A3B3C3D3E3F40ULL;
  r.dataStartSector = 0x4142434445464748ULL;
  r.entrySector = 0x494A4B4C4D4E4F50ULL;
  r.partitionStartSector = 0x5152535455565758ULL;
  std::strcpy(r.name, "IMG_0001.JPG");

  std::array<uint8_t, kFoundItemRecordSize> bytes{};
  RecordToBytes(r, bytes.data());
  const ByteReader b(bytes.data(), bytes.size());
  EXPECT_EQ(b.u16le(0), 0x0102);
  EXPECT_EQ(b.u32le(2), 0x03040506u);
  EXPECT_EQ(b.u32le(6), 0x0708090Au);
  EXPECT_EQ(b.u32le(10), 0x0B0C0D0Eu);
  EXPECT_EQ(b.u32le(14), 0x11121314u);
  EXPECT_EQ(b.u32le(18), 0x15161718u);
  EXPECT_EQ(b.u32le(22), 0x191A1B1Cu);
  EXPECT_EQ(b.u32le(26), 0x1D1E1F20u);
  EXPECT_EQ(b.u64le(30), 0x2122232425262728ULL);
  EXPECT_EQ(b.u64le(38), 0x292A2B2C2D2E2F30ULL);
  EXPECT_EQ(b.u64le(46), 0x3132333435363738ULL);
  EXPECT_EQ(b.u64le(54), 0x393A3B3C3D3E3F40ULL);
  EXPECT_EQ(b.u64le(62), 0x4142434445464748ULL);
  EXPECT_EQ(b.u64le(70), 0x494A4B4C4D4E4F50ULL);
  EXPECT_EQ(b.u64le(78), 0x5152535455565758ULL);
  EXPECT_TRUE(b.Matches(86, "IMG_0001.JPG"));
  // The name is stored zero-terminated right after its 12 characters.
  EXPECT_EQ(b.u8(86 + 12), 0);

  const FoundItemRecord back = RecordFromBytes(bytes.data());
  // Reading the bytes back must give a record identical byte for byte.
  EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
  EXPECT_EQ(back.Name(), "IMG_0001.JPG");
}

TEST(FolderKey, HalvesRoundTrip) {
  const FolderKey k = MakeFolderKey(5, 2);
  // 8589934597 = 2 * 2^32 + 5: the second argument fills the high 32 bits and the first fills the
  // low 32.
  EXPECT_EQ(k, 8589934597ULL);
  EXPECT_EQ(FolderKeyLow(k), 5u);
  EXPECT_EQ(FolderKeyHigh(k), 2u);
}

TEST(ByteReader, OutOfRangeReadsFailWithoutTouchingMemory) {
  const std::array<uint8_t, 4> data{1, 2, 3, 4};
  ByteReader r(data.data(), data.size());
  EXPECT_EQ(r.u32le(0), 0x04030201u);
  EXPECT_TRUE(r.ok());
  // u16le at offset 3 needs bytes 3 and 4 of a 4-byte buffer, so it returns 0 and sets the error
  // flag. The flag stays set until ResetError.
  EXPECT_EQ(r.u16le(3), 0);
  EXPECT_FALSE(r.ok());
  r.ResetError();
  EXPECT_EQ(r.u64le(UINT64_MAX - 2), 0u);  // offset + width overflows
  EXPECT_FALSE(r.ok());
  EXPECT_FALSE(r.Has(5, 0));
  EXPECT_TRUE(r.Has(4, 0));
  // IntLe sign-extends: 0x0403 stays positive, while 0xFFFF reads as -1.
  EXPECT_EQ(r.IntLe(2, 2), static_cast<int64_t>(0x0403));
  const std::array<uint8_t, 2> neg{0xFF, 0xFF};
  EXPECT_EQ(ByteReader(neg.data(), 2).IntLe(0, 2), -1);
}

}  // namespace
}  // namespace kestrova
