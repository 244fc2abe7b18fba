#pragma once
// The system side of writing a disk image: creating the image file without
// ever truncating a device, the read-ahead hint for the source, and what the
// volume that will hold the image says about itself.
#include <cstdint>
#include <string>

#include "core/ResultCode.h"
#include "platform/FileHandle.h"

namespace kestrova::platform {

// Creates the image file. Without `overwrite` the file must not exist yet
// (kErrorFileExists). With it an existing regular file is emptied; anything
// that is not a regular file (a device, a folder, a link) is refused with
// kErrorAccessDenied and left as it is.
Result CreateImageFile(const std::string& path, bool overwrite, FileHandle& out);

// True when `path` names the very file `open` has open (also under another
// name): an image written there would overwrite its own source.
bool IsSameFile(const FileHandle& open, const std::string& path);

// Tells the kernel that `file` is read front to back, so it reads ahead more.
void AdviseSequential(const FileHandle& file);

// The volume on which a path lies, or for a path that does not exist yet, the
// volume of its folder.
struct PathVolume {
  uint64_t device = 0;     // st_dev of the file system
  std::string fileSystem;  // "NTFS", "FAT32", "FAT", "exFAT", "ext4", "tmpfs", ...; "" when unknown
  bool freeKnown = false;
  uint64_t freeBytes = 0;  // what an unprivileged writer may still use
};
Result QueryPathVolume(const std::string& path, PathVolume& out);

// The device number (st_rdev) of a block device file, or 0 when it is none.
uint64_t BlockDeviceNumber(const std::string& devicePath);

}  // namespace kestrova::platform
