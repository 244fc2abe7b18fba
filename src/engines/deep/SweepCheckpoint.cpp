/*
 * Turns a sweep checkpoint into one flat little-endian blob and back, and brings scan logs to and
 * from the state it records. EncodeCheckpoint writes a fixed tag, the resume values, each log's
 * name, lengths and relation text, the two engine states, the stream flags and extents, then a
 * CRC-32 of all of that. DecodeCheckpoint checks the tag and CRC first, then reads the same fields
 * in the same order through FieldReader. CaptureLog records a log while the checkpoint is taken,
 * and CutLogBack returns its files to that record before a resumed sweep opens them again.
 */
#include "engines/deep/SweepCheckpoint.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/ByteReader.h"
#include "scanlog/ScanLog.h"
#include "sources/FileAccess.h"

namespace kestrova {

namespace {

constexpr char kMagic[8] = {'K', 'S', 'W', 'E', 'E', 'P', 'C', '1'};
// Far above what any sweep keeps, low enough that a damaged length cannot
// make the reader allocate without bound.
constexpr uint64_t kMaxBlobBytes = 1ull << 30;
// Bounds checked before anything is read for a field. 1u << 20 extents at 16 bytes each come to 16
// MiB at most.
constexpr uint64_t kMaxTsExtents = 1u << 20;
constexpr uint64_t kMaxNameBytes = 255;

// Always eight bytes, least significant first, whatever the host's byte order, which is the layout
// FieldReader::U64 reads back.
void PutU64(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Writes a length prefix, then the raw bytes. An empty field is eight zero bytes, which Bytes
// turns back into an empty span.
void PutBytes(std::vector<uint8_t>& out, const void* data, size_t size) {
  PutU64(out, size);
  const auto* p = static_cast<const uint8_t*>(data);
  out.insert(out.end(), p, p + size);
}

// Reads the fields in order; any read past the end or over a bound leaves
// ok false for good.
class FieldReader {
 public:
  explicit FieldReader(std::span<const uint8_t> bytes) : reader_(bytes) {}
  bool ok() const { return ok_; }
  bool AtEnd() const { return offset_ == reader_.size(); }

  // Returns 0 after a failure, so a caller can read field after field unchecked and test ok()
  // once.
  uint64_t U64() {
    if (!ok_ || !reader_.Has(offset_, 8)) return Fail();
    const uint64_t v = reader_.u64le(offset_);
    offset_ += 8;
    return v;
  }
  // The span points into the blob itself, so DecodeCheckpoint copies each one out at once.
  std::span<const uint8_t> Bytes(uint64_t maxBytes) {
    const uint64_t size = U64();
    // The bound is tested before Has, so a damaged length such as 2^40 fails here and is never
    // sliced.
    if (!ok_ || size > maxBytes || !reader_.Has(offset_, size)) {
      Fail();
      return {};
    }
    const auto out = reader_.Slice(offset_, size);
    offset_ += size;
    return out;
  }

 private:
  uint64_t Fail() {
    ok_ = false;
    return 0;
  }
  ByteReader reader_;
  uint64_t offset_ = 0;
  bool ok_ = true;
};

// A log name must stay a plain file name inside the scan folder.
bool IsPlainName(std::span<const uint8_t> name) {
  // An absent log is stored with an empty name, which CutLogBack skips.
  if (name.empty()) return true;
  const std::string_view text(reinterpret_cast<const char*>(name.data()), name.size());
  return text != "." && text != ".." && text.find('/') == std::string_view::npos &&
         text.find('\0') == std::string_view::npos;
}

// Any error, including a missing file, counts as length 0, so a log without _DirInfo records 0
// bytes.
uint64_t SizeOf(const std::string& path) {
  std::error_code ec;
  const uint64_t size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

}  // namespace

std::vector<uint8_t> EncodeCheckpoint(const SweepCheckpoint& c) {
  std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
  for (const int64_t v : c.resume) PutU64(out, static_cast<uint64_t>(v));
  for (const LogCheckpoint& log : c.logs) {
    PutBytes(out, log.name.data(), log.name.size());
    PutU64(out, log.mainBytes);
    PutU64(out, log.dirInfoBytes);
    PutBytes(out, log.relation.data(), log.relation.size());
  }
  PutBytes(out, c.fatState.data(), c.fatState.size());
  PutBytes(out, c.ntfsState.data(), c.ntfsState.size());
  // Both flags share one word: bit 0 is tsContinuation and bit 1 is m2tsFollow, so 3 means both.
  PutU64(out, (c.tsContinuation ? 1u : 0u) | (c.m2tsFollow ? 2u : 0u));
  PutU64(out, c.tsExtents.size());
  for (const TsExtent& e : c.tsExtents) {
    PutU64(out, e.first);
    PutU64(out, e.last);
  }
  // The CRC covers the tag as well and becomes the last eight bytes.
  const uLong crc = crc32(0L, out.data(), static_cast<uInt>(out.size()));
  PutU64(out, crc);
  return out;
}

bool DecodeCheckpoint(std::span<const uint8_t> blob, SweepCheckpoint& out) {
  // A blob shorter than the tag plus the CRC cannot be split, so it is refused before anything is
  // read.
  if (blob.size() < sizeof kMagic + 8 || std::memcmp(blob.data(), kMagic, sizeof kMagic) != 0) return false;
  const auto body = blob.first(blob.size() - 8);
  const uint64_t stored = ByteReader(blob).u64le(blob.size() - 8);
  if (crc32(0L, body.data(), static_cast<uInt>(body.size())) != stored) return false;
  FieldReader in(body.subspan(sizeof kMagic));
  // A short body leaves the values at 0 and is refused later, when ok() is tested.
  for (int64_t& v : out.resume) v = static_cast<int64_t>(in.U64());
  for (LogCheckpoint& log : out.logs) {
    const auto name = in.Bytes(kMaxNameBytes);
    // The name is checked before it is stored, so a log name can never lead out of the scan
    // folder.
    if (!IsPlainName(name)) return false;
    log.name.assign(name.begin(), name.end());
    log.mainBytes = in.U64();
    log.dirInfoBytes = in.U64();
    const auto relation = in.Bytes(kMaxBlobBytes);
    log.relation.assign(relation.begin(), relation.end());
  }
  const auto fat = in.Bytes(kMaxBlobBytes);
  out.fatState.assign(fat.begin(), fat.end());
  const auto ntfs = in.Bytes(kMaxBlobBytes);
  out.ntfsState.assign(ntfs.begin(), ntfs.end());
  const uint64_t flags = in.U64();
  out.tsContinuation = (flags & 1) != 0;
  out.m2tsFollow = (flags & 2) != 0;
  const uint64_t extents = in.U64();
  // The count is checked before the loop, so a damaged count cannot make the vector grow without
  // bound.
  if (!in.ok() || extents > kMaxTsExtents) return false;
  out.tsExtents.clear();
  for (uint64_t i = 0; i < extents && in.ok(); ++i) {
    TsExtent e;
    e.first = in.U64();
    e.last = in.U64();
    out.tsExtents.push_back(e);
  }
  // Trailing bytes are refused as well, so a blob with more fields than this layout does not
  // decode.
  return in.ok() && in.AtEnd();
}

Result WriteCheckpointFile(const std::string& folder, const SweepCheckpoint& checkpoint) {
  return ReplaceAtomically(folder + kCheckpointFileName, EncodeCheckpoint(checkpoint));
}

bool ReadCheckpointFile(const std::string& folder, SweepCheckpoint& out) {
  std::vector<uint8_t> bytes;
  if (ReadWholeFile(folder + kCheckpointFileName, 4 * kMaxBlobBytes, bytes) != kSuccess) return false;
  return DecodeCheckpoint(bytes, out);
}

void RemoveCheckpointFile(const std::string& folder) {
  std::error_code ec;
  std::filesystem::remove(folder + kCheckpointFileName, ec);
}

Result CaptureLog(ScanLog* log, LogCheckpoint& out) {
  out = LogCheckpoint{};
  if (log == nullptr || !log->IsOpen()) return kSuccess;
  if (const Result r = log->Flush(); r != kSuccess) return r;
  const std::string& main = log->MainPath();
  out.name = std::filesystem::path(main).filename().string();
  // Rounded down to whole records: with records of R bytes, a main file of 10R+5 bytes records
  // 10R, so a record cut short at this instant goes when the log is cut back.
  out.mainBytes = SizeOf(main) / kFoundItemRecordSize * kFoundItemRecordSize;
  out.dirInfoBytes = SizeOf(main + "_DirInfo") / kDirInfoEntrySize * kDirInfoEntrySize;
  std::vector<uint8_t> relation;
  if (const Result r = ReadWholeFile(main + "_Relation", kMaxBlobBytes, relation); r != kSuccess) return r;
  out.relation.assign(relation.begin(), relation.end());
  // The three files are synced before the checkpoint that names their lengths is written, so those
  // bytes are on the medium first.
  for (const std::string& path : {main, main + "_Relation", main + "_DirInfo"}) {
    if (const Result r = SyncFile(path); r != kSuccess) return r;
  }
  return kSuccess;
}

Result CutLogBack(const std::string& folder, const LogCheckpoint& log) {
  if (log.name.empty()) return kSuccess;
  const std::string main = folder + log.name;
  // The main and _DirInfo files go back to their recorded lengths, and the relation file is
  // written again whole from the saved text.
  if (const Result r = ShortenFile(main, log.mainBytes); r != kSuccess) return r;
  if (const Result r = ShortenFile(main + "_DirInfo", log.dirInfoBytes); r != kSuccess) return r;
  const auto* relation = reinterpret_cast<const uint8_t*>(log.relation.data());
  return WriteWholeFile(main + "_Relation", std::span<const uint8_t>(relation, log.relation.size()));
}

}  // namespace kestrova
