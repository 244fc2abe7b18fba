/*
 * Turns a failed read or scan into a message a user can act on. ReadSourceBootArea records the
 * failing step, whether the source is a device, the starting sector and, for an image shorter than
 * a boot area, its length. FailureText then picks one message by testing, in order, permission, a
 * partition-table hint, a missing file system, a short file and a read error, and falls back to
 * the code's own message. ReportFailure prints that text with its code to stderr, or as JSON to
 * stdout, and always returns 1.
 */
#include "cli/Failure.h"

#include <cstdio>

#include "cli/Output.h"
#include "platform/BlockDevices.h"

namespace kestrova::cli {

namespace {

// These codes mean the medium itself could not be read, the only case in which a sector position
// is printed.
bool IsReadError(Result code) {
  return code == kErrorReadFault || code == kErrorIoDevice || code == kErrorCrc || code == kErrorSeek ||
         code == kErrorHandleEof;
}

}  // namespace

bool NamesDevice(const std::string& source) {
  // rfind at position 0 matches only at the start, so "/dev/sdb1" and "disk:1" count but "./dev/x"
  // does not.
  return source.rfind("/dev/", 0) == 0 || source.rfind("disk:", 0) == 0;
}

Result ReadSourceBootArea(const SourceLocator& locator, BootArea& area, Failure& failure) {
  const Result r = locator.isImage ? ReadImageBootArea(locator.imagePath, area)
                                   : ReadPartitionBootArea(locator.disk, locator.firstSector, area);
  if (r == kSuccess) return r;
  failure.code = r;
  failure.step = FailedStep::ReadBootArea;
  failure.device = !locator.isImage;
  // An image read is reported at sector 0, a partition read at the partition's first sector.
  failure.sector = static_cast<int64_t>(locator.isImage ? 0 : locator.firstSector);
  uint64_t bytes = 0;
  // The length is kept only when it is known and below kBootAreaBytes; otherwise fileBytes stays
  // -1 and FailureText never calls the file too short.
  if (locator.isImage && platform::GetFileLength(locator.imagePath, bytes) == kSuccess &&
      bytes < kBootAreaBytes)
    failure.fileBytes = static_cast<int64_t>(bytes);
  return r;
}

std::string FailureText(const Failure& f) {
  if (f.code == kErrorAccessDenied) {
    return f.device ? "permission denied: reading disks needs root or membership in the 'disk' group"
                    : "permission denied";
  }
  // Checked before the plain FindFileSystem case, because a known partition table means the user
  // should name one volume, for example IMAGE@1.
  if (f.step == FailedStep::FindFileSystem && !f.partitionTable.empty()) {
    return "this is a whole-disk image with a " + f.partitionTable +
           " partition table: scan one of its volumes as " + f.source + "@N (`kestrova list " + f.source +
           "` numbers them), or the whole image with a deep scan (without --quick)";
  }
  if (f.step == FailedStep::FindFileSystem) {
    return "no FAT or NTFS file system was found at its start; a deep scan (without --quick) searches the "
           "whole medium";
  }
  if (f.step == FailedStep::ReadBootArea && f.fileBytes >= 0) {
    return "the file is " + std::to_string(f.fileBytes) + " bytes long, smaller than a boot area (" +
           std::to_string(kBootAreaBytes) + " bytes): it holds no file system to scan";
  }
  // sector defaults to -1, so a read error with no known position falls through to the plain
  // message.
  if (IsReadError(f.code) && f.sector >= 0) {
    return "read error at sector " + std::to_string(f.sector) + ": " + ResultMessage(f.code);
  }
  return ResultMessage(f.code);
}

int ReportFailure(std::string_view what, const Failure& failure, bool json) {
  const std::string text = FailureText(failure);
  if (json) {
    std::printf("{\"source\": %s, \"error\": %s, \"code\": %d}\n", JsonString(what).c_str(),
                JsonString(text).c_str(), failure.code);
  } else {
    std::fprintf(stderr, "kestrova: %.*s: %s (code %d)\n", static_cast<int>(what.size()), what.data(),
                 text.c_str(), failure.code);
  }
  return 1;
}

}  // namespace kestrova::cli
