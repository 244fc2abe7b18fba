// A fuzzed resume index ("config" in a private working folder): loading it,
// then looking up the volumes and images its records name, which settles
// (and may delete) scan folders, but only inside the working folder.
#include "FuzzBodies.h"
#include "FuzzSupport.h"
#include "app/ScanResumeIndex.h"

using namespace kestrova;

namespace {

constexpr size_t kMaxInputBytes = size_t{1} << 20;
constexpr size_t kMaxLookups = 8;

uint64_t NoFreeBytes(int32_t, int64_t) { return 0; }

}  // namespace

int fuzz::ResumeIndexBody(const uint8_t* data, size_t size) {
  if (size > kMaxInputBytes) return 0;
  const std::string work = fuzz::FreshFolder("work");
  if (!fuzz::WriteFile(work + "config", data, size)) std::abort();

  ScanResumeIndex index(work);
  index.SetFreeBytesQueryForTesting(&NoFreeBytes);
  const std::vector<ScanResumeRecord> records = index.Records();
  for (size_t i = 0; i < records.size() && i < kMaxLookups; ++i) {
    const ScanResumeRecord& r = records[i];
    ScanResumeRecord out;
    if (r.imagePath.empty()) {
      (void)index.FindForVolume(r.diskNumber, r.firstSector, r.sectorCount, 0, out);
    } else {
      (void)index.FindForImage(r.imagePath, out);
    }
    (void)index.CurrentFolder();
  }
  index.BeginNewScan();
  (void)index.CurrentFolder();
  return 0;
}
