/*
 * Copies one found record's data for preview: into a new temporary file when PreviewTempPathFor
 * gives a path, else into the caller's buffer. ExtractChunks pulls chunks from a FatFileReader
 * into a PreviewSink and reports progress after each one. It stops at an empty chunk, a full
 * buffer, an error, or a callback answer other than kSuccess.
 */
#include "engines/fat/FatPreviewExtract.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engines/PreviewTempFile.h"
#include "engines/RecoveredFile.h"
#include "engines/fat/FatFileReader.h"
#include "sources/FileAccess.h"

namespace kestrova::fat {

namespace {

// Where the chunks go: the temporary file, or the buffer up to `limit` bytes.
struct PreviewSink {
  FileHandle* file;
  uint8_t* buffer;
  uint64_t limit;
  uint64_t copied = 0;

  Result Put(const uint8_t* data, uint32_t length) {
    if (file != nullptr) {
      copied += length;
      return WriteAll(*file, data, length);
    }
    // In memory mode only the room left is copied. With limit 4096, 4000 bytes already copied and
    // a 512-byte chunk, 96 bytes go in and the rest is dropped.
    const auto n = static_cast<size_t>(std::min<uint64_t>(length, limit - copied));
    if (n != 0) std::memcpy(buffer + copied, data, n);
    copied += n;
    return kSuccess;
  }
  // A file sink is never full; only the reader's empty chunk ends it.
  bool Full() const { return file == nullptr && copied >= limit; }
};

Result ExtractChunks(FatFileReader& reader, PreviewSink& sink, const PreviewProgress& progress) {
  while (!sink.Full()) {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    if (const Result r = reader.Next(data, length); r != kSuccess) return r;
    if (length == 0) return kSuccess;
    if (const Result r = sink.Put(data, length); r != kSuccess) return r;
    // The percentage is taken of the reader's size in file mode and of the buffer limit in memory
    // mode. For example, 2048 of 4096 gives 50, and the value is capped at 100.
    const uint64_t whole = sink.file != nullptr ? reader.Size() : sink.limit;
    const auto percent = static_cast<int32_t>(std::min<uint64_t>(sink.copied * 100 / whole, 100));
    if (const Result answer = progress.Report(percent, kSuccess); answer != kSuccess) return answer;
  }
  return kSuccess;
}

}  // namespace

Result ExtractRecordForPreview(FatVolume& volume, const FoundItemRecord& record,
                               std::string_view workingFolder, std::string& tempPath, uint8_t* buffer,
                               uint32_t& inOutBytes, const PreviewProgress& progress) {
  // A null buffer means zero capacity, so memory mode then copies nothing and the loop never runs.
  const uint32_t capacity = buffer != nullptr ? inOutBytes : 0;
  inOutBytes = 0;
  tempPath.clear();
  FatFileReader reader(volume, record);
  if (const Result r = reader.Open(); r != kSuccess) {
    progress.Report(100, r);
    return r;
  }
  const std::string temp = PreviewTempPathFor(workingFolder, record.Name());
  FileHandle file;
  if (!temp.empty()) {
    EnsureFolder(std::string(workingFolder));
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    if (const Result r = file.CreateTruncate(temp); r != kSuccess) {
      progress.Report(100, r);
      return r;
    }
    tempPath = temp;
  }
  const uint64_t size = record.fileSize;  // a copy: the record is packed
  // Capping the limit at the file size stops memory mode at the file's end: a 10-byte file in a
  // 4096-byte buffer fills 10 bytes.
  PreviewSink sink{temp.empty() ? nullptr : &file, buffer, std::min<uint64_t>(size, capacity)};
  const Result result = ExtractChunks(reader, sink, progress);
  file.Close();
  if (result != kSuccess && !temp.empty()) {
    std::error_code ec;
    std::filesystem::remove(temp, ec);
  }
  // Only a result above zero gets a closing report here; other results return without one.
  if (result > 0) progress.Report(100, result);
  if (temp.empty()) inOutBytes = static_cast<uint32_t>(sink.copied);
  return result;
}

}  // namespace kestrova::fat
