#include "engines/LostVolumeSearch.h"

#include <algorithm>
#include <span>

#include "core/ByteReader.h"
#include "engines/FileSystemProbes.h"

namespace kestrova {

namespace {

// 4 MiB per read: large enough that the sweep runs at the medium's speed.
constexpr uint64_t kSweepBytes = 4u << 20;

struct Candidate {
  LostVolume volume;
  uint64_t checkSector = 0;  // the FAT's or MFT's first sector, read to confirm
  enum class Check { kFat, kExFatFat, kMft } check = Check::kFat;
  uint8_t media = 0;
};

class Sweep {
 public:
  Sweep(SectorSource& source, uint32_t sectorSize, const std::vector<SectorRange>& known)
      : source_(source),
        sectorSize_(sectorSize),
        known_(known),
        total_(static_cast<uint64_t>(source.TotalSectors())) {
    check_.resize(std::max<uint32_t>(sectorSize, 512));
  }

  // Looks at the sector at `at`, already read into `sector`.
  void Look(std::span<const uint8_t> sector, uint64_t at) {
    const ByteReader r(sector);
    if (r.u8(510) != 0x55 || r.u8(511) != 0xAA) return;
    if (r.Matches(3, "NTFS    ")) {
      LookNtfs(sector, at);
    } else if (r.Matches(3, "EXFAT   ")) {
      LookExFat(r, at);
    } else if (IsFatBootSector(sector.first(512))) {
      LookFat(sector, at);
    }
  }

  std::vector<LostVolume> Accepted() {
    std::sort(found_.begin(), found_.end(), [](const LostVolume& a, const LostVolume& b) {
      return a.firstSector != b.firstSector ? a.firstSector < b.firstSector : a.sectorCount > b.sectorCount;
    });
    // A boot sector inside a volume already taken (an old format's, or a
    // file's) does not start another.
    std::vector<LostVolume> out;
    for (const auto& v : found_) {
      if (!out.empty() && v.firstSector < out.back().firstSector + out.back().sectorCount) continue;
      out.push_back(v);
    }
    return out;
  }

 private:
  // Sectors of the medium per file-system sector; 0 when the file system's
  // sectors are smaller than the medium's or no multiple of them.
  uint64_t Factor(uint32_t bytesPerSector) const {
    if (bytesPerSector < sectorSize_ || bytesPerSector % sectorSize_ != 0) return 0;
    return bytesPerSector / sectorSize_;
  }

  void LookNtfs(std::span<const uint8_t> sector, uint64_t at) {
    if (!IsNtfsBootSector(sector.first(512))) return;
    const ByteReader r(sector);
    const uint64_t factor = Factor(r.u16le(11));
    const uint64_t sectors = r.u64le(40);  // the backup boot sector after them is not counted
    if (factor == 0 || sectors >= total_) return;
    const uint64_t mftOffset = r.u64le(48) * r.u8(13) * factor;
    const uint64_t count = (sectors + 1) * factor;
    Candidate c;
    c.volume.fileSystem = "NTFS";
    c.volume.sectorCount = count;
    c.check = Candidate::Check::kMft;
    // The primary boot sector, or the backup at the volume's last sector.
    for (const uint64_t start : {at, at + factor >= count ? at + factor - count : UINT64_MAX}) {
      if (start == UINT64_MAX) continue;
      c.volume.firstSector = start;
      c.checkSector = start + mftOffset;
      Consider(c);
    }
  }

  void LookExFat(const ByteReader& r, uint64_t at) {
    const uint8_t shift = r.u8(108);
    if (shift < 9 || shift > 12 || r.u8(109) > 25 - shift || (r.u8(110) != 1 && r.u8(110) != 2)) return;
    const uint64_t factor = Factor(1u << shift);
    const uint64_t length = r.u64le(72);
    const uint32_t fatOffset = r.u32le(80);
    if (factor == 0 || fatOffset < 24 || r.u32le(84) == 0 || length == 0 || length >= total_) return;
    if (r.u32le(88) < fatOffset || r.u32le(88) >= length) return;
    Candidate c;
    c.volume.fileSystem = "exFAT";
    c.volume.sectorCount = length * factor;
    c.check = Candidate::Check::kExFatFat;
    // The main boot region, or its backup twelve sectors in.
    for (const uint64_t back : {uint64_t{0}, uint64_t{12} * factor}) {
      if (at < back) continue;
      c.volume.firstSector = at - back;
      c.checkSector = c.volume.firstSector + uint64_t{fatOffset} * factor;
      Consider(c);
    }
  }

