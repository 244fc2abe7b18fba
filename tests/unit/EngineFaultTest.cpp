// Every engine's scan and recovery over a medium that fails: an unreadable
// sector inside one file's data, reads cut short, and a medium that stops
// answering part-way. The scan goes on, the damaged file reports the read
// fault, and every other file still comes back byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engines/IFileRecoveryParse.h"
#include "engines/fat/CFastFatRecovery.h"
#include "engines/fat/CProfessionalFatRecovery.h"
#include "engines/fatformat/IsFatDirectorySector.h"
#include "engines/filetype/CFileTypeRecovery.h"
#include "engines/filetype/CarveContext.h"
#include "engines/ntfs/CFastNtfsRecovery.h"
#include "engines/ntfs/CProfessionalNtfsRecovery.h"
#include "sources/BlockDevice.h"
#include "sources/SectorSource.h"
#include "unit/TestSupport.h"

namespace kestrova {
namespace {

using test::TempDir;

constexpr size_t kSector = 512;

// A medium with at most one kind of fault. The defaults (no fail sector, no zero cut) leave the
// bytes as they are. Each Open builds a fresh device over the same bytes, so the engine's source
// and the test's own sweep never share read state; `bytes` must outlive every source opened from
// it.
struct Medium {
  const std::vector<uint8_t>* bytes = nullptr;
  uint64_t failSector = UINT64_MAX;
  size_t maxRead = 0;
  uint64_t zeroAfterBytes = UINT64_MAX;

