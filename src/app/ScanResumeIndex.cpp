#include "app/ScanResumeIndex.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "app/WorkingFolder.h"
#include "core/ByteReader.h"
#include "core/Text.h"
#include "platform/BlockDevices.h"
#include "platform/FileHandle.h"
#include "platform/ImageDisks.h"
#include "platform/Paths.h"
#include "platform/ReplaceFile.h"

namespace kestrova {

namespace fs = std::filesystem;

namespace {

constexpr size_t kCounterSize = 8;
constexpr size_t kPathOffsetImage = 80;
constexpr size_t kPathOffsetFolder = 600;
// 260 UTF-16 units per path field, the last one kept for the terminator.
constexpr size_t kPathFieldUnits = 260;
constexpr size_t kMaxPathUnits = kPathFieldUnits - 1;
// FILETIME counts 100 ns intervals from 1601-01-01; Unix time starts 1970-01-01.
constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ULL;

uint64_t VolumeFreeBytes(int32_t disk, int64_t firstSector) {
  uint64_t bytes = 0;
  const std::string volume = platform::PartitionDevicePath(disk, static_cast<uint64_t>(firstSector));
  if (platform::GetVolumeFreeBytes(volume, bytes) != kSuccess) return 0;
  return bytes;
}

// Last-write time of a file as FILETIME, 0 when the file cannot be reached.
uint64_t FileWriteTime(const std::string& path) {
  std::error_code ec;
  const auto written = fs::last_write_time(path, ec);
  if (ec) return 0;
  const auto sinceUnix = std::chrono::file_clock::to_sys(written).time_since_epoch();
  const int64_t ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceUnix).count() / 100;
  return kFileTimeUnixEpoch + static_cast<uint64_t>(ticks);
}

void PutLe(uint8_t* at, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// UTF-8 to UTF-16 code units; false when the text is not valid UTF-8 (such a
// path could not be given back unchanged, so it is never stored).
bool Utf8ToUtf16(std::string_view text, std::u16string& out) {
  out.clear();
  if (!IsValidUtf8(text)) return false;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t len = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
    uint32_t cp = len == 1 ? lead : len == 2 ? (lead & 0x1Fu) : len == 3 ? (lead & 0x0Fu) : (lead & 0x07u);
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return true;
}

// Writes a path into its 520-byte field with its terminator. False when the
// path does not fit whole: a cut path would resume into the wrong folder.
bool EncodePath(const std::string& path, uint8_t* field) {
  std::u16string units;
  if (!Utf8ToUtf16(path, units) || units.size() > kMaxPathUnits) return false;
  std::memset(field, 0, kPathFieldUnits * 2);
  for (size_t i = 0; i < units.size(); ++i) PutLe(field + 2 * i, units[i], 2);
  return true;
}

// Reads a path field; false when it lacks its terminator (a damaged record).
bool DecodePath(const ByteReader& record, size_t offset, std::string& path) {
  for (size_t n = 0; n < kPathFieldUnits; ++n) {
    if (record.u16le(offset + 2 * n) == 0) {
      path = Utf16LeToUtf8(record.data() + offset, n);
      return true;
    }
  }
  return false;
}

bool EncodeRecord(const ScanResumeRecord& r, uint8_t* out) {
  std::memset(out, 0, kResumeRecordSize);
  PutLe(out + 0, static_cast<uint32_t>(r.diskNumber), 4);
  PutLe(out + 8, static_cast<uint64_t>(r.firstSector), 8);
  PutLe(out + 16, static_cast<uint64_t>(r.sectorCount), 8);
  for (size_t i = 0; i < r.resume.size(); ++i) PutLe(out + 24 + 8 * i, static_cast<uint64_t>(r.resume[i]), 8);
  PutLe(out + 64, r.freeBytes, 8);
  PutLe(out + 72, r.imageWriteTime, 8);
  return EncodePath(r.imagePath, out + kPathOffsetImage) && EncodePath(r.scanFolder, out + kPathOffsetFolder);
}

bool DecodeRecord(const uint8_t* bytes, ScanResumeRecord& r) {
  const ByteReader in(bytes, kResumeRecordSize);
  r.diskNumber = in.i32le(0);
  r.firstSector = in.i64le(8);
  r.sectorCount = in.i64le(16);
  for (size_t i = 0; i < r.resume.size(); ++i) r.resume[i] = in.i64le(24 + 8 * i);
  r.freeBytes = in.u64le(64);
  r.imageWriteTime = in.u64le(72);
  return DecodePath(in, kPathOffsetImage, r.imagePath) && DecodePath(in, kPathOffsetFolder, r.scanFolder);
}

bool IsStorable(const ScanResumeRecord& r) {
  uint8_t scratch[kResumeRecordSize];
  return EncodeRecord(r, scratch);
}

// `folder` without its trailing separators, in the lexical normal form.
fs::path NormalFolder(const std::string& folder) {
  std::string s = folder;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return fs::path(s).lexically_normal();
}

std::ptrdiff_t FindVolumeRecord(const std::vector<ScanResumeRecord>& records, int32_t disk, int64_t first,
                                int64_t count) {
  // An image's record carries whatever numbers its caller passed; it never
  // stands for a partition.
  const auto it = std::find_if(records.begin(), records.end(), [&](const ScanResumeRecord& r) {
    return r.imagePath.empty() && r.diskNumber == disk && r.firstSector == first && r.sectorCount == count;
  });
  return it == records.end() ? -1 : it - records.begin();
}

std::ptrdiff_t FindImageRecord(const std::vector<ScanResumeRecord>& records, const std::string& path) {
  if (path.empty()) return -1;
  const auto it = std::find_if(records.begin(), records.end(),
                               [&](const ScanResumeRecord& r) { return r.imagePath == path; });
  return it == records.end() ? -1 : it - records.begin();
}

}  // namespace

ScanResumeIndex& ScanResumeIndex::Instance() {
  static ScanResumeIndex index(WorkingFolder());
  return index;
}

ScanResumeIndex::ScanResumeIndex(std::string workingFolder)
    : workingFolder_(std::move(workingFolder)), freeBytes_(&VolumeFreeBytes) {
  if (workingFolder_.empty() || workingFolder_.back() != '/') workingFolder_ += '/';
  Load();
}

void ScanResumeIndex::Load() {
  counter_ = 0;
  records_.clear();
  resuming_ = false;
  currentFolder_.clear();
  const std::string config = workingFolder_ + "config";
  // A rewrite that stopped after the old index was gone left only its temporary.
  platform::RecoverReplacement(config);

  platform::FileHandle file;
  if (file.OpenReadOnly(config) != kSuccess) return;
  uint8_t counter[kCounterSize];
  if (platform::ReadFull(file, counter, sizeof counter) != kSuccess) return;
  counter_ = ByteReader(counter, sizeof counter).i64le(0);
  uint8_t block[kResumeRecordSize];
  while (platform::ReadFull(file, block, sizeof block) == kSuccess) {
    ScanResumeRecord record;
    if (DecodeRecord(block, record)) records_.push_back(std::move(record));
  }
}

void ScanResumeIndex::Rewrite() {
  std::vector<uint8_t> bytes(kCounterSize + records_.size() * kResumeRecordSize);
  PutLe(bytes.data(), static_cast<uint64_t>(counter_), kCounterSize);
  size_t used = kCounterSize;
  for (const ScanResumeRecord& r : records_) {
    if (EncodeRecord(r, bytes.data() + used)) used += kResumeRecordSize;
  }

  // The old index stays in place until the new one is complete on disk, so a
  // crash at any instant leaves either of them.
  platform::CreatePrivateFolders(workingFolder_);
  platform::ReplaceAtomically(workingFolder_ + "config", std::span<const uint8_t>(bytes.data(), used));
}

bool ScanResumeIndex::IsScanFolderPath(const std::string& folder) const {
  const fs::path path = NormalFolder(folder);
  const std::string name = path.filename().string();
  return !name.empty() && name != "." && name != ".." && path.parent_path() == NormalFolder(workingFolder_);
}

bool ScanResumeIndex::SettleLookup(std::ptrdiff_t index, bool unchanged, ScanResumeRecord& out) {
  resuming_ = false;
  currentFolder_.clear();
  if (index < 0) return false;
  const ScanResumeRecord& record = records_[static_cast<size_t>(index)];
  if (!unchanged || !IsScanFolderPath(record.scanFolder)) {
    const std::string stale = record.scanFolder;
    DeleteScan(stale);
    return false;
  }
  out = record;
  resuming_ = true;
  currentFolder_ = record.scanFolder;
  return true;
}

bool ScanResumeIndex::FindForVolume(int32_t disk, int64_t firstSector, int64_t sectorCount,
                                    uint16_t /*driveLetter*/, ScanResumeRecord& out) {
  const uint64_t freeBytes = freeBytes_(disk, firstSector);
  const std::ptrdiff_t i = FindVolumeRecord(records_, disk, firstSector, sectorCount);
  // An image's disk number is only this process's: the same number may
  // have stood for another image when the scan was saved.
  const bool sameMedium = !platform::IsImageDisk(disk);
  return SettleLookup(i, sameMedium && i >= 0 && records_[static_cast<size_t>(i)].freeBytes == freeBytes,
                      out);
}

bool ScanResumeIndex::FindForImage(const std::string& imagePath, ScanResumeRecord& out) {
  const uint64_t writeTime = FileWriteTime(imagePath);
  const std::ptrdiff_t i = FindImageRecord(records_, imagePath);
  return SettleLookup(i, i >= 0 && records_[static_cast<size_t>(i)].imageWriteTime == writeTime, out);
}

std::string ScanResumeIndex::CurrentFolder() const {
  if (resuming_) return currentFolder_;
  return workingFolder_ + std::to_string(counter_) + "/";
}

void ScanResumeIndex::BeginNewScan() {
  // A damaged index may hold any counter: numbering starts again at 1
  // rather than overflowing or naming a negative folder.
  if (counter_ < 0 || counter_ == INT64_MAX) counter_ = 0;
  ++counter_;
  resuming_ = false;
  currentFolder_.clear();
  DeleteScan(workingFolder_ + std::to_string(counter_) + "/");
}

void ScanResumeIndex::ReleaseScanNumber() {
  if (counter_ > 0) --counter_;
}

Result ScanResumeIndex::DeleteScan(const std::string& folder) {
  const auto it = std::find_if(records_.begin(), records_.end(),
                               [&](const ScanResumeRecord& r) { return EqualsNoCase(r.scanFolder, folder); });
  if (it != records_.end()) records_.erase(it);

  // Without its trailing '/', a link named as the folder is removed itself
  // instead of the folder it points to being emptied.
  const fs::path path = NormalFolder(folder);
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec))) return kSuccess;
  // The index file may have been damaged or planted: only scan folders inside
  // the working folder are ever deleted.
  if (!IsScanFolderPath(folder)) return kErrorAccessDenied;
  fs::remove_all(path, ec);
  return ec ? ErrnoToResult(ec.value()) : kSuccess;
}

