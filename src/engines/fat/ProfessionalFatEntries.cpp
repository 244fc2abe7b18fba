// Formatted FAT recovery: reading the entries of directory sectors, writing
// file records and keeping track of the folders that lead to them.
#include <algorithm>
#include <cstring>

#include "core/Text.h"
#include "engines/fat/CProfessionalFatRecovery.h"
#include "engines/fat/FatProbes.h"
#include "engines/fat/LongNameAssembler.h"
#include "engines/fat/SectorReads.h"
#include "engines/fatformat/FatDirEntry.h"
#include "engines/fatformat/FatTime.h"
#include "scanlog/ScanLog.h"

namespace kestrova {

namespace {

// Paths of FAT volumes stay far below this; a longer climb is damage.
constexpr uint32_t kMaxClimb = 4096;

uint32_t EntryCluster(const fat::DirEntryView& e) { return uint32_t{e.ClusterHigh()} << 16 | e.ClusterLow(); }

bool IsWalkableCluster(uint32_t n) { return n >= 2 && n <= fat::kMaxFormattedCluster; }

std::string FieldName(std::string_view name) {
  char field[fat::FormattedLimits::kNameBytes + 1];
  CopyToField(field, sizeof field, name);
  return field;
}

}  // namespace

std::optional<fat::OpenRun> CProfessionalFatRecovery::ReadEntries(std::span<const uint8_t> data,
                                                                  ReadPlace& place) {
  const ByteReader block(data);
  const auto sectorSize = static_cast<uint64_t>(sectorSize_);
  fat::LongNameAssembler longName;
  uint64_t runStart = 0;
  for (uint64_t offset = 0; block.Has(offset, fat::kDirEntrySize); offset += fat::kDirEntrySize) {
    const uint64_t entrySector = offset < place.prefixBytes
                                     ? place.prefixSector
                                     : place.sector + (offset - place.prefixBytes) / sectorSize;
    const fat::DirEntryView e{block, offset};
    if (e.FirstByte() == 0) return std::nullopt;
    if (!fat::IsPlausibleDirEntry(block, offset)) {
      longName.Clear();
      continue;
    }
    if (e.IsLongNamePart()) {
      if (!longName.HasName()) runStart = offset;
      // More parts than a name can have: the rest of the data is not trusted.
      if (!longName.AddPart(block, offset)) return std::nullopt;
      continue;
    }
    const std::string name = longName.HasName() ? longName.Name() : fat::ShortName(block, offset);
    longName.Clear();
    if (e.IsFolder()) {
      if (block.Matches(offset, ".          ")) {
        if (IsWalkableCluster(EntryCluster(e))) place.folder = EntryCluster(e);
      } else if (!block.Matches(offset, "..         ")) {
        AddFolderEntry(block, offset, name, place);
      }
    } else if (e.IsFile()) {
      AddFileEntry(block, offset, entrySector, name, place);
    }
  }
  if (!longName.HasName()) return std::nullopt;
  // The data ends inside a long name: its 8.3 entry is in a sector not read yet.
  fat::OpenRun run;
  run.bytes.assign(data.begin() + static_cast<ptrdiff_t>(runStart), data.end());
  run.checksum = data[runStart + 13];
  run.lastSector = data.size() > place.prefixBytes
                       ? place.sector + (data.size() - place.prefixBytes - 1) / sectorSize
                       : place.prefixSector;
  run.folder = place.folder;
  run.candidate = place.candidate;
  return run;
}

void CProfessionalFatRecovery::AddFolderEntry(const ByteReader& block, uint64_t offset,
                                              const std::string& name, const ReadPlace& place) {
  const fat::DirEntryView e{block, offset};
  uint32_t cluster = EntryCluster(e);
  if (e.IsDeleted() && e.ClusterHigh() == 0 && place.candidate != fat::kNoCandidate &&
      state_.candidates[static_cast<size_t>(place.candidate)].highWords) {
    UseCandidateForProbes(place.candidate);
    cluster = probes_->ProbeFolderHighWord(e.ClusterLow());
  }
  // Entries that point at their own folder, the root or no cluster at all
  // cannot name another folder.
  if (!IsWalkableCluster(cluster) || cluster == place.folder || cluster == state_.rootCluster) return;
  const fat::EntryTimes t = fat::DecodeEntryTimes(block, offset);
  fat::FolderNode node;
  node.parent = place.folder;
  node.candidate = place.candidate;
  node.creationTime = t.creation;
  node.accessTime = t.access;
  node.writeTime = t.write;
  node.name = FieldName(name);
  state_.PutFolder(cluster, std::move(node));
}

void CProfessionalFatRecovery::AddFileEntry(const ByteReader& block, uint64_t offset, uint64_t entrySector,
                                            const std::string& name, const ReadPlace& place) {
  const fat::DirEntryView e{block, offset};
  FoundItemRecord r = EmptyRecord();
  r.driveLetter = driveLetter_;
  r.engineKind = static_cast<int32_t>(EngineKind::ProfessionalFat);
  r.isIntact = 1;
  const fat::EntryTimes t = fat::DecodeEntryTimes(block, offset);
  r.creationTime = t.creation;
  r.accessTime = t.access;
  r.writeTime = t.write;
  r.fileSize = e.Size();
  r.entrySector = entrySector;
  r.firstUnit = static_cast<int32_t>(EntryCluster(e));
  CopyToField(r.name, sizeof r.name, name);
  const bool probe = e.IsDeleted() && e.ClusterHigh() == 0;
  if (place.candidate != fat::kNoCandidate) {
    WriteFileRecord(r, place.folder, place.candidate, probe);
  } else {
    state_.AddWaitingFile({r, place.folder, entrySector, probe});
  }
  NoteContent(place.folder, place.candidate, entrySector);
}

void CProfessionalFatRecovery::WriteFileRecord(FoundItemRecord r, uint32_t folder, int32_t candidate,
                                               bool probeHighWord) {
  const fat::CandidateEntry& c = state_.candidates[static_cast<size_t>(candidate)];
  UseCandidateForProbes(candidate);
  const std::string_view extension = ExtensionOf(r.Name());
  auto first = static_cast<uint32_t>(r.firstUnit);
  if (probeHighWord && c.highWords)
    first = probes_->ProbeFileHighWord(static_cast<uint16_t>(first), extension);
  r.firstUnit = static_cast<int32_t>(first);
  r.partitionStartSector = c.geometry.partitionStart;
  r.dataStartSector = c.geometry.dataStart;
  r.clusterBytes = static_cast<int32_t>(c.geometry.sectorsPerCluster * static_cast<uint32_t>(sectorSize_));
  r.isIntact = probes_->FirstSectorIntact(first, r.fileSize, extension);
  const uint32_t key = RootOf(folder);
  const uint32_t depth = DepthOf(key, candidate);
  FoundItemRecord* slot = log_->AllocateRecord();
  r.recordIndex = static_cast<int32_t>(log_->RecordIndexOfLast());
  std::memcpy(slot, &r, sizeof r);
  log_->Register(MakeFolderKey(key, depth), log_->RecordIndexOfLast(), 0, nullptr);
}

// The folder and every ancestor above the root become folders with content,
// so that the tree leads to the file. The climb stops at a folder already
// known, unless it was noted before any geometry could place it.
void CProfessionalFatRecovery::NoteContent(uint32_t folder, int32_t candidate, uint64_t entrySector) {
  uint32_t f = RootOf(folder);
  for (uint32_t steps = 0; steps < kMaxClimb && f != state_.rootCluster; ++steps) {
    const auto it = state_.contentFolders.find(f);
    if (it != state_.contentFolders.end()) {
      if (it->second.candidate != fat::kNoCandidate || candidate == fat::kNoCandidate) return;
      it->second = {candidate, entrySector};
    } else if (!state_.AddContentFolder(f, {candidate, entrySector})) {
      return;
    }
    const std::optional<uint32_t> parent = ParentOf(f, candidate);
    if (!parent || RootOf(*parent) == f) return;
    f = RootOf(*parent);
  }
}

// The folder in whose entries `folder` was met, else the ".." entry of its
// first sector; nothing when neither is known.
std::optional<uint32_t> CProfessionalFatRecovery::ParentOf(uint32_t folder, int32_t candidate) {
  const auto it = state_.folders.find(folder);
  if (it != state_.folders.end()) return it->second.parent;
  if (candidate == fat::kNoCandidate) return std::nullopt;
  return DotDotOf(folder, candidate);
}

// The ".." cluster of the folder's first sector when that sector is a
// directory start (0 names the root).
std::optional<uint32_t> CProfessionalFatRecovery::DotDotOf(uint32_t folder, int32_t candidate) {
  if (!ReadClusterHead(candidate, folder)) return std::nullopt;
  const ByteReader s(head_.data(), head_.size());
  if (!s.Matches(0, ". ") || !s.Matches(32, "..")) return std::nullopt;
  return uint32_t{s.u16le(52)} << 16 | s.u16le(58);
}

// Depth = number of ancestors, found by ".." entries (or, where a folder's
// first sector is no directory start, by the folder it was met in). Known
// depths end a climb early, so a folder and its children always agree.
uint32_t CProfessionalFatRecovery::DepthOf(uint32_t folder, int32_t candidate) {
  const uint32_t root = state_.rootCluster;
  if (folder == 0 || folder == root) return 0;
  if (const auto it = state_.depths.find(folder); it != state_.depths.end()) return it->second;
  std::vector<uint32_t> chain;
  uint32_t base = 0;
  uint32_t f = folder;
  while (chain.size() < kMaxClimb && f != 0 && f != root) {
    if (const auto it = state_.depths.find(f); it != state_.depths.end()) {
      base = it->second;
      break;
    }
    if (std::find(chain.begin(), chain.end(), f) != chain.end()) break;
    chain.push_back(f);
    std::optional<uint32_t> parent = DotDotOf(f, candidate);
    if (!parent) {
      const auto known = state_.folders.find(f);
      if (known == state_.folders.end()) break;
      parent = known->second.parent;
    }
    f = *parent;
  }
  const auto n = static_cast<uint32_t>(chain.size());
  for (uint32_t i = 0; i < n; ++i) state_.AddDepth(chain[i], base + n - i);
  return base + n;
}

bool CProfessionalFatRecovery::ReadClusterHead(int32_t candidate, uint32_t cluster) {
  if (candidate == fat::kNoCandidate) candidate = FirstPlacing(cluster);
  if (candidate == fat::kNoCandidate) return false;
  const std::optional<uint64_t> at =
      state_.candidates[static_cast<size_t>(candidate)].geometry.ClusterSector(RootOf(cluster));
  if (!at || *at > static_cast<uint64_t>(INT64_MAX)) return false;
  int32_t got = 0;
  fat::ReadSectorsClamped(source_, head_.data(), static_cast<int64_t>(*at), 1, sectorSize_, got);
  return got == 1;
}

fat::FatGeometry CProfessionalFatRecovery::GeometryOf(const fat::FatGeometryCandidate& c) const {
  fat::FatGeometry g;
  g.partitionStart = c.partitionStart;
  g.partitionSectors = partitionSectors_;
  g.driveLetter = driveLetter_;
  g.sectorSize = sectorSize_;
  g.width = fat::FatWidth::Fat32;
  g.sectorsPerCluster = std::max<uint32_t>(c.sectorsPerCluster, 1);
  g.rootCluster = state_.rootCluster;
  g.rootSectors = fat::kFixedRootSectors;
  g.dataStart = c.dataStart;
  const auto total = static_cast<uint64_t>(std::max<int64_t>(source_.TotalSectors(), 0));
  const uint64_t first = c.partitionStart > total ? total : c.partitionStart + c.dataStart;
  g.totalSectors = total;
  // Clusters reach as far as the medium does; no FAT says where they end.
  g.clusterCount = first < total ? static_cast<uint32_t>(std::min<uint64_t>(
                                       (total - first) / g.sectorsPerCluster, fat::kMaxFormattedCluster - 1))
                                 : 0;
  return g;
}

void CProfessionalFatRecovery::UseCandidateForProbes(int32_t candidate) {
  probeVolume_.geometry = GeometryOf(state_.candidates[static_cast<size_t>(candidate)].geometry);
}

}  // namespace kestrova
