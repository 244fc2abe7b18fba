/*
 * Bounds and serializes the state of a formatted-FAT sweep. BlobWriter appends little-endian
 * fields. Save writes the magic, the version and the root cluster, then SaveLists and SaveFolders.
 * Restore reads the same fields in the same order through BlobReader, so a change on one side must
 * be mirrored on the other. Restore fills a fresh state through the capped Add methods and moves
 * it over this one only when every check passes and the blob is used up. Waiting sectors keep a
 * byte total and a key index, updated together on every add, take and clear.
 */
#include "engines/fat/FormattedSweepState.h"

#include <cstring>
#include <utility>

#include "core/ByteReader.h"
#include "engines/fat/LongNameRun.h"

namespace kestrova::fat {

namespace {

// The blob starts with these four bytes and a version; a blob with either different is refused
// before anything else is read.
constexpr char kMagic[4] = {'K', 'F', 'M', 'T'};
constexpr uint32_t kVersion = 1;

class BlobWriter {
 public:
  explicit BlobWriter(std::vector<uint8_t>& out) : out_(out) {}
  void U8(uint8_t v) { out_.push_back(v); }
  void U16(uint16_t v) { Put(v, 2); }
  void U32(uint32_t v) { Put(v, 4); }
  void I32(int32_t v) { Put(static_cast<uint32_t>(v), 4); }
  void U64(uint64_t v) { Put(v, 8); }
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }

