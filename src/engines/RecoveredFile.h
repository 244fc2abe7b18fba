#pragma once
// Creating the files that recovered data goes into. A file that exists is
// never opened or replaced: creation is exclusive, and a taken name moves on
// to "name(1).ext", "name(2).ext", ...
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "core/ResultCode.h"
#include "sources/FileAccess.h"

namespace kestrova {

// The first of path, NumberedPath(path, 1), NumberedPath(path, 2), ... that
// does not exist (a dangling link counts as existing).
std::string UniqueDestination(const std::string& path);

// Creates a new file at `path`, or at the first free numbered name when
// something exists there. `createdPath` receives the path used.
Result CreateUniqueFile(const std::string& path, FileHandle& out, std::string& createdPath);

// A recovered file being written, removed again when it goes unless it was
// finished with success: a copy that fails or is stopped leaves no empty or
// partial file under the name it took, which would pass for the real file.
class UnfinishedFile {
 public:
  explicit UnfinishedFile(std::string path) : path_(std::move(path)) {}
  ~UnfinishedFile();
  UnfinishedFile(const UnfinishedFile&) = delete;
  UnfinishedFile& operator=(const UnfinishedFile&) = delete;
  // Returns `result`; the file stays when it is kSuccess.
  Result Finish(Result result) {
    kept_ = result == kSuccess;
    return result;
  }

 private:
  std::string path_;
  bool kept_ = false;
};

// Creates `folder` with its missing parents; an existing folder is fine.
Result EnsureFolder(const std::string& folder);

}  // namespace kestrova
