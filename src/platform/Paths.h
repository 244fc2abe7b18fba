#pragma once
// Where the program keeps its files on Linux.
#include <string>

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
// The installed data folder ("<prefix>/share/kestrova/").
std::string InstalledDataDir();

}  // namespace kestrova::platform
