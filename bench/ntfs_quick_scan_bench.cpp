// Times one NTFS quick scan of an image, as the engine runs it for the user:
// open, both passes, scan log written. Prints the counts and the seconds.
//   kestrova_ntfs_quick_scan_bench IMAGE
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engines/ntfs/CFastNtfsRecovery.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s IMAGE\n", argv[0]);
    return 2;
  }
  std::string logs = (std::filesystem::temp_directory_path() / "kestrova-bench-XXXXXX").string();
  if (::mkdtemp(logs.data()) == nullptr) return 1;

  const auto start = std::chrono::steady_clock::now();
  kestrova::CFastNtfsRecovery engine;
  engine.SetScanLogFolder(logs);
  kestrova::Result r = engine.OpenImageSource(argv[1], 0);
  if (r == kestrova::kSuccess) r = engine.Scan();
  uint32_t files = 0;
  if (r == kestrova::kSuccess) r = engine.CountFiles(nullptr, 0, files);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::error_code ec;
  std::filesystem::remove_all(logs, ec);
  if (r != kestrova::kSuccess) {
    std::fprintf(stderr, "scan failed: %d\n", r);
    return 1;
  }
  std::printf("files %u records %llu folders-on-chains %zu seconds %.3f\n", files,
              static_cast<unsigned long long>(engine.GetFoundCount()), engine.AncestorFolderList().size(),
              seconds);
  return 0;
}
