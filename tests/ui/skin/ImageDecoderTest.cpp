/*
 * Checks that the skin's PNG decoder reads every image packed in the embedded skin archive and
 * rejects damaged or inconsistent input. Damaged inputs come from cutting or scrambling a real
 * skin image, or from small PNGs built with PutChunk and Png that differ only in the announced
 * size or the image data chunk. On failure the decoder must return false, fill the error text and
 * leave the pixel buffer empty.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "ui/skin/ImageDecoder.h"
#include "ui/skin/ZipArchive.h"

namespace kestrova::ui {

extern const uint8_t kSkinZip[];
extern const size_t kSkinZipSize;

namespace {

using Bytes = std::vector<uint8_t>;

bool EndsWith(const std::string& s, const std::string& tail) {
  // Only the last tail.size() characters are compared; checking the sizes first keeps s.size() -
  // tail.size() from wrapping around when s is the shorter string.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

Bytes SkinFile(const std::string& name) {
  ZipArchive archive;
  Bytes out;
  // An empty buffer comes back when the archive fails to open or the entry cannot be extracted,
  // and the caller's ASSERT_FALSE(good.empty()) turns that into a failure.
  if (archive.Open({kSkinZip, kSkinZipSize}) == ZipStatus::kOk) archive.Extract(name, out);
  return out;
}

void PutU32be(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// One PNG chunk with a correct checksum.
void PutChunk(Bytes& png, const char* type, const Bytes& data) {
  PutU32be(png, static_cast<uint32_t>(data.size()));
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  // The checksum covers the four type bytes and the data but not the length written before them,
  // which is why start is taken only after the length.
  PutU32be(png, static_cast<uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

// A well-formed PNG announcing `width` x `height` RGBA pixels, with `data`
// as its only image data chunk.
Bytes Png(uint32_t width, uint32_t height, const Bytes& data = {0x78, 0x9C, 0x03, 0x00}) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutU32be(header, width);
  PutU32be(header, height);
  // Bit depth 8 and color type 6 give four bytes per pixel; the three zeros select the standard
  // compression and filter methods and no interlacing.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", data);
  PutChunk(png, "IEND", {});
  return png;
}

TEST(ImageDecoder, DecodesEveryImageOfTheSkin) {
  ZipArchive archive;
  ASSERT_EQ(archive.Open({kSkinZip, kSkinZipSize}), ZipStatus::kOk);
  size_t images = 0;
  for (const auto& entry : archive.Entries()) {
    if (!EndsWith(entry.name, ".png")) continue;
    SCOPED_TRACE(entry.name);
    Bytes bytes;
    ASSERT_EQ(archive.Extract(entry, bytes), ZipStatus::kOk);
    DecodedImage image;
    std::string error;
    ASSERT_TRUE(DecodeImage(bytes, image, error)) << error;
    EXPECT_GT(image.width, 0);
    // Both factors are widened to size_t before multiplying, so a large width times height cannot
    // overflow.
    EXPECT_EQ(image.rgba.size(), size_t(image.width) * size_t(image.height) * 4);
    ++images;
  }
  // The skin must hold at least 30 images, so an archive that opens but yields few PNGs also
  // fails.
  EXPECT_GE(images, 30u);
}

TEST(ImageDecoder, DamagedImagesGiveAnError) {
  const Bytes good = SkinFile("MessageBox/error.png");
  ASSERT_FALSE(good.empty());
  struct Case {
    const char* fault;
    Bytes bytes;
  };
  Bytes flipped = good;
  // The signature (8 bytes) and the IHDR chunk (4 + 4 + 13 + 4 = 25 bytes) end at offset 33, so
  // starting at 40 leaves the header readable and scrambles every seventh byte after it.
  for (size_t i = 40; i < flipped.size(); i += 7) flipped[i] ^= 0x5A;
  // Every chunk that Png builds has a correct checksum, so those cases must be caught by the
  // decoder's checks on size and data, not by a checksum.
  const Case cases[] = {
      {"empty", {}},
      {"not an image", Bytes(64, 'x')},
      {"cut after the header", Bytes(good.begin(), good.begin() + 40)},
      {"cut in half", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2))},
      {"compressed data scrambled", flipped},
      {"header announces 100000 x 100000 pixels", Png(100000, 100000)},
      {"header announces 5000 x 1 pixels", Png(5000, 1)},
      {"header announces zero width", Png(0, 16)},
      {"empty image data chunk", Png(1, 1, {})},
      {"pixel data missing", Png(2, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    DecodedImage image;
    std::string error;
    EXPECT_FALSE(DecodeImage(c.bytes, image, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(image.rgba.empty());
  }
}

}  // namespace
}  // namespace kestrova::ui
