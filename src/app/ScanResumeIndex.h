#pragma once
// The small database that lets a deep scan resume: for each scanned partition
// or image the numbered folder that holds the scan's logs and the scan's
// resume state. A saved scan is forgotten as soon as its medium has changed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ResultCode.h"

namespace kestrova {

inline constexpr size_t kResumeRecordSize = 1120;

struct ScanResumeRecord {
  int32_t diskNumber = 0;
  int64_t firstSector = 0;
  int64_t sectorCount = 0;
  std::array<int64_t, 5> resume{};  // owned by the deep scan; stored unchanged
  uint64_t freeBytes = 0;           // of the partition's volume when saved (0 for an image)
  uint64_t imageWriteTime = 0;      // FILETIME of the image's last write (0 for a partition)
  std::string imagePath;            // empty for a partition
  std::string scanFolder;           // ends with '/'
};

class ScanResumeIndex {
 public:
  // The process-wide index over WorkingFolder(), loaded on first use.
  static ScanResumeIndex& Instance();
  // An index over another working folder (tests); loads it at once.
  explicit ScanResumeIndex(std::string workingFolder);

  bool FindForVolume(int32_t disk, int64_t firstSector, int64_t sectorCount, uint16_t driveLetter,
                     ScanResumeRecord& out);
  bool FindForImage(const std::string& imagePath, ScanResumeRecord& out);
  std::string CurrentFolder() const;
  void BeginNewScan();
  // Forgets the first record with that folder (case-insensitive) and deletes
  // the folder when it lies directly inside the working folder: 0, the error of
  // the deletion, or kErrorAccessDenied for a folder elsewhere (left alone).
  Result DeleteScan(const std::string& folder);
  // Updates the medium's record or appends one, then rewrites the index. A
  // path that does not fit its field whole (259 UTF-16 units) or is not UTF-8
  // is not stored, so that scan cannot resume.
  void SaveScan(uint16_t driveLetter, int32_t disk, int64_t firstSector, int64_t sectorCount,
                const std::array<int64_t, 5>& resume, const std::string& scanFolder,
                const std::string& imagePath);
  // Gives the number of a scan that ends without being saved back.
  void ReleaseScanNumber();
  // First entry of `folder` whose name contains `prefix` (names starting with
  // '.' skipped): 0 and the name, or the error enumerating the folder.
  static Result FindFileWithPrefix(const std::string& prefix, std::string& fileName,
                                   const std::string& folder);

  int64_t Counter() const { return counter_; }
  bool Resuming() const { return resuming_; }
  const std::vector<ScanResumeRecord>& Records() const { return records_; }
  const std::string& WorkingFolderPath() const { return workingFolder_; }

  // Free bytes of the volume of a partition, as the index compares them (0
  // when the volume is not mounted). Tests replace it.
  using FreeBytesQuery = uint64_t (*)(int32_t disk, int64_t firstSector);
  void SetFreeBytesQueryForTesting(FreeBytesQuery query) { freeBytes_ = query; }

 private:
  void Load();
  void Rewrite();
  // Ends a lookup: the record at `index` resumes when its medium is unchanged
  // and its folder lies in the working folder; otherwise its scan is deleted.
  bool SettleLookup(std::ptrdiff_t index, bool unchanged, ScanResumeRecord& out);
  // True when `folder` names a folder directly inside the working folder.
  bool IsScanFolderPath(const std::string& folder) const;

  std::string workingFolder_;
  int64_t counter_ = 0;
  bool resuming_ = false;
  std::string currentFolder_;
  std::vector<ScanResumeRecord> records_;
  FreeBytesQuery freeBytes_ = nullptr;
};

}  // namespace kestrova