  SectorSource Open() const {
    auto device = std::make_unique<MemoryBlockDevice>(*bytes);
    if (failSector != UINT64_MAX) device->FailSector(failSector);
    device->SetMaxReadBytes(maxRead);
    device->SetZeroReadAfterBytes(zeroAfterBytes);
    SectorSource source;
    // The sector count rounds down. SetUp trims the fixture to whole sectors, so no tail bytes are
    // left unreadable through the source.
    source.OpenDevice(std::move(device), static_cast<int64_t>(bytes->size() / kSector));
    return source;
  }
};

// A whole file in one piece (the fixtures run to tens of MiB).
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // A missing file gives an empty vector, which then compares unequal to any expected content
  // instead of failing here.
  if (f == nullptr) return bytes;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

// Reads one sector for a sweep; false when the medium does not give it.
bool ReadOne(SectorSource& source, uint64_t sector, std::vector<uint8_t>& out) {
  out.resize(kSector);
  int32_t got = 0;
  // A short read counts as not given: both the result and exactly one sector must come back.
  return source.ReadSectors(out.data(), static_cast<int64_t>(sector), 1, kSector, &got) == kSuccess &&
         got == 1;
}

// Keeps the engine alive after the scan, because listing and recovery must go through the same
// engine that scanned.
struct Scanned {
  std::unique_ptr<IFileRecoveryParse> engine;
  Result scanResult = kSuccess;
};

Scanned FatQuick(const Medium& m, const std::string& logs) {
  auto engine = std::make_unique<CFastFatRecovery>();
  engine->SetScanLogFolder(logs);
  SectorSource source = m.Open();
  const auto sectors = static_cast<uint64_t>(source.TotalSectors());
  EXPECT_EQ(engine->OpenSource(std::move(source), 0, sectors, 7), kSuccess);
  const Result r = engine->Scan();
  return {std::move(engine), r};
}

Scanned FatFormatted(const Medium& m, const std::string& logs) {
  auto engine = std::make_unique<CProfessionalFatRecovery>();
  engine->SetScanLogFolder(logs);
  // Two sources: one moves into the engine, the other serves this loop. The sweep's reads and
  // faults therefore run apart from the engine's own reads.
  SectorSource sweep = m.Open();
  const auto sectors = static_cast<uint64_t>(sweep.TotalSectors());
  EXPECT_EQ(engine->OpenSource(m.Open(), 0, sectors, 7), kSuccess);
  EXPECT_EQ(engine->BeginFormattedLog(), kSuccess);
  engine->AddBootSectorGeometry();
  std::vector<uint8_t> sector;
  for (uint64_t s = 0; s < sectors; ++s) {
    // An unreadable sector is only left unclassified; the sweep goes on to the next one.
    if (!ReadOne(sweep, s, sector)) continue;
    // The else-if order matters: a sector that passes both tests goes only to OnDirectoryStart.
    if (CProfessionalFatRecovery::IsDirectoryStart(sector)) {
      engine->OnDirectoryStart(sector, s);
    } else if (fat::IsFatDirectorySector(sector.data(), kSector)) {
      engine->OnDirectorySector(sector, s);
    }
  }
  const Result r = engine->FinishSweep();
  return {std::move(engine), r};
}

Scanned NtfsQuick(const Medium& m, const std::string& logs) {
  auto engine = std::make_unique<CFastNtfsRecovery>();
  engine->SetScanLogFolder(logs);
  SectorSource source = m.Open();
  const auto sectors = static_cast<uint64_t>(source.TotalSectors());
  EXPECT_EQ(engine->OpenSource(std::move(source), 0, sectors, 7), kSuccess);
  const Result r = engine->Scan();
  return {std::move(engine), r};
}

Scanned NtfsFormatted(const Medium& m, const std::string& logs) {
  auto engine = std::make_unique<CProfessionalNtfsRecovery>();
  engine->SetScanLogFolder(logs);
  SectorSource sweep = m.Open();
  const auto sectors = static_cast<uint64_t>(sweep.TotalSectors());
  EXPECT_EQ(engine->OpenSource(m.Open(), 0, sectors, 7), kSuccess);
  EXPECT_EQ(engine->StartNtfsScanLog({}), kSuccess);
  std::vector<uint8_t> record;
  // Records are offered as two sectors (1024 bytes), so the loop stops one short of the end to
  // keep s + 1 in range. If the second sector fails, only the first 512 bytes are tested. `next`
  // is declared afresh so no earlier sector leaks in.
  for (uint64_t s = 0; s + 1 < sectors; ++s) {
    if (!ReadOne(sweep, s, record)) continue;
    std::vector<uint8_t> next;
    if (ReadOne(sweep, s + 1, next)) record.insert(record.end(), next.begin(), next.end());
    if (engine->IsSweptFileRecord(record)) engine->OfferSweptRecord(record, s);
  }
  const Result r = engine->ListFolderCandidates();
  return {std::move(engine), r};
}

Scanned Carving(const Medium& m, const std::string& logs) {
  auto engine = std::make_unique<CFileTypeRecovery>();
  engine->SetScanLogFolder(logs);
  EXPECT_EQ(engine->OpenSourceWithLog(kSector, m.Open(), "File_Type_0_test", 7), kSuccess);
  // The carve context is shared, so it is reset first; otherwise extents or a continuation left by
  // an earlier run would carry into this sweep.
  TheCarveContext().tsExtents.clear();
  TheCarveContext().tsContinuation = false;
  SectorSource sweep = m.Open();
  const auto sectors = static_cast<uint64_t>(sweep.TotalSectors());
  std::vector<uint8_t> sector;
  uint64_t files = 0;
  for (uint64_t s = 0; s < sectors;) {
    uint64_t skip = 1;
    const Result r = ReadOne(sweep, s, sector) ? engine->CarveAtSector(kSector, sector.data(), kSector, s, s,
                                                                       sectors, -1, &sweep, skip, files)
                                               : kErrorReadFault;
    // After a successful carve the sweep jumps by the engine's skip, for example 10 sectors past a
    // 10-sector file. A failed or unreadable sector, or a skip of 0, moves on by one sector, so
    // the loop always ends.
    s += r == kSuccess && skip > 0 ? skip : 1;
  }
  return {std::move(engine), kSuccess};
}

// Every file the listing tree reaches, by path.
std::map<std::string, FoundItemRecord> Files(IFileRecoveryParse& engine) {
  std::map<std::string, FoundItemRecord> files;
  struct Node {
    std::string path;
    FoundItemRecord record;
    int32_t depth;
  };
  // The walk is depth-first over an explicit stack. The root has no record, so it passes nullptr.
  // The 10000-listing cap bounds the walk on a looping folder tree.
  std::vector<Node> pending{{"/", EmptyRecord(), 0}};
  for (int listings = 0; !pending.empty() && listings < 10000; ++listings) {
    const Node n = pending.back();
    pending.pop_back();
    std::vector<FoundItemRecord> children;
    engine.ListChildren(n.path == "/" ? nullptr : &n.record, n.depth, children);
    for (const FoundItemRecord& r : children) {
      // Folder paths keep a trailing slash, so "/" then "DOCS/" then "A.TXT" gives "/DOCS/A.TXT".
      // emplace keeps the first file listed under a repeated path.
      const std::string path = n.path + std::string(r.Name()) + (r.isFolder != 0 ? "/" : "");
      if (r.isFolder != 0) {
        pending.push_back({path, r, n.depth + 1});
      } else {
        files.emplace(path, r);
      }
    }
  }
  return files;
}

// A file whose content lies in one piece on the medium, and where.
struct Placed {
  std::string path;
  std::vector<uint8_t> content;
  uint64_t firstSector = 0;
  // One past the content's last byte: firstSector 100 with 1500 bytes gives 51200 + 1500 = 52700.
  uint64_t EndByte() const { return firstSector * kSector + content.size(); }
};

// Recovers every file of at least two sectors from a faultless scan and
// finds where each lies whole on the medium (sector-aligned, met once).
std::vector<Placed> PlaceFiles(IFileRecoveryParse& engine, const std::vector<uint8_t>& medium,
                               const std::string& out) {
  std::vector<Placed> placed;
  int n = 0;
  for (const auto& [path, record] : Files(engine)) {
    // Files under two sectors are skipped, since the tests fail a file's second sector.
    if (record.fileSize < 2 * kSector) continue;
    const std::string target = out + "/" + std::to_string(n++);
    if (engine.Recover(&record, target, 1) != kSuccess) continue;
    Placed p{path, ReadFile(target), 0};
    int matches = 0;
    // Every sector boundary is tried. A file whose bytes appear at more than one place is dropped,
    // because its position on the medium cannot be told.
    for (size_t o = 0; o + p.content.size() <= medium.size(); o += kSector) {
      if (std::memcmp(medium.data() + o, p.content.data(), p.content.size()) != 0) continue;
      p.firstSector = o / kSector;
      ++matches;
    }
    if (matches == 1) placed.push_back(std::move(p));
  }
  return placed;
}

struct EngineCase {
  const char* name;
  const char* fixture;
  std::function<Scanned(const Medium&, const std::string&)> scan;
};

class EngineFault : public ::testing::TestWithParam<EngineCase> {
 protected:
  void SetUp() override {
    // Without the fixture the whole case is skipped, not failed.
    const std::string path = test::FixturePath(GetParam().fixture);
    if (path.empty()) GTEST_SKIP() << GetParam().fixture << " is missing (tests/fixtures/make_all.sh)";
    bytes_ = ReadFile(path);
    bytes_.resize(bytes_.size() / kSector * kSector);
    Scanned clean = Run({&bytes_});
    ASSERT_EQ(clean.scanResult, kSuccess);
    cleanFiles_ = Files(*clean.engine);
    placed_ = PlaceFiles(*clean.engine, bytes_, dirs_.emplace_back(std::make_unique<TempDir>())->path());
    // At least two files are needed so that one besides the victim remains to check.
    ASSERT_GE(placed_.size(), 2u) << "too few whole files to take one away";
    // The victim: the largest file; the failing sector its second.
    victim_ = *std::max_element(placed_.begin(), placed_.end(), [](const Placed& a, const Placed& b) {
      return a.content.size() < b.content.size();
    });
  }

