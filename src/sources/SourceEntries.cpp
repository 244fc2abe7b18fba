/*
 * Lists the numbered entries of a source and turns IMAGE@N and IMAGE:FIRST:COUNT texts into ranges
 * of a disk. An image source is listed through VolumeList::RefreshImage, and a system disk by
 * filtering the system list on its disk number; an optional search then appends volumes found
 * outside the partition table. ResolveImagePart tries the @ form first, then the two-colon form,
 * and both end as a range of the disk the image is attached as.
 */
#include "sources/SourceEntries.h"

#include <sys/stat.h>

#include <charconv>

#include "platform/BlockDevices.h"
#include "platform/ImageDisks.h"
#include "platform/ImagePartitions.h"
#include "sources/VolumeList.h"

namespace kestrova {

namespace {

// Accepts only a whole unsigned decimal string: empty text, a sign or trailing characters fail.
bool ParseNumber(const std::string& s, uint64_t& v) {
  if (s.empty()) return false;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size();
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

SourceLocator SpecOfDiskRange(int32_t disk, uint64_t first, uint64_t count, uint32_t sectorSize) {
  SourceLocator locator;
  locator.isImage = false;
  locator.disk = disk;
  locator.firstSector = first;
  locator.sectorCount = count;
  locator.sectorSize = sectorSize;
  return locator;
}

Result ResolveNumbered(const std::string& image, uint64_t number, SourceLocator& out,
                       const LostVolumeSearch& search) {
  SourceLocator whole;
  whole.imagePath = image;
  std::vector<VolumeEntry> entries;
  uint32_t sectorSize = 512;
  std::string scheme;
  if (const Result r = ListSourceEntries(whole, entries, sectorSize, scheme); r != kSuccess) return r;
  // The search runs only when N lies past the table's entries, on the disk of the first entry; it
  // appends volumes numbered after the last entry, so the loop below can still match them.
  if (number > entries.size() && search && !entries.empty()) {
    if (const Result r = search(entries.front().diskNumber, sectorSize, entries); r != kSuccess) return r;
  }
  for (const VolumeEntry& e : entries) {
    // After numbering, letter holds the entry's 1-based position in the list, which is what N
    // counts.
    if (e.letter != number) continue;
    out = SpecOfDiskRange(e.diskNumber, static_cast<uint64_t>(e.firstSector),
                          static_cast<uint64_t>(e.sectorCount), sectorSize);
    return kSuccess;
  }
  return kErrorInvalidParameter;
}

Result ResolveRange(const std::string& image, uint64_t first, uint64_t count, SourceLocator& out) {
  platform::ImageLayout layout;
  if (const Result r = platform::ReadImageLayout(image, layout); r != kSuccess) return r;
  const uint64_t sectors = layout.lengthBytes / layout.sectorSize;
  // The subtraction keeps first + count from overflowing: with 1000 sectors, first 990 allows
  // counts 1 to 10.
  if (count == 0 || first > sectors || count > sectors - first) return kErrorInvalidParameter;
  const int disk = platform::AttachImageDisk(image, layout.sectorSize);
  if (disk < 0) return kErrorFileNotFound;
  out = SpecOfDiskRange(disk, first, count, layout.sectorSize);
  return kSuccess;
}

}  // namespace

std::string ImageOfSource(const SourceLocator& locator) {
  return locator.isImage ? locator.imagePath : platform::ImageDiskPath(locator.disk);
}

Result ListSourceEntries(const SourceLocator& locator, std::vector<VolumeEntry>& out, uint32_t& sectorSize,
                         std::string& scheme, const LostVolumeSearch& search) {
  out.clear();
  scheme.clear();
  VolumeList list;
  int32_t disk = locator.disk;
  const std::string image = ImageOfSource(locator);
  if (!image.empty()) {
    if (const Result r = list.RefreshImage(image); r != kSuccess) return r;
    list.CopyAll(out);
    scheme = list.imageScheme();
    // An image's entries carry the disk number it was attached as, which the search needs; an
    // image with no entries keeps the locator's disk.
    if (!out.empty()) disk = out.front().diskNumber;
  } else {
    if (!list.Refresh()) return kErrorNotReady;
    std::vector<VolumeEntry> all;
    list.CopyAll(all);
    for (const VolumeEntry& e : all)
      if (e.diskNumber == locator.disk) out.push_back(e);
  }
  // Image entries count in the sector size VolumeList settled on; a system disk's entries count in
  // that disk's own sector size.
  sectorSize = image.empty() ? platform::DiskSectorSize(locator.disk) : list.bytesPerSector();
  if (search && disk >= 0) return search(disk, sectorSize, out);
  return kSuccess;
}

bool ResolveImagePart(const std::string& text, SourceLocator& out, const LostVolumeSearch& search,
                      Result& result) {
  // The last '@' splits the text, so a path holding '@' still works; once the prefix names a file,
  // a bad or zero number is reported instead of trying the colon form.
  if (const size_t at = text.rfind('@'); at != std::string::npos && IsRegularFile(text.substr(0, at))) {
    uint64_t number = 0;
    result = ParseNumber(text.substr(at + 1), number) && number > 0
                 ? ResolveNumbered(text.substr(0, at), number, out, search)
                 : kErrorInvalidParameter;
    return true;
  }
  const size_t second = text.rfind(':');
  // A colon at position 0 is excluded because second - 1 would wrap and find the same colon again.
  // Example: "a.img:2048:4096" splits into "a.img", 2048 and 4096.
  const size_t first =
      second == std::string::npos || second == 0 ? std::string::npos : text.rfind(':', second - 1);
  if (first == std::string::npos || !IsRegularFile(text.substr(0, first))) return false;
  uint64_t firstSector = 0, count = 0;
  result = ParseNumber(text.substr(first + 1, second - first - 1), firstSector) &&
                   ParseNumber(text.substr(second + 1), count)
               ? ResolveRange(text.substr(0, first), firstSector, count, out)
               : kErrorInvalidParameter;
  return true;
}

}  // namespace kestrova
