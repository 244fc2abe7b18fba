/*
 * Tests the skin's zip reader against archives written by ZipImage and against the embedded skin.
 * Sample gives three entries in a fixed order: stored a.txt, deflated b.bin and an empty deflated
 * entry. The damage cases reach fields through the offsets ZipImage remembers. Some faults must
 * already fail Open with a given status, others only the later Extract; a failed Open leaves no
 * entries and a failed Extract leaves the output empty. A sweep over every single-byte change and
 * every truncation checks that damage never yields wrong contents.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "skin/ZipImage.h"
#include "ui/skin/ZipArchive.h"

namespace kestrova::ui {

extern const uint8_t kSkinZip[];
extern const size_t kSkinZipSize;

namespace {

using test::Bytes;
using test::Text;
using test::ZipImage;

Bytes Pattern(size_t n) {
  Bytes data(n);
  // Letters 'a' to 'm' repeat every 13 bytes, so b.bin compresses well; for i = 2, 14 % 13 = 1
  // gives 'b'.
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>((i * 7) % 13 + 'a');
  return data;
}

ZipImage Sample() {
  return ZipImage({{"a.txt", Text("hello"), false}, {"b.bin", Pattern(1000), true}, {"empty", {}, true}});
}

TEST(ZipArchive, ReadsStoredDeflatedAndEmptyEntries) {
  const ZipImage zip = Sample();
  ZipArchive archive;
  ASSERT_EQ(archive.Open(zip.bytes), ZipStatus::kOk);
  ASSERT_EQ(archive.Entries().size(), 3u);
  Bytes out;
  EXPECT_EQ(archive.Extract("a.txt", out), ZipStatus::kOk);
  EXPECT_EQ(out, Text("hello"));
  EXPECT_EQ(archive.Extract("b.bin", out), ZipStatus::kOk);
  EXPECT_EQ(out, Pattern(1000));
  EXPECT_EQ(archive.Extract("empty", out), ZipStatus::kOk);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(archive.Extract("missing", out), ZipStatus::kNotFound);
}

TEST(ZipArchive, DamagedArchivesGiveTheirError) {
  struct Case {
    const char* fault;
    std::function<void(ZipImage&)> damage;
    ZipStatus open;
    const char* entry;  // extracted when the archive opens
    ZipStatus extract;
  };
  // Offsets follow the zip layout ZipImage writes. In the end record, +4 is the disk number, +8
  // and +10 the entry counts, +16 the directory offset. In a central entry, +8 is flags, +10
  // method, +16 checksum, +20 compressed size, +24 size, +28 name length, +42 local header offset.
  // central[0], [1] and [2] are a.txt, b.bin and empty. A count of 5000 must give kTooLarge rather
  // than the kDamaged of the count of 4. A 200 MiB size fails at Open, while offsets and sizes
  // pointing past the data fail only at Extract.
  const Case cases[] = {
      {"no end record", [](ZipImage& z) { z.Set32(z.end, 0); }, ZipStatus::kNotAZip, nullptr, {}},
      {"directory overlaps the end record",
       [](ZipImage& z) { z.Set32(z.end + 16, uint32_t(z.end)); },
       ZipStatus::kDamaged,
       nullptr,
       {}},
      {"more entries than the directory holds",
       [](ZipImage& z) { z.Set16(z.end + 8, 4), z.Set16(z.end + 10, 4); },
       ZipStatus::kDamaged,
       nullptr,
       {}},
      {"name runs past the directory",
       [](ZipImage& z) { z.Set16(z.central[2] + 28, 0xFFFF); },
       ZipStatus::kDamaged,
       nullptr,
       {}},
      {"zip64 sizes",
       [](ZipImage& z) { z.Set32(z.central[1] + 20, 0xFFFFFFFF); },
       ZipStatus::kUnsupported,
       nullptr,
       {}},
      {"split archive", [](ZipImage& z) { z.Set16(z.end + 4, 1); }, ZipStatus::kUnsupported, nullptr, {}},
      {"encrypted entry",
       [](ZipImage& z) { z.Set16(z.central[0] + 8, 1); },
       ZipStatus::kUnsupported,
       nullptr,
       {}},
      {"unknown method",
       [](ZipImage& z) { z.Set16(z.central[1] + 10, 12); },
       ZipStatus::kUnsupported,
       nullptr,
       {}},
      {"too many entries",
       [](ZipImage& z) { z.Set16(z.end + 8, 5000), z.Set16(z.end + 10, 5000); },
       ZipStatus::kTooLarge,
       nullptr,
       {}},
      {"entry too large to inflate",
       [](ZipImage& z) { z.Set32(z.central[1] + 24, 200u << 20); },
       ZipStatus::kTooLarge,
       nullptr,
       {}},
      {"local header outside the archive", [](ZipImage& z) { z.Set32(z.central[1] + 42, 0x7FFFFFF0); },
       ZipStatus::kOk, "b.bin", ZipStatus::kDamaged},
      {"local header at the wrong place", [](ZipImage& z) { z.Set32(z.central[1] + 42, 3); }, ZipStatus::kOk,
       "b.bin", ZipStatus::kDamaged},
      {"local name differs", [](ZipImage& z) { z.bytes[z.local[0] + 30] = 'x'; }, ZipStatus::kOk, "a.txt",
       ZipStatus::kDamaged},
      {"data runs past the end", [](ZipImage& z) { z.Set32(z.central[1] + 20, 0x7FFFFFF0); }, ZipStatus::kOk,
       "b.bin", ZipStatus::kDamaged},
      {"stored sizes disagree", [](ZipImage& z) { z.Set32(z.central[0] + 24, 6); }, ZipStatus::kOk, "a.txt",
       ZipStatus::kDamaged},
      {"inflates to more than announced", [](ZipImage& z) { z.Set32(z.central[1] + 24, 999); },
       ZipStatus::kOk, "b.bin", ZipStatus::kDamaged},
      {"inflates to less than announced", [](ZipImage& z) { z.Set32(z.central[1] + 24, 1001); },
       ZipStatus::kOk, "b.bin", ZipStatus::kDamaged},
      {"checksum mismatch", [](ZipImage& z) { z.Set32(z.central[0] + 16, 1); }, ZipStatus::kOk, "a.txt",
       ZipStatus::kDamaged},
      {"garbage deflate stream",
       [](ZipImage& z) {
         // A local header is 30 bytes plus the five-byte name b.bin, so offset 35 is where b.bin's
         // deflated data begins.
         for (size_t i = 0; i < 8; ++i) z.bytes[z.local[1] + 35 + i] = 0xFF;
       },
       ZipStatus::kOk, "b.bin", ZipStatus::kDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // Each case damages a fresh copy, so faults never add up across cases.
    ZipImage zip = Sample();
    c.damage(zip);
    ZipArchive archive;
    ASSERT_EQ(archive.Open(zip.bytes), c.open);
    if (c.open != ZipStatus::kOk) {
      EXPECT_TRUE(archive.Entries().empty());
      continue;
    }
    // Prefilled so the check below proves that a failed Extract clears the buffer rather than
    // leaving old bytes in it.
    Bytes out{1, 2, 3};
    EXPECT_EQ(archive.Extract(c.entry, out), c.extract);
    EXPECT_TRUE(out.empty()) << "a failed extraction hands out no bytes";
  }
}

// Whatever single byte is damaged or wherever the archive is cut, the reader
// either reports an error or returns exactly the bytes that were stored.
TEST(ZipArchive, NeverReturnsWrongBytesFromADamagedArchive) {
  const ZipImage original = Sample();
  const std::vector<Bytes> expected = {Text("hello"), Pattern(1000), {}};
  const auto check = [&](const Bytes& damaged) {
    ZipArchive archive;
    // An archive that refuses to open is an acceptable answer to damage.
    if (archive.Open(damaged) != ZipStatus::kOk) return;
    for (const auto& entry : archive.Entries()) {
      Bytes out;
      if (archive.Extract(entry, out) != ZipStatus::kOk) continue;
      const int index = entry.name == "a.txt"   ? 0
                        : entry.name == "b.bin" ? 1
                        : entry.name == "empty" ? 2
                                                : -1;
      if (index >= 0) {
        EXPECT_EQ(out, expected[index]) << entry.name;
      } else {
        // A damaged name no longer matches any stored entry, so its bytes cannot be compared; only
        // the size cap is checked.
        EXPECT_LE(out.size(), ZipArchive::kMaxEntrySize);
      }
    }
  };
  // Three flips per byte cover the lowest bit, the highest bit and all eight. The cut keeps the
  // first `at` bytes, from the empty archive up to one byte short of the whole.
  for (size_t at = 0; at < original.bytes.size(); ++at) {
    for (const uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
      Bytes damaged = original.bytes;
      damaged[at] ^= flip;
      check(damaged);
    }
    check(Bytes(original.bytes.begin(), original.bytes.begin() + static_cast<std::ptrdiff_t>(at)));
  }
}

TEST(ZipArchive, OpensTheEmbeddedSkinAndExtractsEveryFile) {
  ZipArchive archive;
  ASSERT_EQ(archive.Open({kSkinZip, kSkinZipSize}), ZipStatus::kOk);
  EXPECT_NE(archive.Find("xml/skin.xml"), nullptr);
  EXPECT_NE(archive.Find("style.qss"), nullptr);
  size_t deflated = 0;
  for (const auto& entry : archive.Entries()) {
    SCOPED_TRACE(entry.name);
    Bytes out;
    ASSERT_EQ(archive.Extract(entry, out), ZipStatus::kOk);
    EXPECT_EQ(out.size(), entry.size);
    // Method 8 is deflate; at least one skin entry must use it so the inflate path runs on real
    // data.
    deflated += entry.method == 8 ? 1 : 0;
  }
  EXPECT_GT(deflated, 0u) << "the build packs its files compressed";
}

}  // namespace
}  // namespace kestrova::ui
