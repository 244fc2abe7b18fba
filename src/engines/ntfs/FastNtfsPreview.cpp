// Extracting one listed file for preview (the shared steps are in
// NtfsPreviewExtract).
#include "engines/ntfs/CFastNtfsRecovery.h"
#include "engines/ntfs/NtfsPreviewExtract.h"

namespace kestrova {

// The fast engine's preview goes through the same shared extraction as the file-copy engine; only
// the three data accessors handed over below come from this object.
Result CFastNtfsRecovery::ExtractForPreview(const FoundItemRecord* record, std::string& tempPath,
                                            uint8_t* buffer, uint32_t& inOutBytes,
                                            PreviewProgressCallback callback, void* user) {
  // The shared extraction reads resident data with ReadResident into resident_, and non-resident
  // data with CopyRuns into whichever sink it picks.
  const NtfsDataAccess data{
      [this](const FoundItemRecord& r, uint32_t& size) { return ReadResident(r, size); },
      resident_,
      [this](const FoundItemRecord& r, uint64_t size, NtfsDataSink& sink) { return CopyRuns(r, size, sink); },
  };
  return ExtractNtfsPreview(record, tempPath, buffer, inOutBytes, callback, user, data);
}

}  // namespace kestrova
