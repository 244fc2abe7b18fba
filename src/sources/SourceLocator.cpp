/*
 * Turns the text a user gives as a source into a SourceLocator. disk:N forms are parsed here and
 * checked against the disk's size. Other text is tested as a path: a missing path is tried as an
 * image part, a block device that maps to a numbered disk becomes a range of that disk, and
 * anything else is read as an image file.
 */
#include "sources/SourceLocator.h"

#include <charconv>
#include <vector>

#include "platform/BlockDevices.h"
#include "platform/FileHandle.h"
#include "sources/SourceEntries.h"

namespace kestrova {

namespace {

bool ParseU64(const std::string& s, uint64_t& v) {
  if (s.empty()) return false;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size();
}

// Always yields at least one part and keeps empty fields: "5:" gives "5" and "", so a trailing
// colon fails later when parsed.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t begin = 0;
  for (;;) {
    const size_t at = s.find(sep, begin);
    parts.push_back(s.substr(begin, at - begin));
    if (at == std::string::npos) break;
    begin = at + 1;
  }
  return parts;
}

Result DiskSectors(int disk, uint64_t& count, uint32_t& sectorSize) {
  platform::FileHandle h;
  if (const Result r = h.OpenReadOnly(platform::DiskPath(disk)); r != kSuccess) return r;
  sectorSize = platform::LogicalSectorSize(h);
  uint64_t bytes = 0;
  if (const Result r = h.Size(bytes); r != kSuccess) return r;
  // Only whole logical sectors count; a trailing partial sector is dropped.
  count = bytes / sectorSize;
  return kSuccess;
}

}  // namespace

Result ResolveSourceLocator(const std::string& text, SourceLocator& out, const LostVolumeSearch& search) {
  out = SourceLocator{};
  // rfind anchored at position 0 matches only a prefix, so this is a starts-with test.
  if (text.rfind("disk:", 0) == 0) {
    const auto parts = Split(text.substr(5), ':');
    uint64_t disk = 0;
    // Only N or N:FIRST:COUNT is accepted; the INT32_MAX check comes before the narrowing cast
    // below.
    if ((parts.size() != 1 && parts.size() != 3) || !ParseU64(parts[0], disk) || disk > INT32_MAX)
      return kErrorInvalidParameter;
    out.isImage = false;
    out.disk = static_cast<int32_t>(disk);
    if (platform::DiskPath(out.disk).empty()) return kErrorFileNotFound;
    uint64_t diskSectors = 0;
    if (const Result r = DiskSectors(out.disk, diskSectors, out.sectorSize); r != kSuccess) return r;
    if (parts.size() == 3) {
      if (!ParseU64(parts[1], out.firstSector) || !ParseU64(parts[2], out.sectorCount))
        return kErrorInvalidParameter;
      // The subtraction keeps first + count from overflowing: with 1000 sectors, first 1000 passes
      // only with count 0.
      if (out.firstSector > diskSectors || out.sectorCount > diskSectors - out.firstSector)
        return kErrorInvalidParameter;
    } else {
      out.sectorCount = diskSectors;
    }
    return kSuccess;
  }
  bool blockDevice = false;
  if (const Result missing = platform::IsBlockDevicePath(text, blockDevice); missing != kSuccess) {
    Result part = kSuccess;
    // When the text has neither image-part form, the path lookup's own error is returned.
    return ResolveImagePart(text, out, search, part) ? part : missing;
  }
  if (blockDevice) {
    platform::DeviceLocation where;
    if (platform::LocateDevice(text, where) == kSuccess && where.disk >= 0) {
      out.isImage = false;
      out.disk = where.disk;
      out.firstSector = where.firstSector;
      out.sectorCount = where.sectorCount;
      out.sectorSize = where.sectorSize;
      return kSuccess;
    }
    // A block device that is no numbered disk (device-mapper and the like)
    // is read like an image.
  }
  out.isImage = true;
  out.imagePath = text;
  uint64_t bytes = 0;
  if (const Result r = platform::GetFileLength(text, bytes); r != kSuccess) return r;
  // Images count in 512-byte sectors here, so a 1000-byte file gives 1 sector.
  out.sectorCount = bytes / 512;
  return kSuccess;
}

}  // namespace kestrova