 private:
  void Put(uint64_t v, unsigned width) {
    // Least significant byte first: U32(0x01020304) appends 04 03 02 01.
    for (unsigned i = 0; i < width; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  std::vector<uint8_t>& out_;
};

// Reads the blob front to back; the first read past its end fails the
// reader, and every later read yields 0.
class BlobReader {
 public:
  explicit BlobReader(std::span<const uint8_t> blob) : r_(blob) {}
  bool ok() const { return ok_; }
  // True only when every byte has been consumed with no failure.
  bool AtEnd() const { return ok_ && at_ == r_.size(); }
  uint8_t U8() { return static_cast<uint8_t>(Take(1)); }
  uint16_t U16() { return static_cast<uint16_t>(Take(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Take(4)); }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  uint64_t U64() { return Take(8); }
  std::span<const uint8_t> Bytes(uint64_t n) {
    if (!ok_ || !r_.Has(at_, n)) {
      Fail();
      return {};
    }
    const auto s = r_.Slice(at_, n);
    at_ += n;
    return s;
  }
  // A count of items of at least `itemBytes` each, refused when above `cap`
  // or when the rest of the blob cannot hold that many.
  uint32_t Count(size_t cap, uint64_t itemBytes) {
    const uint32_t n = U32();
    // The product is taken in 64 bits so it cannot wrap. For example, 10 candidates of 21 bytes
    // need 210 bytes left in the blob, or the count is refused.
    if (!ok_ || n > cap || uint64_t{n} * itemBytes > r_.size() - at_) Fail();
    return ok_ ? n : 0;
  }
  void Fail() { ok_ = false; }

 private:
  uint64_t Take(unsigned width) {
    if (!ok_ || !r_.Has(at_, width)) {
      Fail();
      return 0;
    }
    const uint64_t v = r_.UintLe(at_, width);
    at_ += width;
    return v;
  }
  ByteReader r_;
  uint64_t at_ = 0;
  bool ok_ = true;
};

// kNoCandidate is always allowed; any other value must index an existing candidate.
bool ValidIndex(int32_t candidate, size_t count) {
  return candidate == kNoCandidate || (candidate >= 0 && static_cast<size_t>(candidate) < count);
}

void SaveLists(const FormattedSweepState& s, BlobWriter& w) {
  w.U32(static_cast<uint32_t>(s.candidates.size()));
  for (const CandidateEntry& c : s.candidates) {
    w.U32(c.geometry.sectorsPerCluster);
    w.U32(c.geometry.dataStart);
    w.U64(c.geometry.partitionStart);
    w.U32(c.support);
    w.U8(c.highWords ? 1 : 0);
  }
  w.U32(static_cast<uint32_t>(s.observations.size()));
  for (const DirectoryObservation& o : s.observations) {
    w.U32(o.cluster);
    w.U64(o.sector);
  }
  w.U32(static_cast<uint32_t>(s.waitingFiles.size()));
  for (const WaitingFile& f : s.waitingFiles) {
    // The record is written as its raw in-memory bytes, so the blob layout follows
    // FoundItemRecord's layout.
    w.Bytes(&f.record, sizeof f.record);
    w.U32(f.folder);
    w.U64(f.entrySector);
    w.U8(f.probeHighWord ? 1 : 0);
  }
  // Sectors are written in ascending sector order. Their continuation keys are not saved, because
  // AddWaitingSector rebuilds them on restore.
  w.U32(static_cast<uint32_t>(s.WaitingSectors().size()));
  for (const auto& [sector, data] : s.WaitingSectors()) {
    w.U64(sector);
    w.U32(static_cast<uint32_t>(data.size()));
    w.Bytes(data.data(), data.size());
  }
}

void SaveFolders(const FormattedSweepState& s, BlobWriter& w) {
  w.U32(static_cast<uint32_t>(s.folders.size()));
  for (const auto& [cluster, f] : s.folders) {
    w.U32(cluster);
    w.U32(f.parent);
    w.I32(f.candidate);
    w.U64(f.creationTime);
    w.U64(f.accessTime);
    w.U64(f.writeTime);
    w.U16(static_cast<uint16_t>(f.name.size()));
    w.Bytes(f.name.data(), f.name.size());
  }
  w.U32(static_cast<uint32_t>(s.contentFolders.size()));
  for (const auto& [cluster, f] : s.contentFolders) {
    w.U32(cluster);
    w.I32(f.candidate);
    w.U64(f.entrySector);
  }
  w.U32(static_cast<uint32_t>(s.openRuns.size()));
  for (const OpenRun& r : s.openRuns) {
    w.U64(r.lastSector);
    w.U32(r.folder);
    w.I32(r.candidate);
    w.U8(r.checksum);
    w.U32(static_cast<uint32_t>(r.bytes.size()));
    w.Bytes(r.bytes.data(), r.bytes.size());
  }
  w.U8(s.context.valid ? 1 : 0);
  w.I32(s.context.candidate);
  w.U32(s.context.folder);
  w.U64(s.context.sector);
  w.U64(s.context.lastSector);
  w.U32(static_cast<uint32_t>(s.depths.size()));
  for (const auto& [cluster, depth] : s.depths) {
    w.U32(cluster);
    w.U32(depth);
  }
}

bool RestoreLists(BlobReader& r, FormattedSweepState& s) {
  // Minimum item sizes mirror SaveLists: a candidate is 4+4+8+4+1 = 21 bytes and an observation
  // 4+8 = 12.
  const uint32_t candidates = r.Count(FormattedLimits::kCandidates, 21);
  for (uint32_t i = 0; i < candidates && r.ok(); ++i) {
    CandidateEntry c;
    c.geometry.sectorsPerCluster = r.U32();
    c.geometry.dataStart = r.U32();
    c.geometry.partitionStart = r.U64();
    c.support = r.U32();
    c.highWords = r.U8() != 0;
    // A zero sectors-per-cluster fails the whole restore.
    if (c.geometry.sectorsPerCluster == 0) r.Fail();
    if (r.ok()) s.AddCandidate(c);
  }
  const uint32_t observations = r.Count(FormattedLimits::kObservations, 12);
  for (uint32_t i = 0; i < observations && r.ok(); ++i) {
    DirectoryObservation o;
    o.cluster = r.U32();
    o.sector = r.U64();
    // Items added after the reader fails do not matter, because Restore discards the partial
    // state.
    s.AddObservation(o);
  }
  // A waiting file is the raw record plus 4+8+1 = 13 bytes.
  const uint32_t files = r.Count(FormattedLimits::kWaitingFiles, sizeof(FoundItemRecord) + 13);
  for (uint32_t i = 0; i < files && r.ok(); ++i) {
    WaitingFile f;
    const auto bytes = r.Bytes(sizeof f.record);
    if (bytes.size() == sizeof f.record) std::memcpy(&f.record, bytes.data(), sizeof f.record);
    // The name is NUL-terminated here, whatever the blob held.
    f.record.name[sizeof f.record.name - 1] = '\0';
    f.folder = r.U32();
    f.entrySector = r.U64();
    f.probeHighWord = r.U8() != 0;
    s.AddWaitingFile(f);
  }
  // Each sector costs 8+4 bytes plus at least 32 data bytes, so at most kWaitingSectorBytes/32 of
  // them can fit the byte budget.
  const uint32_t sectors = r.Count(FormattedLimits::kWaitingSectorBytes / 32, 12 + 32);
  for (uint32_t i = 0; i < sectors && r.ok(); ++i) {
    const uint64_t sector = r.U64();
    const uint32_t length = r.U32();
    if (length < 32 || length > FormattedLimits::kSectorBytes) r.Fail();
    const auto data = r.Bytes(length);
    // A duplicate sector, or one over the byte budget, fails the restore.
    if (r.ok() && !s.AddWaitingSector(sector, data)) r.Fail();
  }
  return r.ok();
}

bool RestoreFolders(BlobReader& r, FormattedSweepState& s) {
  // Candidate indices are checked against the candidates just restored, so RestoreLists must run
  // first.
  const size_t candidates = s.candidates.size();
  // A folder is 4+4+4+3*8+2 = 38 bytes before its name.
  const uint32_t folders = r.Count(FormattedLimits::kFolders, 38);
  for (uint32_t i = 0; i < folders && r.ok(); ++i) {
    const uint32_t cluster = r.U32();
    FolderNode f;
    f.parent = r.U32();
    f.candidate = r.I32();
    f.creationTime = r.U64();
    f.accessTime = r.U64();
    f.writeTime = r.U64();
    const uint16_t length = r.U16();
    if (length > FormattedLimits::kNameBytes || !ValidIndex(f.candidate, candidates)) r.Fail();
    const auto name = r.Bytes(length);
    f.name.assign(name.begin(), name.end());
    if (r.ok()) s.PutFolder(cluster, std::move(f));
  }
  // A content folder is 4+4+8 = 16 bytes; a repeated cluster keeps its first entry.
  const uint32_t content = r.Count(FormattedLimits::kContentFolders, 16);
  for (uint32_t i = 0; i < content && r.ok(); ++i) {
    const uint32_t cluster = r.U32();
    ContentFolder f;
    f.candidate = r.I32();
    f.entrySector = r.U64();
    if (!ValidIndex(f.candidate, candidates)) r.Fail();
    if (r.ok()) s.AddContentFolder(cluster, f);
  }
  const uint32_t runs = r.Count(FormattedLimits::kOpenRuns, 21);
  for (uint32_t i = 0; i < runs && r.ok(); ++i) {
    OpenRun run;
    run.lastSector = r.U64();
    run.folder = r.U32();
    run.candidate = r.I32();
    run.checksum = r.U8();
    const uint32_t length = r.U32();
    // Run bytes must be whole 32-byte entries, at most kRunBytes (20 entries).
    if (length > FormattedLimits::kRunBytes || length % 32 != 0 || !ValidIndex(run.candidate, candidates))
      r.Fail();
    const auto bytes = r.Bytes(length);
    run.bytes.assign(bytes.begin(), bytes.end());
    if (r.ok()) s.AddOpenRun(std::move(run));
  }
  s.context.valid = r.U8() != 0;
  s.context.candidate = r.I32();
  s.context.folder = r.U32();
  s.context.sector = r.U64();
  s.context.lastSector = r.U64();
  // A valid context must name a real candidate, never kNoCandidate; an invalid one is restored
  // with whatever fields it holds.
  if (s.context.valid && (s.context.candidate < 0 || !ValidIndex(s.context.candidate, candidates))) r.Fail();
  // Each depth entry is a cluster and a depth, 8 bytes.
  const uint32_t depths = r.Count(FormattedLimits::kDepths, 8);
  for (uint32_t i = 0; i < depths && r.ok(); ++i) {
    const uint32_t cluster = r.U32();
    s.AddDepth(cluster, r.U32());
  }
  return r.ok();
}

}  // namespace

void FormattedSweepState::Clear() {
  rootCluster = 2;
  candidates.clear();
  observations.clear();
  waitingFiles.clear();
  folders.clear();
  contentFolders.clear();
  openRuns.clear();
  context = {};
  depths.clear();
  ClearWaitingSectors();
}

bool FormattedSweepState::AddCandidate(const CandidateEntry& candidate) {
  if (candidates.size() >= FormattedLimits::kCandidates) return false;
  candidates.push_back(candidate);
  return true;
}

bool FormattedSweepState::AddObservation(const DirectoryObservation& observation) {
  if (observations.size() >= FormattedLimits::kObservations) return false;
  observations.push_back(observation);
  return true;
}

bool FormattedSweepState::AddWaitingFile(const WaitingFile& file) {
  if (waitingFiles.size() >= FormattedLimits::kWaitingFiles) return false;
  waitingFiles.push_back(file);
  return true;
}

// A sector is refused when longer than kSectorBytes, already held, or when it would push the total
// past kWaitingSectorBytes. For example, with 64 MiB minus 100 bytes held, a 512-byte sector is
// refused.
bool FormattedSweepState::AddWaitingSector(uint64_t sector, std::span<const uint8_t> data) {
  if (data.size() > FormattedLimits::kSectorBytes || waitingSectors_.count(sector) != 0) return false;
  if (waitingSectorBytes_ + data.size() > FormattedLimits::kWaitingSectorBytes) return false;
  waitingSectors_.emplace(sector, std::vector<uint8_t>(data.begin(), data.end()));
  waitingSectorBytes_ += data.size();
  // Only sectors that yield a continuation key are indexed.
  if (const auto key = RunContinuationKey(data)) waitingKeys_.emplace(*key, sector);
  return true;
}

std::vector<uint8_t> FormattedSweepState::TakeWaitingSector(uint64_t sector) {
  const auto it = waitingSectors_.find(sector);
  if (it == waitingSectors_.end()) return {};
  std::vector<uint8_t> data = std::move(it->second);
  waitingSectors_.erase(it);
  // The key is recomputed from the same bytes, so it matches the one added.
  if (const auto key = RunContinuationKey(data)) waitingKeys_.erase({*key, sector});
  waitingSectorBytes_ -= data.size();
  return data;
}

void FormattedSweepState::ClearWaitingSectors() {
  waitingSectors_.clear();
  waitingKeys_.clear();
  waitingSectorBytes_ = 0;
}

bool FormattedSweepState::PutFolder(uint32_t cluster, FolderNode node) {
  const auto it = folders.find(cluster);
  // Replacing an existing folder is allowed even at the cap, since it adds no entry.
  if (it != folders.end()) {
    it->second = std::move(node);
    return true;
  }
  if (folders.size() >= FormattedLimits::kFolders) return false;
  folders.emplace(cluster, std::move(node));
  return true;
}

bool FormattedSweepState::AddContentFolder(uint32_t cluster, const ContentFolder& folder) {
  if (contentFolders.size() >= FormattedLimits::kContentFolders) return false;
  // At most one entry is kept per cluster: a repeat returns false and keeps the first.
  return contentFolders.emplace(cluster, folder).second;
}

void FormattedSweepState::AddOpenRun(OpenRun run) {
  // A full deque drops its front, the oldest run, to make room.
  if (openRuns.size() >= FormattedLimits::kOpenRuns) openRuns.pop_front();
  openRuns.push_back(std::move(run));
}

void FormattedSweepState::AddDepth(uint32_t cluster, uint32_t depth) {
  // At the cap, new clusters are dropped silently; an existing cluster keeps its first depth.
  if (depths.size() < FormattedLimits::kDepths) depths.emplace(cluster, depth);
}

// Appends without clearing `out`.
void FormattedSweepState::Save(std::vector<uint8_t>& out) const {
  BlobWriter w(out);
  w.Bytes(kMagic, sizeof kMagic);
  w.U32(kVersion);
  w.U32(rootCluster);
  SaveLists(*this, w);
  SaveFolders(*this, w);
}

bool FormattedSweepState::Restore(std::span<const uint8_t> blob) {
  BlobReader r(blob);
  const auto magic = r.Bytes(sizeof kMagic);
  // The magic is compared only after ok(), since a failed read returns an empty span.
  if (!r.ok() || std::memcmp(magic.data(), kMagic, sizeof kMagic) != 0 || r.U32() != kVersion) return false;
  FormattedSweepState restored;
  restored.rootCluster = r.U32();
  // Trailing bytes after the last field also refuse the blob.
  if (!RestoreLists(r, restored) || !RestoreFolders(r, restored) || !r.AtEnd()) return false;
  *this = std::move(restored);
  return true;
}

}  // namespace kestrova::fat
