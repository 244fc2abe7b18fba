/*
 * Puts a quick engine, the formatted FAT and NTFS engines and the carving engine behind one
 * IFileRecoveryParse. Opening a source fills the shared partition facts, reopens both sector
 * sources, looks the source up in the resume index and opens every sub-engine on the same source.
 * The quick engine is built through the given makers. After that, each call about a record goes
 * through EngineOfKind to the engine named by its engineKind. Root listings, counts, found totals
 * and callback settings fan out to every engine present. SetCallbacks and SetSearchCallback reach
 * the quick engine only if it already exists when they are called.
 */
#include "engines/deep/CProfessionalRecovery.h"

#include "engines/fat/CFastFatRecovery.h"
#include "engines/ntfs/CFastNtfsRecovery.h"
#include "scanlog/ScanLog.h"
#include "sources/DiskFacts.h"

namespace kestrova {

namespace {

// The disk number an image stands in for in the resume index.
constexpr int32_t kImageDiskNumber = 128;
// Images are always counted in 512-byte sectors; the device sector size is asked only for a disk.
constexpr int32_t kImageSectorSize = 512;

}  // namespace

std::array<int64_t, 5> DeepResumeValues::ToArray() const {
  return {extentStart, extentLength, extentSwept, sectorsDone, filesFound};
}

DeepResumeValues DeepResumeValues::FromArray(const std::array<int64_t, 5>& v) {
  return {v[0], v[1], v[2], v[3], v[4]};
}

CProfessionalRecovery::CProfessionalRecovery(QuickEngineMakers quickMakers)
    : quickMakers_(std::move(quickMakers)) {}

// The quick engine goes first, then (as members) the carving, NTFS and FAT
// engines; the sources close last.
CProfessionalRecovery::~CProfessionalRecovery() {
  quick_.reset();
  imagePath_.clear();
}

ScanResumeIndex& CProfessionalRecovery::Index() {
  // Without SetResumeIndex the process-wide index is used.
  return index_ != nullptr ? *index_ : ScanResumeIndex::Instance();
}

void CProfessionalRecovery::ResetResume() {
  resumeRecord_ = ScanResumeRecord{};
  resumeFlag_ = false;
}

Result CProfessionalRecovery::OpenImageSource(const std::string& imagePath, uint16_t sourceId) {
  uint64_t bytes = 0;
  // A length that cannot be read fails the open before any state or engine is changed.
  if (const Result r = SourceFileLength(imagePath, bytes); r != kSuccess) return r;
  driveLetter_ = sourceId;
  sectorSize_ = kImageSectorSize;
  disk_ = kImageDiskNumber;
  partitionStart_ = 0;
  // Bytes short of a whole sector are not counted: a 1,000,000-byte image gives 1953 sectors,
  // leaving 64 bytes out.
  partitionSectors_ = bytes / kImageSectorSize;
  imagePath_ = imagePath;
  scanImagePath_ = imagePath;
  // A source that cannot be opened shows as read errors during the sweep.
  source_.Close();
  sweepSource_.Close();
  source_.OpenImage(imagePath);
  sweepSource_.OpenImage(imagePath);
  // The record is cleared first, so a failed lookup leaves an empty record rather than the
  // previous source's.
  ResetResume();
  resumeFlag_ = Index().FindForImage(imagePath, resumeRecord_);
  fat_.OpenImageSource(imagePath, sourceId);
  // Only the NTFS engine's open result is returned; the FAT engine's result is not looked at.
  const Result result = ntfs_.OpenImageSource(imagePath, sourceId);
  // Without a matching maker quick_ is null, and every later use of the quick engine checks for
  // that.
  quick_ = quickMakers_.forImage ? quickMakers_.forImage(imagePath, sourceId) : nullptr;
  return result;
}

Result CProfessionalRecovery::OpenDiskPartition(int32_t disk, uint64_t startSector, uint64_t sectorCount,
                                                uint16_t driveLetter) {
  driveLetter_ = driveLetter;
  disk_ = disk;
  partitionStart_ = startSector;
  partitionSectors_ = sectorCount;
  imagePath_.clear();
  scanImagePath_.clear();
  FileHandle device;
  // When the device cannot be opened, sectorSize_ keeps its previous value, which is 512 before
  // any open.
  if (OpenDiskDevice(disk, device) == kSuccess) sectorSize_ = static_cast<int32_t>(DeviceSectorSize(device));
  source_.Close();
  sweepSource_.Close();
  source_.OpenDisk(disk);
  sweepSource_.OpenDisk(disk);
  ResetResume();
  resumeFlag_ = Index().FindForVolume(disk, static_cast<int64_t>(startSector),
                                      static_cast<int64_t>(sectorCount), driveLetter, resumeRecord_);
  fat_.OpenDiskPartition(disk, startSector, sectorCount, driveLetter);
  const Result result = ntfs_.OpenDiskPartition(disk, startSector, sectorCount, driveLetter);
  quick_ = quickMakers_.forPartition ? quickMakers_.forPartition(disk, startSector, sectorCount, driveLetter)
                                     : nullptr;
  return result;
}

Result CProfessionalRecovery::SetCallbacks(ScanProgressCallback scan, CopyProgressCallback copy, void* user,
                                           int32_t /*weightPercent*/) {
  scanCallback_ = scan;
  copyCallback_ = copy;
  user_ = user;
  // The weightPercent argument is replaced. The deep scan's own share is the sweep weight, and the
  // quick engine reports with the prelude weight.
  weight_ = WeightOf(ScanPhase::kDeepSweep);
  if (quick_ != nullptr) quick_->SetCallbacks(scan, copy, user, WeightOf(ScanPhase::kDeepPrelude));
  const int32_t sweep = WeightOf(ScanPhase::kDeepSweep);
  fat_.SetCallbacks(scan, copy, user, sweep);
  ntfs_.SetCallbacks(scan, copy, user, sweep);
  carve_.SetCallbacks(scan, copy, user, sweep);
  return kSuccess;
}

// Every engine writes its log into the scan's folder, whichever resume index
// chose it.
void CProfessionalRecovery::PointLogsAt(const std::string& folder) {
  // Only the two fast engine classes take a scan log folder; a quick engine of any other type is
  // left unchanged.
  if (auto* fast = dynamic_cast<CFastFatRecovery*>(quick_.get())) fast->SetScanLogFolder(folder);
  if (auto* fast = dynamic_cast<CFastNtfsRecovery*>(quick_.get())) fast->SetScanLogFolder(folder);
  fat_.SetScanLogFolder(folder);
  ntfs_.SetScanLogFolder(folder);
  carve_.SetScanLogFolder(folder);
}

IFileRecoveryParse* CProfessionalRecovery::EngineOfKind(int32_t kind) {
  switch (static_cast<EngineKind>(kind)) {
    case EngineKind::FastNtfs:
    // Both fast kinds map to the single quick engine, which may be null.
    case EngineKind::FastFat: return quick_.get();
    case EngineKind::ProfessionalNtfs: return &ntfs_;
    case EngineKind::ProfessionalFat: return &fat_;
    case EngineKind::FileType: return &carve_;
  }
  // A kind outside the enumeration gives null, which every caller here answers with kSuccess and
  // nothing done.
  return nullptr;
}

Result CProfessionalRecovery::ListChildren(const FoundItemRecord* folder, int32_t depth,
                                           std::vector<FoundItemRecord>& out) {
  Result result = kSuccess;
  if (folder != nullptr) {
    // Carved files have no folders.
    IFileRecoveryParse* engine = folder->engineKind == static_cast<int32_t>(EngineKind::FileType)
                                     ? nullptr
                                     : EngineOfKind(folder->engineKind);
    if (engine != nullptr) result = engine->ListChildren(folder, depth, out);
  } else {
    if (depth != 0) return kErrorInvalidParameter;
    // At the root each present engine lists its top level into the same out. Only the carving
    // engine's result is returned, so the other engines' failures are not reported.
    if (quick_ != nullptr) quick_->ListChildren(nullptr, 0, out);
    fat_.ListChildren(nullptr, 0, out);
    ntfs_.ListChildren(nullptr, 0, out);
    result = carve_.ListChildren(nullptr, 0, out);
  }
  // The listing is sorted once here, after all engines have added to it.
  SortListing(out);
  return result;
}

Result CProfessionalRecovery::CountFiles(const FoundItemRecord* folder, int32_t depth, uint32_t& count) {
  if (folder != nullptr) {
    IFileRecoveryParse* engine = folder->engineKind == static_cast<int32_t>(EngineKind::FileType)
                                     ? nullptr
                                     : EngineOfKind(folder->engineKind);
    return engine != nullptr ? engine->CountFiles(folder, depth, count) : kSuccess;
  }
  if (depth != 0) return kErrorInvalidParameter;
  // The count of an engine that fails is left out of the sum, and the root count still succeeds.
  IFileRecoveryParse* engines[] = {quick_.get(), &fat_, &ntfs_, &carve_};
  for (IFileRecoveryParse* engine : engines) {
    if (engine == nullptr) continue;
    uint32_t part = 0;
    if (engine->CountFiles(nullptr, 0, part) == kSuccess) count += part;
  }
  return kSuccess;
}

uint64_t CProfessionalRecovery::GetFoundCount() {
  const uint64_t quick = quick_ != nullptr ? quick_->GetFoundCount() : 0;
  return quick + fat_.GetFoundCount() + ntfs_.GetFoundCount() + carve_.GetFoundCount();
}

Result CProfessionalRecovery::GetFolderPath(const FoundItemRecord* record, std::string& out) {
  if (record == nullptr) return kErrorInvalidParameter;
  // A carved record gets success with out left as passed in.
  if (record->engineKind == static_cast<int32_t>(EngineKind::FileType)) return kSuccess;
  IFileRecoveryParse* engine = EngineOfKind(record->engineKind);
  return engine != nullptr ? engine->GetFolderPath(record, out) : kSuccess;
}

Result CProfessionalRecovery::Recover(const FoundItemRecord* record, const std::string& destination,
                                      int32_t rootSeparators) {
  if (record == nullptr) return kErrorInvalidParameter;
  IFileRecoveryParse* engine = EngineOfKind(record->engineKind);
  // Unlike listing and counting, recovery and preview route carved records too, to the carving
  // engine.
  return engine != nullptr ? engine->Recover(record, destination, rootSeparators) : kSuccess;
}

// The deep scan keeps no allocation map of its own.
int32_t CProfessionalRecovery::NextFreeExtent(uint64_t& /*startSector*/, uint64_t& /*lengthSectors*/) {
  return 0;
}

// Succeeds without doing any work, in line with NextFreeExtent's empty answer.
Result CProfessionalRecovery::BuildAllocationMap() { return kSuccess; }

Result CProfessionalRecovery::SetSearchCallback(SearchProgressCallback callback, void* user) {
  searchCallback_ = callback;
  searchUser_ = user;
  if (quick_ != nullptr) quick_->SetSearchCallback(callback, user);
  fat_.SetSearchCallback(callback, user);
  ntfs_.SetSearchCallback(callback, user);
  carve_.SetSearchCallback(callback, user);
  return kSuccess;
}

Result CProfessionalRecovery::ExtractForPreview(const FoundItemRecord* record, std::string& tempPath,
                                                uint8_t* buffer, uint32_t& inOutBytes,
                                                PreviewProgressCallback callback, void* user) {
  if (record == nullptr) return kErrorInvalidParameter;
  IFileRecoveryParse* engine = EngineOfKind(record->engineKind);
  // A record whose kind matches no engine gets kSuccess with tempPath and inOutBytes untouched.
  return engine != nullptr ? engine->ExtractForPreview(record, tempPath, buffer, inOutBytes, callback, user)
                           : kSuccess;
}

}  // namespace kestrova