  Scanned Run(const Medium& m) {
    // Each run logs into its own temporary folder, given with a trailing slash. dirs_ keeps every
    // folder until the test ends.
    return GetParam().scan(m, dirs_.emplace_back(std::make_unique<TempDir>())->path() + "/");
  }

  // Recovers `path` from `files` into a fresh folder: the result and bytes.
  std::pair<Result, std::vector<uint8_t>> Recover(IFileRecoveryParse& engine,
                                                  const std::map<std::string, FoundItemRecord>& files,
                                                  const std::string& path) {
    const auto it = files.find(path);
    // -1 marks a path the engine no longer lists, which is kept apart from any engine result.
    if (it == files.end()) return {-1, {}};
    const std::string target = dirs_.emplace_back(std::make_unique<TempDir>())->path() + "/file";
    const Result r = engine.Recover(&it->second, target, 1);
    return {r, ReadFile(target)};
  }

  // The Medium passed to Run points at bytes_, so it must stay unchanged while runs are made.
  std::vector<uint8_t> bytes_;
  std::vector<std::unique_ptr<TempDir>> dirs_;
  std::map<std::string, FoundItemRecord> cleanFiles_;
  std::vector<Placed> placed_;
  Placed victim_;
};

TEST_P(EngineFault, UnreadableSectorFailsOnlyTheFileItBelongsTo) {
  // For a victim at sector 300, sector 301 fails. Any other placed file whose span covers 301 is
  // skipped as well.
  const uint64_t bad = victim_.firstSector + 1;
  Scanned faulty = Run({&bytes_, bad});
  EXPECT_EQ(faulty.scanResult, kSuccess);
  const auto files = Files(*faulty.engine);
  EXPECT_EQ(Recover(*faulty.engine, files, victim_.path).first, kErrorReadFault);
  for (const Placed& p : placed_) {
    if (p.path == victim_.path || (bad >= p.firstSector && bad * kSector < p.EndByte())) continue;
    const auto [result, content] = Recover(*faulty.engine, files, p.path);
    EXPECT_EQ(result, kSuccess) << p.path;
    EXPECT_EQ(content, p.content) << p.path;
  }
}

TEST_P(EngineFault, ShortReadsChangeNothing) {
  // None of these sizes is a multiple of 512, so reads are cut off in the middle of sectors.
  for (const size_t maxRead : {size_t{1}, size_t{700}, size_t{4097}}) {
    // Byte-by-byte reads of a large volume only take time.
    if (maxRead == 1 && bytes_.size() > (size_t{4} << 20)) continue;
    SCOPED_TRACE(maxRead);
    Scanned cut = Run({&bytes_, UINT64_MAX, maxRead});
    EXPECT_EQ(cut.scanResult, kSuccess);
    const auto files = Files(*cut.engine);
    // The listing must match the clean scan's listing in count, not only in the placed files.
    EXPECT_EQ(files.size(), cleanFiles_.size());
    for (const Placed& p : placed_) {
      const auto [result, content] = Recover(*cut.engine, files, p.path);
      EXPECT_EQ(result, kSuccess) << p.path;
      EXPECT_EQ(content, p.content) << p.path;
    }
  }
}

// Reads from the victim's second sector on give no bytes at all: the scan
// still ends, the victim reports a failure, files wholly before still copy.
TEST_P(EngineFault, MediumThatStopsAnsweringEndsTheScanAndFailsOnlyLaterFiles) {
  // For a victim at sector 300, reads return nothing from byte 301 * 512 = 154112 on. The scan's
  // result is not checked here.
  const uint64_t zeroFrom = (victim_.firstSector + 1) * kSector;
  Scanned cut = Run({&bytes_, UINT64_MAX, 0, zeroFrom});
  const auto files = Files(*cut.engine);
  const auto [victimResult, victimContent] = Recover(*cut.engine, files, victim_.path);
  // The victim may not be listed at all when its entry lies past the cut; that case gives -1 and
  // is accepted.
  if (victimResult != -1) {
    EXPECT_NE(victimResult, kSuccess);
  }
  for (const Placed& p : placed_) {
    // Only files ending at or before the cut are required to come back.
    if (p.EndByte() > zeroFrom) continue;
    const auto [result, content] = Recover(*cut.engine, files, p.path);
    EXPECT_EQ(result, kSuccess) << p.path;
    EXPECT_EQ(content, p.content) << p.path;
  }
}

// Test names come from EngineCase::name, so the two FAT cases, which share one fixture, still get
// distinct names.
INSTANTIATE_TEST_SUITE_P(Engines, EngineFault,
                         ::testing::Values(EngineCase{"FatQuick", "fat12-deleted.img", &FatQuick},
                                           EngineCase{"FatFormatted", "fat12-deleted.img", &FatFormatted},
                                           EngineCase{"NtfsQuick", "ntfs-deleted.img", &NtfsQuick},
                                           EngineCase{"NtfsFormatted", "ntfs-formatted.img", &NtfsFormatted},
                                           EngineCase{"Carving", "carve-512.img", &Carving}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrova
