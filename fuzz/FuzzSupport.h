#pragma once
// Shared pieces of the fuzz targets: a private scratch folder per process,
// whole-file writes, and an in-memory medium with optional short reads.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sources/BlockDevice.h"
#include "sources/SectorSource.h"

namespace kestrova::fuzz {

// A folder made once per process under TMPDIR and removed at exit; targets
// clear what they put in it before every input.
inline const std::string& ScratchFolder() {
  // Never destroyed: the exit handler that removes the folder still needs it.
  static const std::string* const folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/kestrova-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return new std::string(pattern + "/");
  }();
  static const bool cleanup = [] {
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(*folder, ec);
    });
    return true;
  }();
  (void)cleanup;
  return *folder;
}

// An empty sub-folder of the scratch folder, ending with '/'.
inline std::string FreshFolder(const std::string& name) {
  const std::string path = ScratchFolder() + name;
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  std::filesystem::create_directories(path, ec);
  return path + "/";
}

// False when the file could not be written whole (a name from the input may
// not be a usable file name).
inline bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool whole = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && whole;
}

// What a medium does wrong: reads cut at `maxRead` bytes (0: never), one
// sector that fails, and reads that return nothing from a byte offset on.
struct MediumFaults {
  size_t maxRead = 0;
  uint64_t failSector = UINT64_MAX;
  uint64_t zeroReadAfterBytes = UINT64_MAX;
};

// Whole sectors of `bytes` (zero-padded) as a medium with `faults`.
inline void OpenMemory(SectorSource& source, std::vector<uint8_t> bytes, int32_t sectorSize,
                       const MediumFaults& faults) {
  const size_t unit = static_cast<size_t>(sectorSize);
  bytes.resize(std::max<size_t>(1, (bytes.size() + unit - 1) / unit) * unit);
  const auto sectors = static_cast<int64_t>(bytes.size() / unit);
  auto device = std::make_unique<MemoryBlockDevice>(std::move(bytes), static_cast<uint32_t>(sectorSize));
  device->SetMaxReadBytes(faults.maxRead);
  if (faults.failSector != UINT64_MAX) device->FailSector(faults.failSector);
  device->SetZeroReadAfterBytes(faults.zeroReadAfterBytes);
  source.OpenDevice(std::move(device), sectors);
}

// A medium whose reads are only cut at `maxRead` bytes (0: never).
inline void OpenMemory(SectorSource& source, std::vector<uint8_t> bytes, int32_t sectorSize, size_t maxRead) {
  MediumFaults faults;
  faults.maxRead = maxRead;
  OpenMemory(source, std::move(bytes), sectorSize, faults);
}

// A short-read bound picked by one input byte: none most of the time, else
// a size that splits sectors.
inline size_t MaxReadFromByte(uint8_t b) {
  static constexpr size_t kChoices[] = {0, 0, 0, 0, 1, 100, 511, 700, 4096, 5000, 65535, 0, 0, 0, 0, 0};
  return kChoices[b & 0x0F];
}

// Faults picked by one settings byte: the low half picks the short-read
// bound, the high half rarely a failing sector or a medium that stops
// answering (both somewhere among the first few hundred sectors).
inline MediumFaults FaultsFromByte(uint8_t b) {
  MediumFaults faults;
  faults.maxRead = MaxReadFromByte(b);
  const uint64_t place = 8 + uint64_t{37} * (b >> 6);
  if ((b & 0x30) == 0x10) faults.failSector = place;
  if ((b & 0x30) == 0x20) faults.zeroReadAfterBytes = place * 512;
  return faults;
}

}  // namespace kestrova::fuzz
