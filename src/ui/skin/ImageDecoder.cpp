#include "ui/skin/ImageDecoder.h"

#include <climits>
#include <cstring>

// The one place stb_image's implementation is compiled. Only the formats a
// skin uses are built in, and its own dimension limit backs ours.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_MAX_DIMENSIONS 4096
#include <stb/stb_image.h>

namespace kestrova::ui {

bool DecodeImage(std::span<const uint8_t> bytes, DecodedImage& out, std::string& error) {
  out = {};
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) {
    error = "image is empty or too large";
    return false;
  }
  const int length = static_cast<int>(bytes.size());
  int width = 0;
  int height = 0;
  int channels = 0;
  // Sizes are checked from the header before any pixel memory is taken.
  if (stbi_info_from_memory(bytes.data(), length, &width, &height, &channels) == 0) {
    error = std::string("unreadable image: ") + stbi_failure_reason();
    return false;
  }
  if (width <= 0 || height <= 0 || width > kMaxSkinImageSide || height > kMaxSkinImageSide) {
    error = "image dimensions out of range";
    return false;
  }
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4);
  if (pixels == nullptr) {
    error = std::string("damaged image: ") + stbi_failure_reason();
    return false;
  }
  out.width = width;
  out.height = height;
  out.rgba.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  stbi_image_free(pixels);
  return true;
}

}  // namespace kestrova::ui
