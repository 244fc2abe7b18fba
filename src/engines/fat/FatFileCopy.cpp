/*
 * Copies one found file into a newly created destination file, chunk by chunk from a
 * FatFileReader, reporting a percentage after each chunk and a final 100 % for an empty file or a
 * failed copy.
 */
#include "engines/fat/FatFileCopy.h"

#include "engines/RecoveredFile.h"
#include "engines/fat/FatFileReader.h"
#include "sources/FileAccess.h"

namespace kestrova::fat {

namespace {

Result CopyContent(FatFileReader& reader, FileHandle& file, const std::string& path,
                   const CopyProgress& progress) {
  for (;;) {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    if (const Result r = reader.Next(data, length); r != kSuccess) return r;
    // A zero length with success means the reader has delivered the whole size.
    if (length == 0) return kSuccess;
    if (const Result r = WriteAll(file, data, length); r != kSuccess) return r;
    // The size is not zero here, because zero-size records return before CopyContent is called:
    // 3000 of 12000 bytes delivered reports 25.
    const auto percent = static_cast<int32_t>(reader.Delivered() * 100 / reader.Size());
    if (const Result answer = progress.Report(percent, progress.weight, kSuccess, path); answer != kSuccess)
      return answer;
  }
}

}  // namespace

Result CopyFileRecord(FatVolume& volume, const FoundItemRecord& record, const std::string& destination,
                      const CopyProgress& progress) {
  FileHandle file;
  std::string path;
  if (const Result r = CreateUniqueFile(destination, file, path); r != kSuccess) {
    progress.Report(100, 100, r, destination);
    return r;
  }
  UnfinishedFile unfinished(path);
  FatFileReader reader(volume, record);
  Result result = reader.Open();
  // An empty file reads nothing; its single 100 % report gives the answer that becomes the result.
  if (result == kSuccess && record.fileSize == 0)
    return unfinished.Finish(progress.Report(100, 100, kSuccess, path));
  if (result == kSuccess) result = CopyContent(reader, file, path, progress);
  file.Close();
  // Only a positive result gets the final 100 % report here; 0, and any other result, is passed on
  // without one.
  if (result > 0) progress.Report(100, 100, result, path);
  return unfinished.Finish(result);
}

}  // namespace kestrova::fat
