#include "platform/Paths.h"

#include <pwd.h>
#include <unistd.h>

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

std::string ExecutableDir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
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
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  while (!p.empty() && !std::filesystem::exists(p, ec) && p != p.parent_path()) p = p.parent_path();
  return p.string();
}

std::string InstalledDataDir() {
  // Installed layout: <prefix>/bin/kestrova beside <prefix>/share/kestrova/.
  return ExecutableDir() + "../share/kestrova/";
}

}  // namespace kestrova::platform
