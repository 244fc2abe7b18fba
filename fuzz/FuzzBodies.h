#pragma once
// The body of every fuzz target as a plain function, so the libFuzzer
// programs and the unit tests (which replay fuzz/<target>/malformed/) run
// the same code. Each returns 0, as libFuzzer wants.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kestrova::fuzz {

int FatBody(const uint8_t* data, size_t size);
int FatFormattedBody(const uint8_t* data, size_t size);
int NtfsBody(const uint8_t* data, size_t size);
int NtfsScanBody(const uint8_t* data, size_t size);
int CarveBody(const uint8_t* data, size_t size);
int ScanLogBody(const uint8_t* data, size_t size);
int ResumeIndexBody(const uint8_t* data, size_t size);
int LanguageBody(const uint8_t* data, size_t size);

struct FuzzTarget {
  // The program's name; the inputs it once failed on are in fuzz/<name>/malformed/.
  std::string_view name;
  int (*body)(const uint8_t* data, size_t size);
};

inline constexpr FuzzTarget kFuzzTargets[] = {
    {"fat_fuzz", &FatBody},
    {"fat_formatted_fuzz", &FatFormattedBody},
    {"ntfs_fuzz", &NtfsBody},
    {"ntfs_scan_fuzz", &NtfsScanBody},
    {"carve_fuzz", &CarveBody},
    {"scanlog_fuzz", &ScanLogBody},
    {"resume_index_fuzz", &ResumeIndexBody},
    {"language_fuzz", &LanguageBody},
};

}  // namespace kestrova::fuzz