void ScanResumeIndex::SaveScan(uint16_t /*driveLetter*/, int32_t disk, int64_t firstSector,
                               int64_t sectorCount, const std::array<int64_t, 5>& resume,
                               const std::string& scanFolder, const std::string& imagePath) {
  ScanResumeRecord fresh{disk, firstSector, sectorCount, resume, 0, 0, imagePath, scanFolder};
  std::ptrdiff_t i = -1;
  bool unchanged = false;
  if (!imagePath.empty()) {
    fresh.imageWriteTime = FileWriteTime(imagePath);
    i = FindImageRecord(records_, imagePath);
    unchanged = i >= 0 && records_[static_cast<size_t>(i)].imageWriteTime == fresh.imageWriteTime;
  } else {
    fresh.freeBytes = freeBytes_(disk, firstSector);
    i = FindVolumeRecord(records_, disk, firstSector, sectorCount);
    unchanged = i >= 0 && records_[static_cast<size_t>(i)].freeBytes == fresh.freeBytes;
  }

  if (unchanged) {
    records_[static_cast<size_t>(i)].resume = resume;
  } else {
    if (i >= 0) {
      const std::string stale = records_[static_cast<size_t>(i)].scanFolder;
      // The medium changed while this very scan ran: its logs are the ones
      // being saved, so only the outdated record goes.
      if (EqualsNoCase(stale, scanFolder)) {
        records_.erase(records_.begin() + i);
      } else {
        DeleteScan(stale);
      }
    }
    // A path that cannot be stored whole is not saved: the scan then simply
    // cannot resume, rather than resume from a wrong folder.
    if (IsStorable(fresh)) records_.push_back(std::move(fresh));
  }
  Rewrite();
}

Result ScanResumeIndex::FindFileWithPrefix(const std::string& prefix, std::string& fileName,
                                           const std::string& folder) {
  fileName.clear();
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return ErrnoToResult(ec.value());
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    if (name.find(prefix) != std::string::npos) {
      fileName = name;
      return kSuccess;
    }
  }
  return ec ? ErrnoToResult(ec.value()) : kSuccess;
}

}  // namespace kestrova
