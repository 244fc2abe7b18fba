/*
 * Resolves the program's Linux folders from environment variables, falling back to the user's
 * home. The home is $HOME, then the password entry, then /tmp. The file also creates folder chains
 * that only their owner can read.
 */
#include "platform/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace kestrova::platform {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

std::string HomeDir() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
  return "/tmp";
}

}  // namespace

Result CreatePrivateFolders(const std::string& folder) {
  // Each component in turn, so that every folder this creates gets 0700
  // whatever the umask left of it; mkdir never follows a link it creates.
  for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    // Example: "/a/b/c" tries "/a", then "/a/b", then "/a/b/c". Starting at 1 skips the leading
    // '/', and an existing component (EEXIST) is passed over.
    const std::string prefix = folder.substr(0, end);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return LastErrorResult();
    if (end == std::string::npos) break;
  }
  struct stat st {};
  // mkdir also gives EEXIST when a non-folder holds the name, so the final stat checks that the
  // result is a folder.
  if (::stat(folder.c_str(), &st) != 0) return LastErrorResult();
  return S_ISDIR(st.st_mode) ? kSuccess : kErrorPathNotFound;
}

std::string ExecutableDir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // When /proc/self/exe cannot be read, the current folder is used.
  if (ec) return "./";
  return exe.parent_path().string() + "/";
}

std::string ApplicationDataDir() {
  if (std::string v = Env("KESTROVA_HOME"); !v.empty()) return v;
  if (std::string v = Env("XDG_DATA_HOME"); !v.empty()) return v;
  return HomeDir() + "/.local/share";
}

std::string UserConfigDir() {
  if (std::string v = Env("XDG_CONFIG_HOME"); !v.empty()) return v;
  return HomeDir() + "/.config";
}

std::string RuntimeDir() { return Env("XDG_RUNTIME_DIR"); }

std::string ExistingFolderOf(const std::string& path) {
  std::error_code ec;
  // The loop climbs parents until one exists. It stops at the root, where a path is its own
  // parent.
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  while (!p.empty() && !std::filesystem::exists(p, ec) && p != p.parent_path()) p = p.parent_path();
  return p.string();
}

// This is resolved from the executable's folder, so it matches only when the binary runs from
// <prefix>/bin.
std::string InstalledDataDir() {
  // Installed layout: <prefix>/bin/kestrova beside <prefix>/share/kestrova/.
  return ExecutableDir() + "../share/kestrova/";
}

}  // namespace kestrova::platform
