// Points the desktop tests at the fixture folder the build was configured
// with, unless the environment names another, and keeps their scan logs in
// a scratch working folder, and their settings (language, window layout) in
// a scratch configuration folder, instead of the user's.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

struct TestEnvironment {
  TestEnvironment() {
    ::setenv("KESTROVA_FIXTURES", KESTROVA_DEFAULT_FIXTURES, 0);
    config = Scratch("kestrova-ui-config-XXXXXX");
    if (!config.empty()) ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    if (::getenv("KESTROVA_HOME") != nullptr) return;
    home = Scratch("kestrova-ui-home-XXXXXX");
    if (!home.empty()) ::setenv("KESTROVA_HOME", home.c_str(), 1);
  }
  ~TestEnvironment() {
    std::error_code ec;
    for (const std::string& folder : {home, config}) {
      if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
  }
  static std::string Scratch(const char* name) {
    std::string pattern = (std::filesystem::temp_directory_path() / name).string();
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  std::string home;
  std::string config;
};

const TestEnvironment kEnvironment;

}  // namespace
