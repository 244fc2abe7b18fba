#pragma once
// What an engine needs to know about a numbered disk before it reads one of
// its partitions: its device, the sector size its driver positions in, and
// the length the driver's geometry gives.
#include <cstdint>
#include <string>

#include "core/ResultCode.h"
#include "sources/FileAccess.h"

namespace kestrova {

// Opens disk n read-only: kErrorFileNotFound when there is no such disk.
Result OpenDiskDevice(int disk, FileHandle& device);
// The logical sector size of an open disk (512 when the driver does not say).
uint32_t DeviceSectorSize(const FileHandle& device);
// The sectors the driver's geometry spans (cylinders x heads x sectors), or
// 0 when it gives none.
uint64_t GeometrySectors(int disk, const FileHandle& device);
// Writes what the system still holds for the partition of disk n at
// `startSector`, so that reads beneath its file system see it.
void FlushPartition(int disk, uint64_t startSector);
// The length of an image file (or a device) in bytes.
Result SourceFileLength(const std::string& path, uint64_t& bytes);

}  // namespace kestrova
