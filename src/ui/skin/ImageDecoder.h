#pragma once
// Decodes the skin's images (PNG, JPEG, BMP) into 8-bit RGBA pixels. A
// damaged or oversized image yields an error, never a crash or an
// allocation beyond the size limit.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kestrova::ui {

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

// Skin images are icons and banners; nothing larger is accepted.
inline constexpr int kMaxSkinImageSide = 4096;

// True and `out` filled on success; false with a reason in `error` otherwise.
bool DecodeImage(std::span<const uint8_t> bytes, DecodedImage& out, std::string& error);

}  // namespace kestrova::ui
