// Listing the FILE records that the deep scan's sweep hands over, and the
// folders met above them once the sweep is over.
#include <cstdio>
#include <exception>

#include "core/Text.h"
#include "engines/ntfs/CProfessionalNtfsRecovery.h"
#include "engines/ntfs/NtfsFileName.h"
#include "engines/ntfs/NtfsRecord.h"

namespace kestrova {

namespace {

constexpr int32_t kFilePass = 0;

}  // namespace

Result CProfessionalNtfsRecovery::StartNtfsScanLog(std::string_view savedLogName) {
  folderCandidates_.clear();
  candidateNumbers_.clear();
  const std::string name =
      savedLogName.empty() ? ScanLog::MakeName("Pro_Ntfs_", static_cast<int64_t>(geometry_.partitionStart))
                           : std::string(savedLogName);
  return OpenLog(name);
}

bool CProfessionalNtfsRecovery::IsSweptFileRecord(std::span<const uint8_t> bytes) const {
  if (!ByteReader(bytes).Has(0, kNtfsFixupBlock)) return false;
  const NtfsRecordHeaderView header(bytes);
  const uint32_t recordSize = static_cast<uint32_t>(geometry_.recordSize);
  // The first block's tail still holds the update sequence number: the
  // record was written whole and has not been decoded.
  return header.Magic() == kFileRecordMagic && header.BytesInUse() <= recordSize &&
         header.BytesAllocated() == recordSize &&
         header.UpdateSequenceNumber() == header.FirstBlockTail(kNtfsFixupBlock);
}

Result CProfessionalNtfsRecovery::OfferSweptRecord(std::span<const uint8_t> bytes, uint64_t sector) {
  const size_t recordSize = static_cast<size_t>(geometry_.recordSize);
  try {
    // The record is decoded in a buffer of its own: the sweep goes on
    // classifying the chunk's following sectors as they were read.
    if (bytes.size() >= recordSize) {
      record_.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(recordSize));
    } else if (const Result r = reader_.ReadRecord(sector, record_); r != kSuccess) {
      return r;
    }
    if ((RecordFlags(record_) & kRecordDirectory) != 0) return kSuccess;
    return ListSweptRecord(record_, sector, kFilePass, 0);
  } catch (const std::exception&) {
    // A record that cannot be decoded is skipped; the sweep goes on.
    return kErrorNotEnoughMemory;
  }
}

Result CProfessionalNtfsRecovery::ListSweptRecord(std::span<uint8_t> bytes, uint64_t sector, int32_t pass,
                                                  uint32_t numberHint) {
  const size_t recordSize = static_cast<size_t>(geometry_.recordSize);
  if (!log_ || bytes.size() < recordSize) return kErrorInvalidParameter;
  const std::span<uint8_t> record = bytes.first(recordSize);
  const bool directory = (RecordFlags(record) & kRecordDirectory) != 0;
  const bool folderPass = pass != kFilePass;
  if (!folderPass && directory) return kSuccess;  // folders are listed by the second pass

  // In the folder pass every folder candidate ends up as one folder record,
  // a lost one when its record cannot stand for it: files registered under
  // it must stay reachable.
  const uint32_t own = NtfsRecordHeaderView(record).RecordNumber();
  auto lost = [&](Result result) {
    if (folderPass) WriteLostFolder(numberHint != 0 ? numberHint : own);
    return result;
  };
  if (!IsFileRecord(record)) {
    if (folderPass) WriteLostFolder(numberHint);
    return kNotFileRecord;
  }
  ApplyFixups(record, fixups_);
  const NtfsRecordHeaderView header(record);
  const uint32_t firstAttribute = header.FirstAttributeOffset();
  const uint32_t bytesInUse = header.BytesInUse();
  if (firstAttribute > bytesInUse || bytesInUse > recordSize) return lost(kErrorInvalidParameter);
  if (folderPass && !directory) return lost(kSuccess);  // reused for a file
  if (own == kMftRecord) {
    NoteMftRecord(record, sector);
    return lost(kSuccess);
  }
  // An extension record holds part of another record's attributes: it is
  // not a file of its own.
  if (RecordBaseNumber(record) != 0) return lost(kSuccess);
  // The folder's sector now holds another record.
  if (folderPass && numberHint != 0 && own != numberHint) return lost(kSuccess);
  if (own <= kLastSystemRecord) return kSuccess;
  if (!ListFileOrFolder(record, sector, pass)) return lost(kSuccess);
  return kSuccess;
}

