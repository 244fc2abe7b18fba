#include <algorithm>
#include <string_view>

#include "core/ByteReader.h"
#include "engines/filetype/BoundaryWalk.h"
#include "engines/filetype/EndRules.h"

namespace kestrova {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kProgramStreamEnd = "\x00\x00\x01\xB9"sv;
constexpr std::string_view kSequenceEnd = "\x00\x00\x01\xB7"sv;
constexpr std::string_view kRealMediaIndexEnd =
    "INDX\x00\x00\x00\x14\x00\x00\x00\x00\x00\x00\x00\x02\x00\x00\x00\x00"sv;
constexpr std::string_view kIsoMediaMark = "freeIsoMedia File Produced"sv;
constexpr std::string_view kId3v1Tag = "TAG"sv;
constexpr uint64_t kId3v1Bytes = 128;
constexpr std::string_view kMidiTrack = "MTrk"sv;
constexpr uint64_t kMidiTrackHeader = 8;
constexpr uint64_t kMidiHeaderBytes = 14;
constexpr std::string_view kApeTag = "APETAGEX\xD0\x07"sv;
constexpr uint64_t kApeTagFooterBytes = 32;

// Rules whose footer closes the file also look for it in the identified
// sector: a file smaller than a sector ends there. (The MP4 writer's mark
// sits near a file's start and "TAG" can occur in an ID3v2 header, so those
// two look only behind it.)
enum class FirstSector { kSearched, kSkipped };

uint64_t Walk(const uint8_t* data, uint32_t length, uint64_t cap, FooterStep footer, void* state,
              FirstSector first, FileTypeCode ignored = kTypeNone) {
  WalkRules rules;
  rules.capBytes = cap;
  rules.ignoredCode = ignored;
  rules.footer = footer;
  rules.footerState = state;
  rules.footerSeesFirstSector = first == FirstSector::kSearched;
  return BoundaryWalk(data, length, rules);
}

// ---- MPEG program and elementary streams
bool EndsAtMpegEndCode(void* state, const WalkChunk& chunk, uint64_t& size) {
  const auto code = *static_cast<std::string_view*>(state);
  const uint64_t at = chunk.FindFirst(code, true);
  if (at == kNotFound) return false;
  size = at + code.size();
  return true;
}

// ---- RealMedia: its index chunk closes the file
bool EndsAtRealMediaIndex(void* /*state*/, const WalkChunk& chunk, uint64_t& size) {
  const uint64_t at = chunk.FindFirst(kRealMediaIndexEnd);
  if (at == kNotFound) return false;
  size = at + kRealMediaIndexEnd.size();
  return true;
}

// ---- MP4: a writer's free box, then what is left of its text
bool EndsAtIsoMediaMark(void* /*state*/, const WalkChunk& chunk, uint64_t& size) {
  const uint64_t at = chunk.FindFirst(kIsoMediaMark);
  if (at == kNotFound) return false;
  uint64_t end = at + kIsoMediaMark.size();
  while (chunk.Has(end, 1) && chunk.At(end) != 0) ++end;
  size = end;
  return true;
}

// ---- MP3: an ID3v1 tag is the last 128 bytes
bool NoteId3v1Tag(void* state, const WalkChunk& chunk, uint64_t& /*size*/) {
  const uint64_t at = chunk.FindFirst(kId3v1Tag);
  if (at != kNotFound) *static_cast<uint64_t*>(state) = at + kId3v1Bytes;
  return false;
}

// ---- MIDI: the header names the track count; each track states its length
struct MidiTracks {
  uint32_t left = 0;
  uint64_t total = kMidiHeaderBytes;
};

// True when the last track has been counted; the file then ends within
// `walkedEnd`.
bool CountTracks(MidiTracks& t, const WalkChunk& chunk, uint64_t walkedEnd, uint64_t& size) {
  if (t.left == 0) return false;  // a header that names no track cannot be ended this way
  return chunk.ForEach(kMidiTrack, kMidiTrackHeader, [&](uint64_t at) {
    t.total += kMidiTrackHeader + chunk.U32be(at + 4);
    if (--t.left != 0) return false;
    size = std::min(walkedEnd, t.total);
    return true;
  });
}

bool EndsAtLastTrack(void* state, const WalkChunk& chunk, uint64_t& size) {
  return CountTracks(*static_cast<MidiTracks*>(state), chunk, chunk.walkedEnd, size);
}

// ---- Monkey's Audio: an APEv2 tag's header and footer
bool EndsAtApeTag(void* /*state*/, const WalkChunk& chunk, uint64_t& size) {
  uint64_t first = kNotFound;
  uint64_t second = kNotFound;
  chunk.ForEach(kApeTag, [&](uint64_t at) {
    if (first == kNotFound) {
      first = at;
      return false;
    }
    second = at;
    return true;
  });
  if (first == kNotFound) return false;
  // A lone footer: the file ends with the chunk that holds it.
  size = second != kNotFound ? second + kApeTagFooterBytes : chunk.bytesBefore + chunk.size;
  return true;
}

}  // namespace

uint64_t EndMpeg(const uint8_t* data, uint32_t length) {
  const ByteReader r(data, data != nullptr ? length : 0);
  std::string_view code = r.u8(3) == 0xB3 ? kSequenceEnd : kProgramStreamEnd;
  return Walk(data, length, 6 * kGiB, EndsAtMpegEndCode, &code, FirstSector::kSearched, kTypeMpeg);
}

uint64_t EndRealMedia(const uint8_t* data, uint32_t length) {
  return Walk(data, length, 6 * kGiB, EndsAtRealMediaIndex, nullptr, FirstSector::kSearched);
}

uint64_t EndMp4(const uint8_t* data, uint32_t length) {
  return Walk(data, length, 6 * kGiB, EndsAtIsoMediaMark, nullptr, FirstSector::kSkipped);
}

uint64_t EndMp3(const uint8_t* data, uint32_t length) {
  uint64_t candidate = kNotFound;
  const uint64_t walked = Walk(data, length, 2 * kGiB, NoteId3v1Tag, &candidate, FirstSector::kSkipped);
  return std::min(walked, candidate);
}

// The first track header lies in the identified sector itself, so the count
// starts there; without it a file would never account for all its tracks.
uint64_t EndMidi(const uint8_t* data, uint32_t length) {
  const WalkChunk head = IdentifiedSectorChunk(data, length);
  MidiTracks tracks;
  tracks.left = head.Has(10, 2) ? (uint32_t{head.At(10)} << 8 | head.At(11)) : 0;
  uint64_t size = 0;
  if (CountTracks(tracks, head, std::max<uint64_t>(head.sectorSize, head.size), size)) return size;
  return Walk(data, length, 8 * kMiB, EndsAtLastTrack, &tracks, FirstSector::kSkipped);
}

uint64_t EndApe(const uint8_t* data, uint32_t length) {
  return Walk(data, length, 2 * kGiB, EndsAtApeTag, nullptr, FirstSector::kSearched);
}

}  // namespace kestrova
