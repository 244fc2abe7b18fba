/*
 * Keeps one preview file path under a mutex: remembering replaces the path without deleting
 * anything, and deleting unlinks the remembered file and forgets it.
 */
#include "ui/preview/PreviewState.h"

#include <unistd.h>

#include <mutex>

namespace kestrova::ui {

namespace {

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

std::string& LastFile() {
  static std::string path;
  return path;
}

}  // namespace

void DeleteLastPreviewFile() {
  std::lock_guard guard(Lock());
  if (!LastFile().empty()) ::unlink(LastFile().c_str());
  LastFile().clear();
}

void RememberPreviewFile(const std::string& path) {
  std::lock_guard guard(Lock());
  LastFile() = path;
}

}  // namespace kestrova::ui
