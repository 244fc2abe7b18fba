#include <algorithm>
#include <string_view>

#include "engines/filetype/BoundaryWalk.h"
#include "engines/filetype/EndRules.h"

namespace kestrova {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kJpegEnd = "\xFF\xD9"sv;
constexpr std::string_view kGifTrailer = "\x00\x3B"sv;
constexpr std::string_view kPngEnd = "IEND\xAE\x42\x60\x82"sv;

// The end of the first footer that only zeros follow in its sector, or
// kNotFound. A footer followed by other bytes is a coincidence inside the
// data (or an embedded thumbnail's end), not the end of the file.
uint64_t CleanFooterEnd(const WalkChunk& chunk, std::string_view footer) {
  const uint64_t at = chunk.FindFirst(footer, true);
  return at == kNotFound ? kNotFound : at + footer.size();
}

struct FooterState {
  std::string_view footer;
  uint64_t candidate = kNotFound;
};

bool EndsAtCleanFooter(void* state, const WalkChunk& chunk, uint64_t& size) {
  const auto* s = static_cast<FooterState*>(state);
  const uint64_t end = CleanFooterEnd(chunk, s->footer);
  if (end == kNotFound) return false;
  size = end;
  return true;
}

// GIF and PNG: the first clean trailer ends the file, even one that lies
// behind a sector the boundary test took for another file's start.
uint64_t EndAtTrailer(const uint8_t* data, uint32_t length, std::string_view trailer) {
  if (const uint64_t end = CleanFooterEnd(IdentifiedSectorChunk(data, length), trailer); end != kNotFound)
    return end;
  FooterState state{trailer};
  WalkRules rules;
  rules.capBytes = 128 * kMiB;
  rules.footer = EndsAtCleanFooter;
  rules.footerState = &state;
  return BoundaryWalk(data, length, rules);
}

// The walk goes on to the next boundary and a later clean end marker
// replaces an earlier one: a file that holds several pictures (a camera's
// preview images) ends with the last of them.
bool NoteJpegCandidate(void* state, const WalkChunk& chunk, uint64_t& /*size*/) {
  auto* s = static_cast<FooterState*>(state);
  if (const uint64_t end = CleanFooterEnd(chunk, kJpegEnd); end != kNotFound) s->candidate = end;
  return false;
}

}  // namespace

uint64_t EndJpeg(const uint8_t* data, uint32_t length) {
  if (const uint64_t end = CleanFooterEnd(IdentifiedSectorChunk(data, length), kJpegEnd); end != kNotFound)
    return end;
  FooterState state{kJpegEnd};
  WalkRules rules;
  rules.capBytes = 128 * kMiB;
  rules.footer = NoteJpegCandidate;
  rules.footerState = &state;
  return std::min(BoundaryWalk(data, length, rules), state.candidate);
}

uint64_t EndGif(const uint8_t* data, uint32_t length) { return EndAtTrailer(data, length, kGifTrailer); }

uint64_t EndPng(const uint8_t* data, uint32_t length) { return EndAtTrailer(data, length, kPngEnd); }

}  // namespace kestrova