bool CProfessionalNtfsRecovery::ListFileOrFolder(std::span<uint8_t> record, uint64_t sector, int32_t pass) {
  ChosenFileName names;
  bool dataSeen = false;
  uint64_t dataSize = 0;
  bool dataSizeKnown = false;
  AttributeWalk walk = AttributeWalk::Scan(record);
  NtfsAttribute attribute;
  NtfsFileName fileName;
  while (walk.Next(attribute)) {
    if (attribute.type == kAttrFileName && ReadFileName(attribute, fileName)) {
      names.Offer(fileName);
    } else if (attribute.type == kAttrData && names.found && !dataSeen && attribute.NameLength() == 0) {
      dataSeen = true;
      dataSizeKnown = attribute.DataSize(dataSize);
    }
  }
  if (!names.found) return false;

  EstimateClusterSize(record);
  const uint32_t own = NtfsRecordHeaderView(record).RecordNumber();
  FoundItemRecord item = EmptyRecord();
  item.driveLetter = driveLetter_;
  item.engineKind = static_cast<int32_t>(EngineKind::ProfessionalNtfs);
  item.isFolder = pass == kFilePass ? 0 : 1;
  item.isIntact = 1;
  item.firstUnit = static_cast<int32_t>(own);
  item.clusterBytes = geometry_.bytesPerSector * estimate_;
  item.creationTime = names.entry.creationTime;
  item.writeTime = names.entry.writeTime;
  item.accessTime = names.entry.accessTime;
  item.fileSize = dataSizeKnown ? dataSize : names.entry.dataSize;
  item.entrySector = sector;
  CopyToField(item.name, sizeof(item.name), names.name);

  const MftPlacement placement = LocateOwningMft(sector, own, estimate_);
  item.partitionStartSector = placement.partitionStart;
  const uint32_t parent = names.entry.parent;
  const uint32_t depth = AncestorWalk(parent, placement);
  if (pass == kFilePass) item.isIntact = CheckContent(item, record);
  StoreRecord(item, parent, depth, pass != kFilePass);
  return true;
}

// Record 0 of a $MFT (or of its mirror) tells where that $MFT's records lie.
void CProfessionalNtfsRecovery::NoteMftRecord(std::span<const uint8_t> record, uint64_t sector) {
  bool isMft = false;
  AttributeWalk walk = AttributeWalk::Scan(record);
  NtfsAttribute attribute;
  NtfsFileName fileName;
  while (!isMft && walk.Next(attribute)) {
    if (attribute.type != kAttrFileName || !ReadFileName(attribute, fileName)) continue;
    isMft = EqualsNoCase(Utf16LeToUtf8(fileName.nameUtf16.data(), fileName.nameUtf16.size() / 2), "$MFT");
  }
  if (!isMft) return;
  std::vector<NtfsRun> runs;
  if (RunsOfRecord(record, RunRules::AtSector, runs) != kSuccess || runs.empty()) return;
  if (mftCandidates_.size() >= kMaxMftCandidates && mftCandidates_.count(sector) == 0) return;
  mftCandidates_[sector] = std::make_shared<const std::vector<NtfsRun>>(std::move(runs));
}

