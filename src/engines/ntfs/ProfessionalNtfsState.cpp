// What the engine has learnt during a sweep, as a blob that a resumed sweep
// restores: the $MFT candidates, the cluster estimate and the folder
// candidates. Run lists shared by several entries are stored once.
//
// Layout (little-endian): "KNTS", version u16, bytes per sector u32,
// partition start u64, estimate i32; run lists: count u32, then per list a
// run count u32 and per run length u64, delta i64, sparse u8; $MFT
// candidates: count u32, then key u64 and list index u32 each; folder
// candidates: count u32, then number u32, partition start u64, sectors per
// cluster i32 and list index u32 each.
#include <unordered_map>
#include <unordered_set>

#include "engines/ntfs/CProfessionalNtfsRecovery.h"

namespace kestrova {

namespace {

constexpr uint32_t kStateMagic = 0x53544E4B;  // "KNTS"
constexpr uint16_t kStateVersion = 1;
// Fixed entry sizes: a run is 17 bytes (length u64, delta i64, sparse u8), an $MFT entry is 12
// (key u64, list index u32), and a folder entry is 20 (number u32, start u64, sectors per cluster
// i32, list index u32). A count is checked against the bytes left before anything is reserved.
constexpr uint64_t kRunBytes = 17;
constexpr uint64_t kMftEntryBytes = 12;
constexpr uint64_t kFolderEntryBytes = 20;

// Appends fixed-width little-endian integers to a vector the caller owns; for example, U16(0x1234)
// appends 0x34 and then 0x12.
class BlobWriter {
 public:
  explicit BlobWriter(std::vector<uint8_t>& out) : out_(out) {}
  void U8(uint8_t v) { out_.push_back(v); }
  void U16(uint16_t v) { Le(v, 2); }
  void U32(uint32_t v) { Le(v, 4); }
  void U64(uint64_t v) { Le(v, 8); }

