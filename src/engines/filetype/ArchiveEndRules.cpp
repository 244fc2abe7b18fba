#include <string_view>

#include "engines/filetype/BoundaryWalk.h"
#include "engines/filetype/EndRules.h"

namespace kestrova {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kPdfEnd = "%%EOF"sv;
constexpr std::string_view kPdfTrailer = "trailer"sv;
constexpr std::string_view kZipEndOfCentralDirectory = "PK\x05\x06"sv;
constexpr uint64_t kZipEndRecordBytes = 22;
constexpr std::string_view kRarEndOfArchive = "\xC4\x3D\x7B\x00\x40\x07\x00"sv;
constexpr std::string_view k7zLzmaHeaderCoder = "\x00\x07\x0B\x01\x00\x01\x23\x03\x01\x01\x05\x5D"sv;
constexpr uint64_t k7zBytesFromCoderToEnd = 27;

uint64_t Walk(const uint8_t* data, uint32_t length, uint64_t cap, FooterStep footer) {
  WalkRules rules;
  rules.capBytes = cap;
  rules.footer = footer;
  // Small archives and documents end inside their first sector.
  rules.footerSeesFirstSector = true;
  return BoundaryWalk(data, length, rules);
}

// The end-of-line that closes the last line of a PDF belongs to the file.
uint64_t PastLineEnd(const WalkChunk& chunk, uint64_t end) {
  if (chunk.Has(end, 1) && chunk.At(end) == '\r') ++end;
  if (chunk.Has(end, 1) && chunk.At(end) == '\n') ++end;
  return end;
}

// A document's own end lies before the next file's start; one behind it
// counts only when none lies before (the start was a false one).
bool EndsAtPdfEnd(void* /*state*/, const WalkChunk& chunk, uint64_t& size) {
  for (const uint64_t limit : {chunk.walkedEnd, kNotFound}) {
    if (const uint64_t at = chunk.FindLast(kPdfEnd, limit); at != kNotFound) {
      size = PastLineEnd(chunk, at + kPdfEnd.size());
      return true;
    }
    if (const uint64_t at = chunk.FindLast(kPdfTrailer, limit); at != kNotFound) {
      size = at + kPdfTrailer.size();
      return true;
    }
  }
  return false;
}

// The end-of-central-directory record closes a zip without a comment.
bool EndsAtZipEndRecord(void* /*state*/, const WalkChunk& chunk, uint64_t& size) {
  const uint64_t at = chunk.FindLastPreferWalked(kZipEndOfCentralDirectory);
  if (at == kNotFound) return false;
  size = at + kZipEndRecordBytes;
  return true;
}

bool EndsAtRarEnd(void* /*state*/, const WalkChunk& chunk, uint64_t& size) {
  const uint64_t at = chunk.FindFirst(kRarEndOfArchive, true);
  if (at == kNotFound) return false;
  size = at + kRarEndOfArchive.size();
  return true;
}

// A 7z archive ends with its packed header, whose coder description has a
// fixed length when the header is LZMA-packed.
bool EndsAt7zHeader(void* /*state*/, const WalkChunk& chunk, uint64_t& size) {
  const uint64_t at = chunk.FindLastPreferWalked(k7zLzmaHeaderCoder);
  if (at == kNotFound) return false;
  size = at + k7zBytesFromCoderToEnd;
  return true;
}

}  // namespace

uint64_t EndPdf(const uint8_t* data, uint32_t length) { return Walk(data, length, 1 * kGiB, EndsAtPdfEnd); }

uint64_t EndOfficeArchive(const uint8_t* data, uint32_t length) {
  return Walk(data, length, 128 * kMiB - 1, EndsAtZipEndRecord);
}

uint64_t EndZip(const uint8_t* data, uint32_t length) {
  return Walk(data, length, 4 * kGiB, EndsAtZipEndRecord);
}

uint64_t EndRar(const uint8_t* data, uint32_t length) { return Walk(data, length, 4 * kGiB, EndsAtRarEnd); }

uint64_t End7z(const uint8_t* data, uint32_t length) { return Walk(data, length, 4 * kGiB, EndsAt7zHeader); }

}  // namespace kestrova