Result CProfessionalNtfsRecovery::EstimateClusterSize(std::span<uint8_t> bytes) {
  const size_t recordSize = static_cast<size_t>(geometry_.recordSize);
  if (bytes.size() < recordSize) return kErrorInvalidParameter;
  const std::span<uint8_t> record = bytes.first(recordSize);
  if (!IsFileRecord(record) ||
      NtfsRecordHeaderView(record).FirstAttributeOffsetSigned() >= geometry_.recordSize)
    return kErrorInvalidParameter;
  ApplyFixups(record, fixups_);
  AttributeWalk walk = AttributeWalk::Lookup(record, kAttrFill);
  NtfsAttribute attribute;
  while (walk.Next(attribute)) {
    // Behind an attribute list the runs may be only a part of the file's.
    if (attribute.type == kAttrAttributeList) break;
    if (attribute.type != kAttrData) continue;
    if (!attribute.NonResident()) break;
    const uint64_t allocated = attribute.Header().AllocatedSize();
    estimateRuns_.clear();
    DecodeRunList(attribute.bytes, estimateRuns_);
    const uint64_t clusters = TotalClusters(estimateRuns_);
    if (clusters == 0) break;
    const uint64_t q = allocated / static_cast<uint64_t>(geometry_.bytesPerSector) / clusters;
    if (IsPlausibleClusterSize(geometry_.bytesPerSector, q)) estimate_ = static_cast<int32_t>(q);
    break;
  }
  return kSuccess;
}

MftPlacement CProfessionalNtfsRecovery::LocateOwningMft(uint64_t sector, uint32_t number, int32_t estimate) {
  MftPlacement placement = kestrova::LocateOwningMft(mftCandidates_, sector, number, estimate,
                                                     geometry_.sectorsPerRecord, geometry_.partitionStart);
  // Records of one contiguous $MFT all get the same stand-in: they share it,
  // so the folder candidates above them do not each hold a copy.
  const std::vector<NtfsRun>& runs = *placement.runs;
  const bool standIn = runs.size() == 1 && runs.front().length == 0;
  if (!standIn) return placement;
  if (lastStandIn_ && lastStandIn_->front().delta == runs.front().delta) {
    placement.runs = lastStandIn_;
  } else {
    lastStandIn_ = placement.runs;
  }
  return placement;
}

Result CProfessionalNtfsRecovery::ListFolderCandidates() {
  Result result = kSuccess;
  Result readError = kSuccess;
  // Folders met while this pass lists a folder are appended and listed too.
  for (size_t i = 0; i < folderCandidates_.size(); ++i) {
    const FolderCandidate candidate = folderCandidates_[i];
    try {
      const std::optional<uint64_t> sector =
          MapRecordThrough(candidate.placement, candidate.number, geometry_.sectorsPerRecord);
      const Result read = sector ? reader_.ReadRecord(*sector, folderRecord_) : kErrorInvalidParameter;
      if (read != kSuccess) {
        // One unreadable folder must not cost the folders after it.
        if (sector && readError == kSuccess) readError = read;
        WriteLostFolder(candidate.number);
        continue;
      }
      result = ListSweptRecord(folderRecord_, *sector, 1, candidate.number);
    } catch (const std::exception&) {
      result = kErrorNotEnoughMemory;
    }
  }
  if (log_) log_->Flush();
  return readError != kSuccess ? readError : result;
}

void CProfessionalNtfsRecovery::StoreRecord(const FoundItemRecord& record, uint32_t parent, uint32_t depth,
                                            bool named) {
  FoundItemRecord* slot = log_->AllocateRecord();
  FoundItemRecord stored = record;
  stored.recordIndex = static_cast<int32_t>(log_->RecordIndexOfLast());
  RecordToBytes(stored, slot);
  log_->Register(MakeFolderKey(parent, depth), static_cast<uint32_t>(stored.recordIndex),
                 static_cast<uint32_t>(stored.firstUnit), named ? stored.name : nullptr);
}

void CProfessionalNtfsRecovery::WriteLostFolder(uint32_t number) {
  if (!log_) return;
  FoundItemRecord item = EmptyRecord();
  item.driveLetter = driveLetter_;
  item.engineKind = static_cast<int32_t>(EngineKind::ProfessionalNtfs);
  item.isFolder = 1;
  item.isIntact = 1;
  item.firstUnit = static_cast<int32_t>(number);
  item.clusterBytes = geometry_.bytesPerSector * estimate_;
  std::snprintf(item.name, sizeof(item.name), "LostFolder%d", static_cast<int>(number));
  StoreRecord(item, kRootRecord, 0, true);
}

}  // namespace kestrova
