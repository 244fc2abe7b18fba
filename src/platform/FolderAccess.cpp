/*
 * Checks, following symbolic links, that the path is a directory and that write and search
 * permission are granted.
 */
#include "platform/FolderAccess.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::platform {

bool CanCreateFilesIn(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace kestrova::platform
