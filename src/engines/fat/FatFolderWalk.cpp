/*
 * Walks the folder tree breadth first from the root cluster and turns deleted files, and files in
 * deleted folders, into scan-log records. Run takes clusters from queue_, skips those already in
 * visited_, and scans each folder's blocks along its FAT chain entry by entry. AddFolder queues
 * subfolders and keeps them in folders_ with their parent cluster. AddFile writes a record and
 * marks the folders above it in found_. After the walk, WriteFolderRecords writes one record per
 * marked folder so each file's folders are in the log as well.
 */
#include "engines/fat/FatFolderWalk.h"

#include <algorithm>
#include <cstring>

#include "core/Text.h"
#include "engines/fatformat/FatDirEntry.h"
#include "engines/fatformat/FatTime.h"
#include "scanlog/ScanLog.h"

namespace kestrova::fat {

FatFolderWalk::FatFolderWalk(FatVolume& volume, ScanLog& log, QuickScanProgress& progress)
    : volume_(volume), log_(log), progress_(progress), probes_(volume) {
  const FatGeometry& g = volume.geometry;
  // One buffer serves every block, so it must hold either a cluster or the whole FAT12/16 fixed
  // root, whichever is larger.
  block_.resize(
      std::max<size_t>(g.ClusterBytes(), size_t{g.rootSectors} * static_cast<size_t>(g.sectorSize)));
}

Result FatFolderWalk::Run() {
  queue_.push_back(volume_.geometry.rootCluster);
  if (const Result r = progress_.Start(); r != kSuccess) return r;
  Result stop = kSuccess;
  while (!queue_.empty() && stop == kSuccess) {
    const uint32_t cluster = queue_.front();
    queue_.pop_front();
    // A cluster reached twice, through a second entry or a ring of folders, is scanned only once.
    if (!visited_.insert(cluster).second) continue;
    ScanFolder(cluster);
    // A progress answer other than success ends the loop after the current folder.
    stop = progress_.Tick();
  }
  if (stop == kSuccess) stop = progress_.WalkDone();
  // Also after a stop: the files already written stay reachable in the tree.
  WriteFolderRecords();
  log_.Flush();
  if (stop != kSuccess) return stop;
  return progress_.Finished();
}

void FatFolderWalk::ScanFolder(uint32_t first) {
  const FatGeometry& g = volume_.geometry;
  // On FAT12/16 the root is cluster 0, which is not a data cluster; it is read in one block of
  // rootSectors and has no FAT chain.
  const bool fixedRoot = first == 0 && !g.IsFat32();
  if (!fixedRoot && !g.IsDataCluster(first)) return;
  FolderState state;
  state.current = first;
  const auto known = folders_.find(first);
  // A folder found through a deleted entry, or inside a deleted folder, passes its deleted state
  // on, so every file in it is recorded.
  if (known != folders_.end()) state.deleted = known->second.record.isDeleted != 0;

  const uint32_t blockBytes =
      fixedRoot ? g.rootSectors * static_cast<uint32_t>(g.sectorSize) : g.ClusterBytes();
  const auto sectorSize = static_cast<uint64_t>(g.sectorSize);
  std::unordered_set<uint32_t> chain;
  uint32_t cluster = first;
  for (bool firstBlock = true;; firstBlock = false) {
    const int64_t sector = g.ClusterToSector(cluster);
    uint32_t got = 0;
    if (volume_.ReadAt(sector, blockBytes, block_.data(), got) != kSuccess || got == 0) {
      ++unreadable_;
      return;
    }
    const ByteReader block(block_.data(), got);
    // A deleted folder whose first cluster was reused holds someone else's data.
    if (firstBlock && known != folders_.end() && first != g.rootCluster && !StartsLikeFolder(block)) return;
    for (uint64_t offset = 0; offset + kDirEntrySize <= got; offset += kDirEntrySize) {
      // The sector that holds the entry: with 512-byte sectors, the entry at offset 1056 lies two
      // sectors after the block's first.
      const uint64_t entrySector = static_cast<uint64_t>(sector) + offset / sectorSize;
      if (ScanEntry(block, offset, entrySector, state) == EntryOutcome::EndOfFolder) return;
    }
    if (fixedRoot) return;
    chain.insert(cluster);
    uint32_t next = 0;
    // A chain that comes back to one of its clusters would repeat forever.
    if (volume_.fat.NextCluster(cluster, next) != kSuccess || next == 0 || chain.count(next) != 0) return;
    cluster = next;
  }
}

bool FatFolderWalk::StartsLikeFolder(const ByteReader& block) const {
  // A folder's first cluster begins with its "." entry, which has the folder attribute at byte 11,
  // followed by the ".." entry 32 bytes later.
  return block.Matches(0, ". ") && block.u8(11) == kAttrFolder && block.Matches(32, "..");
}

FatFolderWalk::EntryOutcome FatFolderWalk::ScanEntry(const ByteReader& block, uint64_t offset,
                                                     uint64_t entrySector, FolderState& state) {
  const DirEntryView e{block, offset};
  // A first byte of 0 marks the end of the folder's entries; nothing after it is read.
  if (e.FirstByte() == 0) return EntryOutcome::EndOfFolder;
  if (!IsPlausibleDirEntry(block, offset)) {
    // An implausible entry also drops any long-name parts gathered so far, so they cannot attach
    // to a later entry.
    state.longName.Clear();
    return EntryOutcome::Next;
  }
  if (e.IsLongNamePart()) {
    // More parts than a name can have: the folder's contents are not trusted further.
    return state.longName.AddPart(block, offset) ? EntryOutcome::Next : EntryOutcome::EndOfFolder;
  }
  // The gathered long name belongs to this short entry; it is cleared whatever kind of entry this
  // is.
  const std::string name = state.longName.HasName() ? state.longName.Name() : ShortName(block, offset);
  state.longName.Clear();
  if (e.IsFolder()) {
    if (block.Matches(offset, ".          ")) {
      const FatGeometry& g = volume_.geometry;
      const uint32_t own = (g.IsFat32() ? uint32_t{e.ClusterHigh()} << 16 : 0) | e.ClusterLow();
      // The "." entry gives the folder's own cluster; it replaces the cluster the scan started
      // from only when it is a data cluster, and serves as the parent and folder key for what
      // follows.
      if (g.IsDataCluster(own)) state.current = own;
    } else if (!block.Matches(offset, "..         ")) {
      AddFolder(block, offset, name, state);
    }
  } else if (e.IsFile() && (e.IsDeleted() || state.deleted)) {
    AddFile(block, offset, entrySector, name, state);
  }
  return EntryOutcome::Next;
}

FoundItemRecord FatFolderWalk::BaseRecord(const ByteReader& block, uint64_t offset,
                                          const std::string& name) const {
  const FatGeometry& g = volume_.geometry;
  FoundItemRecord r = EmptyRecord();
  r.driveLetter = g.driveLetter;
  r.engineKind = static_cast<int32_t>(EngineKind::FastFat);
  r.isIntact = 1;
  r.clusterBytes = static_cast<int32_t>(g.ClusterBytes());
  const EntryTimes t = DecodeEntryTimes(block, offset);
  r.creationTime = t.creation;
  r.accessTime = t.access;
  r.writeTime = t.write;
  r.dataStartSector = g.dataStart;
  CopyToField(r.name, sizeof r.name, name);
  return r;
}

void FatFolderWalk::AddFolder(const ByteReader& block, uint64_t offset, const std::string& name,
                              FolderState& state) {
  const FatGeometry& g = volume_.geometry;
  const DirEntryView e{block, offset};
  // On FAT32 the cluster number is high word << 16 | low word; on FAT12/16 only the low word
  // counts.
  uint32_t cluster = (g.IsFat32() ? uint32_t{e.ClusterHigh()} << 16 : 0) | e.ClusterLow();
  if (g.IsFat32() && e.IsDeleted() && e.ClusterHigh() == 0)
    cluster = probes_.ProbeFolderHighWord(e.ClusterLow());
  // Entries that point at the folder itself, the root or outside the data
  // area cannot be walked.
  if (cluster == 0 || cluster == state.current || cluster == g.rootCluster || !g.IsDataCluster(cluster))
    return;
  FolderNode node;
  node.record = BaseRecord(block, offset, name);
  node.record.isFolder = 1;
  node.record.isDeleted = e.IsDeleted() || state.deleted ? 1 : 0;
  node.record.firstUnit = static_cast<int32_t>(cluster);
  node.parent = state.current;
  queue_.push_back(cluster);
  // A cluster met again replaces the earlier node; the second queue entry is then skipped as
  // already visited.
  folders_[cluster] = node;
}

void FatFolderWalk::AddFile(const ByteReader& block, uint64_t offset, uint64_t entrySector,
                            const std::string& name, const FolderState& state) {
  const FatGeometry& g = volume_.geometry;
  const DirEntryView e{block, offset};
  const std::string_view extension = ExtensionOf(name);
  uint32_t first = (g.IsFat32() ? uint32_t{e.ClusterHigh()} << 16 : 0) | e.ClusterLow();
  if (g.IsFat32() && e.IsDeleted() && e.ClusterHigh() == 0)
    first = probes_.ProbeFileHighWord(e.ClusterLow(), extension);

  FoundItemRecord r = BaseRecord(block, offset, name);
  r.firstUnit = static_cast<int32_t>(first);
  r.fileSize = e.Size();
  r.entrySector = entrySector;
  r.partitionStartSector = g.partitionStart;
  // isIntact is set again here from the probe's check of the file's first sector.
  r.isIntact = probes_.FirstSectorIntact(first, r.fileSize, extension);
  FoundItemRecord* slot = log_.AllocateRecord();
  // When the log hands out no more slots, the file is dropped without a record.
  if (slot == nullptr) return;
  r.recordIndex = static_cast<int32_t>(log_.RecordIndexOfLast());
  std::memcpy(slot, &r, sizeof r);
  log_.Register(MakeFolderKey(state.current, DepthOf(state.current)), log_.RecordIndexOfLast(), 0, nullptr);
  MarkFoundFolders(state.current);
}

void FatFolderWalk::MarkFoundFolders(uint32_t cluster) {
  const uint32_t root = volume_.geometry.rootCluster;
  uint32_t folder = cluster;
  // Parent links come from the medium and may form a ring: never climb more
  // steps than there are folders.
  for (size_t steps = 0; steps <= folders_.size(); ++steps) {
    // found_ keeps the order in which folders were first marked: the file's own folder first, then
    // its ancestors.
    if (foundSet_.insert(folder).second) found_.push_back(folder);
    const auto it = folders_.find(folder);
    // The climb ends at a folder not met as an entry, such as the root, at a self-parent, at the
    // root as parent, or at a parent outside the data area.
    if (it == folders_.end()) return;
    const uint32_t parent = it->second.parent;
    if (parent == folder || parent == root || !volume_.geometry.IsDataCluster(parent)) return;
    folder = parent;
  }
}

void FatFolderWalk::WriteFolderRecords() {
  for (const uint32_t cluster : found_) {
    const auto it = folders_.find(cluster);
    if (it == folders_.end()) continue;
    FoundItemRecord r = it->second.record;
    // Folder records are written as intact whatever was stored when the folder was met.
    r.isIntact = 1;
    FoundItemRecord* slot = log_.AllocateRecord();
    // Once the log is full, no later folder records are written.
    if (slot == nullptr) return;
    r.recordIndex = static_cast<int32_t>(log_.RecordIndexOfLast());
    std::memcpy(slot, &r, sizeof r);
    const uint32_t parent = it->second.parent;
    log_.Register(MakeFolderKey(parent, DepthOf(parent)), log_.RecordIndexOfLast(),
                  static_cast<uint32_t>(r.firstUnit), r.name);
  }
}

uint32_t FatFolderWalk::DepthOf(uint32_t cluster) {
  const auto it = depths_.find(cluster);
  if (it != depths_.end()) return it->second;
  // Each depth is asked of the probes once per cluster and then taken from depths_.
  const uint32_t depth = probes_.FolderDepth(cluster);
  depths_.emplace(cluster, depth);
  return depth;
}

}  // namespace kestrova::fat
