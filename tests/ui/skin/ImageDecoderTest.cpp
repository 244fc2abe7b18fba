#include <gtest/gtest.h>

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
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

Bytes SkinFile(const std::string& name) {
  ZipArchive archive;
  Bytes out;
  if (archive.Open({kSkinZip, kSkinZipSize}) == ZipStatus::kOk) archive.Extract(name, out);
  return out;
}

// A PNG signature and header chunk announcing `width` x `height` RGBA pixels.
Bytes PngHeader(uint32_t width, uint32_t height) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<uint8_t>(v >> shift));
  }
  png.insert(png.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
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
    EXPECT_EQ(image.rgba.size(), size_t(image.width) * size_t(image.height) * 4);
    ++images;
  }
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
  for (size_t i = 40; i < flipped.size(); i += 7) flipped[i] ^= 0x5A;
  const Case cases[] = {
      {"empty", {}},
      {"not an image", Bytes(64, 'x')},
      {"cut after the header", Bytes(good.begin(), good.begin() + 40)},
      {"cut in half", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2))},
      {"compressed data scrambled", flipped},
      {"header announces 100000 x 100000 pixels", PngHeader(100000, 100000)},
      {"header announces 5000 x 1 pixels", PngHeader(5000, 1)},
      {"header announces zero width", PngHeader(0, 16)},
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