  void LookFat(std::span<const uint8_t> sector, uint64_t at) {
    const ByteReader r(sector);
    const uint64_t factor = Factor(r.u16le(11));
    const uint64_t sectors = r.u16le(19) != 0 ? r.u16le(19) : r.u32le(32);
    if (factor == 0 || sectors == 0) return;
    const bool fat32 = IsFat32Bpb(sector.first(512));
    Candidate c;
    c.volume.fileSystem = fat32 ? "FAT32" : "FAT";
    c.volume.sectorCount = sectors * factor;
    c.check = Candidate::Check::kFat;
    c.media = r.u8(21);
    std::vector<uint64_t> backs{0};
    // FAT32 keeps a copy of its boot sector where the BPB says (six sectors in).
    if (fat32 && r.u16le(50) != 0 && r.u16le(50) < r.u16le(14))
      backs.push_back(uint64_t{r.u16le(50)} * factor);
    for (const uint64_t back : backs) {
      if (at < back) continue;
      c.volume.firstSector = at - back;
      c.checkSector = c.volume.firstSector + uint64_t{r.u16le(14)} * factor;
      Consider(c);
    }
  }

  bool OverlapsKnown(const LostVolume& v) const {
    return std::any_of(known_.begin(), known_.end(), [&](const SectorRange& k) {
      // A file system over the whole disk may have been written over the
      // very volumes looked for: only its own boot sector is passed over.
      if (CoversDisk(k, total_)) return v.firstSector == 0;
      return v.firstSector < k.first + k.count && k.first < v.firstSector + v.sectorCount;
    });
  }

  void Consider(const Candidate& c) {
    const LostVolume& v = c.volume;
    if (v.sectorCount == 0 || v.firstSector >= total_ || v.sectorCount > total_ - v.firstSector) return;
    if (c.checkSector >= v.firstSector + v.sectorCount || OverlapsKnown(v)) return;
    for (const auto& f : found_)
      if (f.firstSector == v.firstSector && f.fileSystem == v.fileSystem) return;
    int32_t got = 0;
    if (source_.ReadSectors(check_.data(), static_cast<int64_t>(c.checkSector), 1,
                            static_cast<int32_t>(sectorSize_), &got) != kSuccess)
      return;
    const ByteReader r(check_);
    bool ok = false;
    switch (c.check) {
      case Candidate::Check::kFat: ok = r.u8(0) == c.media && r.u8(1) == 0xFF && r.u8(2) == 0xFF; break;
      case Candidate::Check::kExFatFat: ok = r.u32le(0) == 0xFFFFFFF8 && r.u32le(4) == 0xFFFFFFFF; break;
      case Candidate::Check::kMft: ok = r.Matches(0, "FILE"); break;
    }
    if (ok) found_.push_back(v);
  }

