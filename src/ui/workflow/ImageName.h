#pragma once
// The file name offered for a new disk image: what was copied, its file
// system, its size and the day, so a folder of images explains itself
// ("sdb1-FAT32-100MB-2026-12-13.img").
#include <cstdint>
#include <string>

namespace kestrova::ui {

// `device` is the block device ("/dev/sdb1"); `fileSystem` may be empty (a
// whole disk); `date` is "yyyy-mm-dd".
std::string SuggestedImageName(const std::string& device, const std::string& fileSystem, int64_t bytes,
                               const std::string& date);

}  // namespace kestrova::ui