 private:
  void Le(uint64_t v, int width) {
    for (int i = 0; i < width; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  std::vector<uint8_t>& out_;
};

// Reads fields in order; a read past the end fails the whole blob.
class BlobCursor {
 public:
  explicit BlobCursor(std::span<const uint8_t> blob) : reader_(blob) {}
  uint8_t U8() { return static_cast<uint8_t>(Next(1)); }
  uint16_t U16() { return static_cast<uint16_t>(Next(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Next(4)); }
  uint64_t U64() { return Next(8); }
  uint64_t Remaining() const { return reader_.size() - pos_; }
  bool ok() const { return reader_.ok(); }
  bool AtEnd() const { return ok() && pos_ == reader_.size(); }

 private:
  // A read past the end yields 0 and clears ok(), and pos_ then stays put. Callers check ok()
  // after the reads of each entry.
  uint64_t Next(unsigned width) {
    const uint64_t v = reader_.UintLe(pos_, width);
    if (reader_.ok()) pos_ += width;
    return v;
  }
  ByteReader reader_;
  uint64_t pos_ = 0;
};

// Holds a blob's contents while it is parsed, so the engine's own state is replaced only once the
// whole blob has proved valid.
struct RestoredState {
  int32_t estimate = 0;
  std::vector<SharedRuns> lists;
  MftCandidateMap mft;
  std::vector<FolderCandidate> folders;
  std::unordered_set<uint32_t> numbers;
};

bool ReadRunLists(BlobCursor& in, RestoredState& state) {
  const uint32_t count = in.U32();
  // Every list takes at least its 4-byte run count, so a count above the remaining bytes divided
  // by 4 cannot be genuine and is refused before reserve allocates for it.
  if (!in.ok() || count > in.Remaining() / 4) return false;
  state.lists.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t runCount = in.U32();
    if (!in.ok() || runCount > in.Remaining() / kRunBytes) return false;
    auto runs = std::make_shared<std::vector<NtfsRun>>(runCount);
    for (NtfsRun& run : *runs) {
      run.length = in.U64();
      run.delta = static_cast<int64_t>(in.U64());
      const uint8_t sparse = in.U8();
      // Lengths are held to the 32 bits that DecodeRunList produces, and the sparse byte must be 0
      // or 1.
      if (!in.ok() || run.length > 0xFFFFFFFFu || sparse > 1) return false;
      run.sparse = sparse != 0;
    }
    state.lists.push_back(std::move(runs));
  }
  return true;
}

bool ReadMftCandidates(BlobCursor& in, RestoredState& state) {
  const uint32_t count = in.U32();
  if (!in.ok() || count > kMaxMftCandidates || count > in.Remaining() / kMftEntryBytes) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t key = in.U64();
    const uint32_t list = in.U32();
    // An $MFT candidate must point at a non-empty list, and a repeated key fails the whole blob.
    if (!in.ok() || list >= state.lists.size() || state.lists[list]->empty()) return false;
    if (!state.mft.emplace(key, state.lists[list]).second) return false;
  }
  return true;
}

bool ReadFolderCandidates(BlobCursor& in, int32_t bytesPerSector, RestoredState& state) {
  const uint32_t count = in.U32();
  if (!in.ok() || count > kMaxFolderCandidates || count > in.Remaining() / kFolderEntryBytes) return false;
  state.folders.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    FolderCandidate candidate;
    candidate.number = in.U32();
    candidate.placement.partitionStart = in.U64();
    candidate.placement.sectorsPerCluster = static_cast<int32_t>(in.U32());
    const uint32_t list = in.U32();
    if (!in.ok() || list >= state.lists.size()) return false;
    // The cluster size must be plausible for this sector size. A repeated folder number fails the
    // blob, which keeps numbers and folders in step.
    if (candidate.placement.sectorsPerCluster <= 0 ||
        !IsPlausibleClusterSize(bytesPerSector, static_cast<uint64_t>(candidate.placement.sectorsPerCluster)))
      return false;
    if (!state.numbers.insert(candidate.number).second) return false;
    candidate.placement.runs = state.lists[list];
    state.folders.push_back(std::move(candidate));
  }
  return true;
}

}  // namespace

void CProfessionalNtfsRecovery::SaveState(std::vector<uint8_t>& out) const {
  out.clear();
  std::unordered_map<const std::vector<NtfsRun>*, uint32_t> index;
  std::vector<const std::vector<NtfsRun>*> lists;
  // Gives each distinct shared list an index in the order it is first met, so a list shared by
  // several candidates is written once and referred to by that index.
  auto indexOf = [&](const SharedRuns& runs) {
    const auto [it, added] = index.emplace(runs.get(), static_cast<uint32_t>(lists.size()));
    if (added) lists.push_back(runs.get());
    return it->second;
  };
  // The $MFT candidates' lists get their indexes first, then the folder candidates' lists.
  for (const auto& [key, runs] : mftCandidates_) indexOf(runs);
  for (const FolderCandidate& c : folderCandidates_) indexOf(c.placement.runs);

  BlobWriter w(out);
  w.U32(kStateMagic);
  w.U16(kStateVersion);
  w.U32(static_cast<uint32_t>(geometry_.bytesPerSector));
  w.U64(geometry_.partitionStart);
  w.U32(static_cast<uint32_t>(estimate_));
  w.U32(static_cast<uint32_t>(lists.size()));
  // A null list pointer is written as an empty list.
  static const std::vector<NtfsRun> kNoRuns;
  for (const std::vector<NtfsRun>* runs : lists) {
    const std::vector<NtfsRun>& list = runs != nullptr ? *runs : kNoRuns;
    w.U32(static_cast<uint32_t>(list.size()));
    for (const NtfsRun& run : list) {
      w.U64(run.length);
      w.U64(static_cast<uint64_t>(run.delta));
      w.U8(run.sparse ? 1 : 0);
    }
  }
  w.U32(static_cast<uint32_t>(mftCandidates_.size()));
  for (const auto& [key, runs] : mftCandidates_) {
    w.U64(key);
    // at() cannot miss here, because every pointer was indexed by the two loops above.
    w.U32(index.at(runs.get()));
  }
  w.U32(static_cast<uint32_t>(folderCandidates_.size()));
  for (const FolderCandidate& c : folderCandidates_) {
    w.U32(c.number);
    w.U64(c.placement.partitionStart);
    w.U32(static_cast<uint32_t>(c.placement.sectorsPerCluster));
    w.U32(index.at(c.placement.runs.get()));
  }
}

Result CProfessionalNtfsRecovery::RestoreState(std::span<const uint8_t> blob) {
  BlobCursor in(blob);
  const uint32_t magic = in.U32();
  const uint16_t version = in.U16();
  const uint32_t bytesPerSector = in.U32();
  const uint64_t partitionStart = in.U64();
  RestoredState state;
  state.estimate = static_cast<int32_t>(in.U32());
  // A blob saved for another sector size or partition start is refused. The estimate must be a
  // positive sectors-per-cluster count that is plausible for this sector size.
  if (!in.ok() || magic != kStateMagic || version != kStateVersion ||
      bytesPerSector != static_cast<uint32_t>(geometry_.bytesPerSector) ||
      partitionStart != geometry_.partitionStart || state.estimate <= 0 ||
      !IsPlausibleClusterSize(geometry_.bytesPerSector, static_cast<uint64_t>(state.estimate)))
    return kErrorInvalidParameter;
  // The blob must end exactly after the folder candidates; any trailing bytes fail it.
  if (!ReadRunLists(in, state) || !ReadMftCandidates(in, state) ||
      !ReadFolderCandidates(in, geometry_.bytesPerSector, state) || !in.AtEnd())
    return kErrorInvalidParameter;

  // The engine's state is replaced only now, after the whole blob has been read; any failure above
  // leaves it untouched.
  estimate_ = state.estimate;
  mftCandidates_ = std::move(state.mft);
  folderCandidates_ = std::move(state.folders);
  candidateNumbers_ = std::move(state.numbers);
  return kSuccess;
}

}  // namespace kestrova
