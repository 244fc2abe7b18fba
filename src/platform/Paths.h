#pragma once
// Where the program keeps its files on Linux.
#include <string>

#include "core/ResultCode.h"

namespace kestrova::platform {

// Folder of the running executable, with a trailing '/'.
std::string ExecutableDir();
// $KESTROVA_HOME, else $XDG_DATA_HOME, else ~/.local/share (no trailing '/').
std::string ApplicationDataDir();
// $XDG_CONFIG_HOME, else ~/.config (no trailing '/').
std::string UserConfigDir();
// $XDG_RUNTIME_DIR, or "" when unset.
std::string RuntimeDir();
// `path` made absolute when it exists, else its nearest existing ancestor:
// the folder whose file system a file created at `path` would land on.
std::string ExistingFolderOf(const std::string& path);
// Creates `folder` and its missing parents, each new one readable by its
// owner only (0700): the program's own folders list the names of deleted
// files that other users of the machine must not see. Existing folders are
// left as they are.
Result CreatePrivateFolders(const std::string& folder);
// The installed data folder ("<prefix>/share/kestrova/").
std::string InstalledDataDir();

}  // namespace kestrova::platform