  SectorSource& source_;
  uint32_t sectorSize_;
  const std::vector<SectorRange>& known_;
  uint64_t total_;
  std::vector<uint8_t> check_;
  std::vector<LostVolume> found_;
};

}  // namespace

bool CoversDisk(const SectorRange& known, uint64_t totalSectors) {
  return known.first == 0 && known.count >= totalSectors;
}

namespace {

// The stretches of [0, total) that no range of `known` covers; a volume
// over the whole disk leaves it all to sweep.
std::vector<SectorRange> Uncovered(std::vector<SectorRange> known, uint64_t total) {
  std::erase_if(known, [&](const SectorRange& k) { return CoversDisk(k, total); });
  std::sort(known.begin(), known.end(),
            [](const SectorRange& a, const SectorRange& b) { return a.first < b.first; });
  std::vector<SectorRange> out;
  uint64_t cursor = 0;
  for (const auto& k : known) {
    if (k.first > cursor) out.push_back({cursor, std::min(k.first, total) - cursor});
    cursor = std::max(cursor, k.first + k.count);
    if (cursor >= total) break;
  }
  if (cursor < total) out.push_back({cursor, total - cursor});
  return out;
}

uint8_t TypeOf(const std::string& fileSystem) {
  if (fileSystem == "FAT32") return 0x0B;
  if (fileSystem == "FAT") return 0x06;
  return 0x07;  // NTFS and exFAT share the type
}

}  // namespace

std::vector<LostVolume> SweepForLostVolumes(SectorSource& source, uint32_t sectorSize,
                                            const std::vector<SectorRange>& ranges,
                                            const std::vector<SectorRange>& known,
                                            const SweepProgress& progress) {
  if (sectorSize < 512 || sectorSize > kSweepBytes || !source.IsOpen()) return {};
  Sweep sweep(source, sectorSize, known);
  const uint64_t perRead = kSweepBytes / sectorSize;
  std::vector<uint8_t> block(static_cast<size_t>(perRead * sectorSize));
  uint64_t total = 0;
  for (const auto& range : ranges) total += range.count;
  uint64_t swept = 0;
  const uint64_t end = static_cast<uint64_t>(source.TotalSectors());
  for (const auto& range : ranges) {
    const uint64_t stop = std::min(range.first + range.count, end);
    for (uint64_t at = range.first; at < stop;) {
      const uint64_t n = std::min(perRead, stop - at);
      int32_t got = 0;
      // A read that fails gives the sectors before the fault. The rest of the
      // piece is read sector by sector, so a bad sector hides only itself.
      source.ReadSectors(block.data(), static_cast<int64_t>(at), static_cast<int32_t>(n),
                         static_cast<int32_t>(sectorSize), &got);
      for (int32_t i = 0; i < got; ++i)
        sweep.Look(std::span<const uint8_t>(block.data() + static_cast<size_t>(i) * sectorSize, sectorSize),
                   at + static_cast<uint64_t>(i));
      for (uint64_t s = at + static_cast<uint64_t>(std::max(got, 0)) + 1; s < at + n; ++s) {
        int32_t one = 0;
        source.ReadSectors(block.data(), static_cast<int64_t>(s), 1, static_cast<int32_t>(sectorSize), &one);
        if (one == 1) sweep.Look(std::span<const uint8_t>(block.data(), sectorSize), s);
      }
      at += n;
      swept += n;
      if (progress && !progress(swept, total)) return sweep.Accepted();
    }
  }
  return sweep.Accepted();
}

Result AppendLostVolumes(int32_t disk, uint32_t sectorSize, std::vector<VolumeEntry>& entries,
                         const SweepProgress& progress) {
  SectorSource source;
  if (const Result r = source.OpenDisk(disk); r != kSuccess) return r;
  std::vector<SectorRange> known;
  uint16_t last = 0;
  for (const VolumeEntry& e : entries) {
    last = std::max(last, e.letter);
    if (e.diskNumber == disk && KindOf(e) == VolumeKind::kVolume)
      known.push_back({static_cast<uint64_t>(e.firstSector), static_cast<uint64_t>(e.sectorCount)});
  }
  const auto total = static_cast<uint64_t>(source.TotalSectors());
  for (const LostVolume& v :
       SweepForLostVolumes(source, sectorSize, Uncovered(known, total), known, progress)) {
    VolumeEntry e;
    e.letter = ++last;
    e.partitionType = TypeOf(v.fileSystem);
    e.diskNumber = disk;
    e.firstSector = static_cast<int64_t>(v.firstSector);
    e.sectorCount = static_cast<int64_t>(v.sectorCount);
    e.totalBytes = e.usedBytes = e.sectorCount * int64_t{sectorSize};
    e.fileSystem = v.fileSystem;
    e.found = true;
    entries.push_back(std::move(e));
  }
  return kSuccess;
}

}  // namespace kestrova
