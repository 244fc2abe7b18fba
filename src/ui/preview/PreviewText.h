#pragma once
// Bytes shown as text: UTF-8 where the bytes are UTF-8, each other byte read
// as Latin-1, control characters other than tab and line breaks shown as dots.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrova::ui {

// How much of a file the preview shows when it cannot show it otherwise.
inline constexpr size_t kPreviewFallbackBytes = 8192;

QString DecodePreviewText(const uint8_t* data, size_t size);
// The first `limit` bytes of a file as text; empty when it cannot be read.
QString ReadFileHeadAsText(const std::string& path, size_t limit = kPreviewFallbackBytes);

}  // namespace kestrova::ui
