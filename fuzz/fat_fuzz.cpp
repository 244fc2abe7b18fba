// A fuzzed FAT volume: the boot-area probes, then a quick scan into a private
// scan-log folder, a walk of the listing tree, a search, and copies of the
// first files found.
#include <span>

#include "FuzzSupport.h"
#include "engines/FileSystemProbes.h"
#include "engines/fat/CFastFatRecovery.h"

using namespace kestrova;

namespace {

// Caps the image at 4 MiB, and bounds how many folders are listed and how many files are copied
// for each input.
constexpr size_t kMaxImageBytes = size_t{4} << 20;
constexpr int kMaxListings = 2000;
constexpr int kMaxCopies = 4;

void Probe(std::span<const uint8_t> bytes) {
  // Every boot-sector probe needs a whole 512-byte sector, so shorter inputs skip all of them.
  if (bytes.size() < 512) return;
  (void)IsNtfsBootSector(bytes);
  (void)IsBitLockerVolume(bytes);
  (void)IsFat1216Bpb(bytes);
  (void)IsFat32Bpb(bytes);
  (void)IsFatBootSector(bytes);
  // The ext superblock is the 1024 bytes at offset 1024, so it is probed only when the input
  // reaches 2048 bytes.
  if (bytes.size() >= 2048) (void)IsExtSuperblock(bytes.subspan(1024, 1024));
  // ClassifyBootArea always gets exactly kBootAreaBytes: shorter inputs are padded with zeros,
  // longer ones are cut.
  std::vector<uint8_t> area(kBootAreaBytes, 0);
  std::copy_n(bytes.begin(), std::min(bytes.size(), area.size()), area.begin());
  (void)FileSystemClassName(ClassifyBootArea(area));
}

void WalkAndCopy(CFastFatRecovery& engine, const std::string& out) {
  // A stack of folders still to list, each with its depth, so the walk goes depth-first.
  std::vector<std::pair<FoundItemRecord, int32_t>> pending;
  std::vector<FoundItemRecord> children;
  int copies = 0;
  // Queues folders at `depth` and copies files until kMaxCopies, naming the copies f0, f1 and so
  // on in `out`.
  auto take = [&](int32_t depth) {
    for (const FoundItemRecord& c : children) {
      if (c.isFolder != 0) {
        pending.emplace_back(c, depth);
      } else if (copies < kMaxCopies) {
        std::string path;
        (void)engine.GetFolderPath(&c, path);
        (void)engine.Recover(&c, out + "f" + std::to_string(copies++), 0);
      }
    }
  };
  // The root is listed with no parent at depth 0, and its children count as depth 1.
  if (engine.ListChildren(nullptr, 0, children) != kSuccess) return;
  take(1);
  for (int listings = 0; !pending.empty() && listings < kMaxListings; ++listings) {
    // The pair is copied out before pop_back, so `folder` stays valid.
    const auto [folder, depth] = pending.back();
    pending.pop_back();
    children.clear();
    uint32_t count = 0;
    (void)engine.CountFiles(&folder, depth, count);
    if (engine.ListChildren(&folder, depth, children) == kSuccess) take(depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxImageBytes) return 0;
  Probe({data, size});

  const std::string image = fuzz::FreshFolder("image") + "volume.img";
  std::vector<uint8_t> bytes(data, data + size);
  // Rounds the image up to whole 512-byte sectors with zeros, e.g. 1000 bytes become 1024.
  bytes.resize((bytes.size() + 511) / 512 * 512);
  if (!fuzz::WriteFile(image, bytes.data(), bytes.size())) std::abort();
  const std::string logs = fuzz::FreshFolder("logs");
  const std::string out = fuzz::FreshFolder("out");

  CFastFatRecovery engine;
  engine.SetScanLogFolder(logs);
  if (engine.OpenImageSource(image, 7) != kSuccess) return 0;
  if (engine.Scan() != kSuccess) return 0;
  (void)engine.GetFoundCount();
  WalkAndCopy(engine, out);
  std::vector<FoundItemRecord> found;
  (void)engine.Search("*.*", found);
  return 0;
}
