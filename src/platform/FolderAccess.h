#pragma once
// Whether files can be created in a folder, asked before a long job writes
// there rather than found out file by file.
#include <string>

namespace kestrova::platform {

// True when `folder` is an existing folder this process may create files in
// (a read-only mount answers false even for root).
bool CanCreateFilesIn(const std::string& folder);

}  // namespace kestrova::platform
