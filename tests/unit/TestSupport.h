#pragma once
// Shared helpers for the unit tests: fixture lookup and scratch folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kestrova::test {

// The fixture cache folder (KESTROVA_FIXTURES), or "" when unset.
inline std::string FixtureDir() {
  const char* v = std::getenv("KESTROVA_FIXTURES");
  return v != nullptr ? std::string(v) : std::string();
}

// Full path of a fixture file, or "" when it does not exist.
inline std::string FixturePath(const std::string& name) {
  const std::string dir = FixtureDir();
  if (dir.empty()) return {};
  const std::string path = dir + "/" + name;
  return std::filesystem::exists(path) ? path : std::string();
}

inline bool IsRoot() { return ::geteuid() == 0; }

// A fresh folder under the system temp folder, removed when the object goes.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kestrova-test-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data()) != nullptr ? tmpl : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kestrova::test

// Skips the current test when a fixture is missing (made by tests/fixtures/).
#define KESTROVA_REQUIRE_FIXTURE(var, name)                    \
  const std::string var = ::kestrova::test::FixturePath(name); \
  if (var.empty()) GTEST_SKIP() << "fixture " << (name) << " is missing (tests/fixtures/ makes it)"
