#include "ui/skin/ImageDecoder.h"

#include <zlib.h>

#include <climits>
#include <cstring>

#include "core/ByteReader.h"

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

namespace {

constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// stb_image checks no chunk checksums, so a damaged PNG could decode into
// wrong pixels; and it copies through a null buffer for an empty first data
// chunk. Every chunk is walked and checked here before stb sees the image.
bool CheckPngChunks(std::span<const uint8_t> bytes, std::string& error) {
  const ByteReader png(bytes);
  uint64_t at = sizeof kPngSignature;
  while (png.Has(at, 12)) {
    const uint32_t length = png.u32be(at);
    const auto typeAndData = png.Slice(at + 4, uint64_t{4} + length);
    if (typeAndData.empty() || !png.Has(at + 8 + length, 4)) break;
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), typeAndData.data(), static_cast<uInt>(typeAndData.size()));
    if (crc != png.u32be(at + 8 + length)) {
      error = "damaged image: a chunk fails its checksum";
      return false;
    }
    if (png.Matches(at + 4, "IDAT") && length == 0) {
      error = "damaged image: empty data chunk";
      return false;
    }
    if (png.Matches(at + 4, "IEND")) return true;
    at += 12 + uint64_t{length};
  }
  error = "damaged image: cut short";
  return false;
}

}  // namespace

bool DecodeImage(std::span<const uint8_t> bytes, DecodedImage& out, std::string& error) {
  out = {};
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) {
    error = "image is empty or too large";
    return false;
  }
  if (ByteReader(bytes).Matches(0, {reinterpret_cast<const char*>(kPngSignature), sizeof kPngSignature}) &&
      !CheckPngChunks(bytes, error)) {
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
