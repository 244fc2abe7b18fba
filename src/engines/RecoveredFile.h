#pragma once
// Creating the files that recovered data goes into. A file that exists is
// never opened or replaced: creation is exclusive, and a taken name moves on
// to "name(1).ext", "name(2).ext", ...
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ResultCode.h"
#include "sources/FileAccess.h"

namespace kestrova {

// The first of path, NumberedPath(path, 1), NumberedPath(path, 2), ... that
// does not exist (a dangling link counts as existing).
std::string UniqueDestination(const std::string& path);

// Creates a new file at `path`, or at the first free numbered name when
// something exists there. `createdPath` receives the path used.
Result CreateUniqueFile(const std::string& path, FileHandle& out, std::string& createdPath);

// Creates `folder` with its missing parents; an existing folder is fine.
Result EnsureFolder(const std::string& folder);

}  // namespace kestrova
