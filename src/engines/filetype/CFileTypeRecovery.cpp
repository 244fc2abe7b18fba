/*
 * Turns sectors handed over by the deep scan into carved-file records and serves them back through
 * the engine interface. One of the Open methods binds a sector source and a scan log;
 * CarveAtSector then identifies the file starting at each offered sector, writes one record under
 * the single root key, and tells the sweep how far to jump. Listing, counting and searching flush
 * the log and read it. Recover and ExtractForPreview read the bytes back from `source_`. Every
 * engine shares the process-wide carve context: each engine points its progress fields at its own
 * callback before identifying, and a static count of live engines decides when the shared work
 * buffer is freed.
 */
#include "engines/filetype/CFileTypeRecovery.h"

#include <algorithm>
#include <filesystem>

#include "app/WorkingFolder.h"
#include "core/Text.h"
#include "engines/RecoveredFile.h"
#include "engines/filetype/CarveContext.h"
#include "engines/filetype/CarvedFileContent.h"
#include "engines/filetype/IdentifyFile.h"
#include "scanlog/ScanLog.h"

namespace kestrova {

namespace {

// The only key records are registered and listed under, since carved files have no folder tree to
// hang them on.
constexpr FolderKey kRootKey = MakeFolderKey(0, 0);

// The carve context's work buffer is shared by every carving engine; it goes
// with the last of them, not with the first one destroyed.
int& LiveEngines() {
  // Function-local static, so it is zero before the first engine is built; the constructor raises
  // it and the destructor lowers it.
  static int count = 0;
  return count;
}

// Types whose size comes from a header field: the sweep goes on inside them,
// since the field may be wrong and a file may lie within.
bool SweepsInside(FileTypeCode code) {
  // CarveAtSector skips a single sector for these codes instead of the whole length the header
  // claims.
  switch (code) {
    case kTypeDoc:
    case kTypeOle:
    case kTypeXls:
    case kTypePpt:
    case kTypeWav:
    case kTypeAvi:
    case kTypeAsf:
    case kTypeSwf:
    case kTypeBmp:
    case kTypeCab:
    case kTypeTtf:
    case kTypeIco: return true;
    default: return false;
  }
}

}  // namespace

// AllocateWorkBuffer does nothing when a buffer already exists, so later engines reuse the first
// one's buffer.
CFileTypeRecovery::CFileTypeRecovery() {
  ++LiveEngines();
  TheCarveContext().AllocateWorkBuffer();
}

CFileTypeRecovery::~CFileTypeRecovery() {
  // The shared context must not call back into whatever set up this engine.
  CarveContext& c = TheCarveContext();
  // The context is cleared only while it still holds this engine's pair; if another engine has
  // since installed its own callback, that one is left alone.
  if (c.progress == scanCallback_ && c.callbackContext == user_) {
    c.progress = nullptr;
    c.callbackContext = nullptr;
  }
  if (log_ != nullptr) log_->Close();
  log_.reset();
  // With two engines alive, the first destroyed takes the count from 2 to 1 and keeps the buffer;
  // the second takes it to 0 and releases it.
  if (--LiveEngines() == 0) TheCarveContext().ReleaseWorkBuffer();
  source_.Close();
}

// Each call replaces any earlier log. The stored search callback is handed on so that one set
// before the log existed still takes effect.
void CFileTypeRecovery::OpenLog(const std::string& name) {
  log_ = std::make_unique<ScanLog>();
  log_->SetSearchCallback(searchCallback_, searchUser_);
  // An empty `scanLogFolder_` lets the log choose its own folder; otherwise the name is opened
  // inside that folder.
  const Result r = scanLogFolder_.empty() ? log_->Open(name) : log_->OpenIn(scanLogFolder_, name);
  // Without its log the engine still opens; it then finds nothing to list.
  if (r != kSuccess && !log_->IsOpen()) log_.reset();
}

Result CFileTypeRecovery::OpenImageSource(const std::string& imagePath, uint16_t sourceId) {
  log_.reset();
  driveLetter_ = sourceId;
  partitionStart_ = 0;
  source_.Close();
  const Result opened = source_.OpenImage(imagePath);
  // The log is opened even when the image failed to open, and its outcome never changes the
  // returned result.
  OpenLog(ScanLog::MakeName("File_Type_", 0));
  return opened;
}

Result CFileTypeRecovery::OpenDiskPartition(int32_t disk, uint64_t startSector, uint64_t sectorCount,
                                            uint16_t driveLetter) {
  log_.reset();
  driveLetter_ = driveLetter;
  partitionStart_ = startSector;
  partitionSectors_ = sectorCount;
  source_.Close();
  const Result opened = source_.OpenDisk(disk);
  // The log name is built from the partition's start sector, whereas an image always uses 0.
  OpenLog(ScanLog::MakeName("File_Type_", static_cast<int64_t>(startSector)));
  return opened;
}

// Unlike OpenDiskPartition, this takes the sector size from the caller and leaves the partition
// start and count as they were.
Result CFileTypeRecovery::OpenPartitionWithLog(int32_t sectorSize, int32_t disk, const std::string& logName,
                                               uint16_t driveLetter) {
  driveLetter_ = driveLetter;
  sectorSize_ = sectorSize;
  source_.Close();
  const Result opened = source_.OpenDisk(disk);
  log_.reset();
  OpenLog(logName);
  return opened;
}

Result CFileTypeRecovery::OpenImageWithLog(int32_t sectorSize, const std::string& imagePath,
                                           const std::string& logName, uint16_t sourceId) {
  driveLetter_ = sourceId;
  sectorSize_ = sectorSize;
  source_.Close();
  const Result opened = source_.OpenImage(imagePath);
  log_.reset();
  OpenLog(logName);
  return opened;
}

Result CFileTypeRecovery::OpenSourceWithLog(int32_t sectorSize, SectorSource source,
                                            const std::string& logName, uint16_t sourceId) {
  driveLetter_ = sourceId;
  sectorSize_ = sectorSize;
  // Nothing is opened here; the moved-in source is used as it is, so the result is always success.
  source_ = std::move(source);
  log_.reset();
  OpenLog(logName);
  return kSuccess;
}

// The values are written into the shared context at once as well as into members, so progress
// reaches this engine even before its first CarveAtSector.
Result CFileTypeRecovery::SetCallbacks(ScanProgressCallback scan, CopyProgressCallback copy, void* user,
                                       int32_t weightPercent) {
  scanCallback_ = scan;
  copyCallback_ = copy;
  user_ = user;
  weight_ = weightPercent;
  CarveContext& c = TheCarveContext();
  c.progress = scan;
  c.callbackContext = user;
  c.weightPercent = weightPercent;
  return kSuccess;
}

// The deep scan feeds this engine sector by sector; there is nothing to do
// on its own.
Result CFileTypeRecovery::Scan(std::string_view /*savedLogName*/) { return kSuccess; }

// Callers must check that `log_` is non-null first. The record and its root-key registration both
// take their index from RecordIndexOfLast.
void CFileTypeRecovery::WriteRecord(const char* name, uint64_t size, uint64_t startSector) {
  FoundItemRecord* record = log_->AllocateRecord();
  *record = EmptyRecord();
  record->driveLetter = driveLetter_;
  record->engineKind = static_cast<int32_t>(EngineKind::FileType);
  record->isIntact = 1;
  record->recordIndex = static_cast<int32_t>(log_->RecordIndexOfLast());
  record->clusterBytes = -1;
  record->fileSize = size;
  record->entrySector = startSector;
  // The name is copied with the field's own size as its bound.
  CopyToField(record->name, sizeof(record->name), name);
  log_->Register(kRootKey, log_->RecordIndexOfLast(), 0, nullptr);
}

Result CFileTypeRecovery::CarveAtSector(int32_t sectorSize, const uint8_t* data, uint32_t length,
                                        uint64_t startSector, uint64_t sectorsDone, uint64_t totalSectors,
                                        int32_t remainingSeconds, SectorSource* source,
                                        uint64_t& sectorsToSkip, uint64_t& filesFound) {
  // Kept so that later Recover and preview calls read back with the sweep's sector size.
  sectorSize_ = sectorSize;
  // The context is shared by every carving engine: the walks of this one
  // report to this engine's callback.
  CarveContext& c = TheCarveContext();
  c.progress = scanCallback_;
  c.callbackContext = user_;
  c.weightPercent = weight_;
  IdentifiedFile file;
  const CarveProgress progress{sectorsDone, totalSectors, remainingSeconds, filesFound};
  // On failure nothing is recorded, `sectorsToSkip` is left unchanged and `filesFound` is not
  // raised.
  if (const Result r = IdentifyFile(sectorSize, source, data, length, startSector, progress, file);
      r != kSuccess)
    return r;
  if (log_ != nullptr) WriteRecord(file.name, file.size, startSector);
  const auto bytes = static_cast<uint64_t>(sectorSize);
  // Example: with 512-byte sectors, a 1300-byte file gives (1300+511)/512 = 3 sectors to skip. A
  // 0-byte file gives 0, which is raised to 1 so the sweep always moves on.
  sectorsToSkip = SweepsInside(file.code) ? 1 : std::max<uint64_t>((file.size + bytes - 1) / bytes, 1);
  // A file that could not be recorded is not counted as found.
  if (log_ != nullptr) ++filesFound;
  return kSuccess;
}

Result CFileTypeRecovery::ListChildren(const FoundItemRecord* folder, int32_t depth,
                                       std::vector<FoundItemRecord>& out) {
  // Without a log there is nothing to list, and `out` is left untouched. The flush makes records
  // written during the sweep visible. Any folder or depth other than the root yields nothing.
  if (log_ == nullptr) return kSuccess;
  if (const Result r = log_->Flush(); r != kSuccess) return r;
  if (folder != nullptr || depth != 0) return kSuccess;
  return log_->ListUnderKey(kRootKey, out);
}

Result CFileTypeRecovery::CountFiles(const FoundItemRecord* folder, int32_t depth, uint32_t& count) {
  // Zeroed first so that every early return reports no files.
  count = 0;
  if (log_ == nullptr) return kSuccess;
  if (const Result r = log_->Flush(); r != kSuccess) return r;
  if (folder != nullptr || depth != 0) return kSuccess;
  return log_->CountUnderKey(kRootKey, count);
}

uint64_t CFileTypeRecovery::GetFoundCount() { return log_ != nullptr ? log_->RecordCount() : 0; }

// Carved files have no folders.
Result CFileTypeRecovery::GetFolderPath(const FoundItemRecord* /*record*/, std::string& out) {
  out.clear();
  return kSuccess;
}

Result CFileTypeRecovery::Recover(const FoundItemRecord* record, const std::string& destination,
                                  int32_t /*rootSeparators*/) {
  // The destination's parent folder is created first; `rootSeparators` is not used.
  if (record == nullptr) return kErrorInvalidParameter;
  const std::string parent = std::filesystem::path(destination).parent_path().string();
  if (!parent.empty()) {
    if (const Result r = EnsureFolder(parent); r != kSuccess) return r;
  }
  // Reads from the source that the Open method bound, with the last sector size seen, so that
  // source must still be open.
  return CopyCarvedFile(source_, sectorSize_, *record, destination, {copyCallback_, user_});
}

// Always 0; the out parameters are not written.
int32_t CFileTypeRecovery::NextFreeExtent(uint64_t& /*startSector*/, uint64_t& /*lengthSectors*/) {
  return 0;
}

// The callback is stored before the null check so that a log opened later still receives it, even
// though this call then reports an invalid parameter.
Result CFileTypeRecovery::SetSearchCallback(SearchProgressCallback callback, void* user) {
  searchCallback_ = callback;
  searchUser_ = user;
  if (log_ == nullptr) return kErrorInvalidParameter;
  log_->SetSearchCallback(callback, user);
  return kSuccess;
}

int32_t CFileTypeRecovery::Search(std::string_view pattern, std::vector<FoundItemRecord>& out) {
  if (log_ == nullptr) return 0;
  // Flushed first so that records written during the sweep can be found.
  log_->Flush();
  return log_->SearchLog(pattern, out);
}

Result CFileTypeRecovery::BuildAllocationMap() { return kSuccess; }

Result CFileTypeRecovery::ExtractForPreview(const FoundItemRecord* record, std::string& tempPath,
                                            uint8_t* buffer, uint32_t& inOutBytes,
                                            PreviewProgressCallback callback, void* user) {
  if (record == nullptr) return kErrorInvalidParameter;
  // The preview temporary, if any, is created under the application's working folder.
  return ExtractCarvedFile(source_, sectorSize_, *record, WorkingFolder(), tempPath, buffer, inOutBytes,
                           {callback, user});
}

}  // namespace kestrova
