// Points the desktop tests at the fixture folder the build was configured
// with, unless the environment names another, and keeps their scan logs in
// a scratch working folder instead of the user's.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

struct TestEnvironment {
  TestEnvironment() {
    ::setenv("KESTROVA_FIXTURES", KESTROVA_DEFAULT_FIXTURES, 0);
    if (::getenv("KESTROVA_HOME") != nullptr) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrova-ui-home-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    home = pattern;
    ::setenv("KESTROVA_HOME", home.c_str(), 1);
  }
  ~TestEnvironment() {
    std::error_code ec;
    if (!home.empty()) std::filesystem::remove_all(home, ec);
  }
  std::string home;
};

const TestEnvironment kEnvironment;

}  // namespace
