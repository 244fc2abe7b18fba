#pragma once
// Shared helpers for the tests: fixture lookup, scratch folders, whole
// files and their sha256, the command-line runner, read-only mounts and the
// faulty FUSE file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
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

// A file's bytes as text ("" when it cannot be read).
inline std::string ReadTextFile(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  return {bytes.begin(), bytes.end()};
}

// Every file under `folder` by its relative path, with its bytes.
inline std::map<std::string, std::vector<uint8_t>> FilesUnder(const std::string& folder) {
  std::map<std::string, std::vector<uint8_t>> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
    if (entry.is_regular_file())
      files[std::filesystem::relative(entry.path(), folder).string()] = ReadWholeFile(entry.path().string());
  }
  return files;
}

inline void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Quotes `text` for the shell.
inline std::string Quote(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct CliRun {
  int exit = -1;
  std::string out;  // standard output and error together
};

// Runs a shell command line.
inline CliRun RunShell(const std::string& line) {
  CliRun run;
  std::FILE* p = ::popen((line + " 2>&1").c_str(), "r");
  if (p == nullptr) return run;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) run.out.append(buf, n);
  const int status = ::pclose(p);
  run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Runs the program with `arguments` (already quoted) and `home` as its working folder.
inline CliRun RunCli(const std::string& arguments, const std::string& home) {
  const char* cli = std::getenv("KESTROVA_CLI");
  if (cli == nullptr) return {};
  return RunShell("KESTROVA_HOME=" + Quote(home) + " " + Quote(cli) + " " + arguments);
}

// Starts the program in a child process with its output in `outputPath` and
// deep-scan checkpoints every `checkpointMs`; returns the child's id.
inline pid_t StartCli(const std::vector<std::string>& arguments, const std::string& home,
                      const std::string& outputPath, const char* checkpointMs) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  ::setenv("KESTROVA_HOME", home.c_str(), 1);
  ::setenv("KESTROVA_CHECKPOINT_MS", checkpointMs, 1);
  const int in = ::open("/dev/null", O_RDONLY);
  ::dup2(in, STDIN_FILENO);
  const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(out, STDOUT_FILENO);
  ::dup2(out, STDERR_FILENO);
  std::vector<char*> argv;
  const char* cli = std::getenv("KESTROVA_CLI");
  argv.push_back(const_cast<char*>(cli));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(cli, argv.data());
  ::_exit(127);
}

// sha256 of a file, by the system's sha256sum ("" when it cannot run).
inline std::string Sha256OfFile(const std::string& path) {
  std::FILE* p = ::popen(("sha256sum < " + Quote(path)).c_str(), "r");
  if (p == nullptr) return {};
  char hex[65] = {};
  const size_t n = std::fread(hex, 1, 64, p);
  ::pclose(p);
  return std::string(hex, n);
}

// Waits up to two seconds for `path` to appear.
inline bool WaitForPath(const std::string& path) {
  for (int i = 0; i < 100 && !std::filesystem::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return std::filesystem::exists(path);
}

// A read-only mount of `device` at `folder`, unmounted when the object goes.
class ReadOnlyMount {
 public:
  ReadOnlyMount(const std::string& device, const std::string& folder) : folder_(folder) {
    mounted_ = RunShell("mount -o ro,noload " + Quote(device) + " " + Quote(folder)).exit == 0;
  }
  ~ReadOnlyMount() {
    if (mounted_) RunShell("umount " + Quote(folder_));
  }
  ReadOnlyMount(const ReadOnlyMount&) = delete;
  ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;
  bool ok() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

// The faulty-file FUSE helper (kestrova_faulty_fuse, built beside the test
// program where libfuse3 is installed): `backing` shown as `folder`/disk.img,
// with sectors [badFirst, badFirst + badCount) failing with EIO and every read
// waiting `readDelayUs` microseconds first (a failing or slow disk), mounted
// while the object lives. ok() is false where FUSE or the helper is missing.
class FaultyFileMount {
 public:
  FaultyFileMount(const std::string& backing, uint64_t badFirst, uint64_t badCount, const std::string& folder,
                  int64_t readDelayUs = 0)
      : folder_(folder) {
    namespace fs = std::filesystem;
    const std::string helper = fs::read_symlink("/proc/self/exe").parent_path() / "kestrova_faulty_fuse";
    if (!fs::exists(helper) || !fs::exists("/dev/fuse")) return;
    fs::create_directories(folder);
    const std::string first = std::to_string(badFirst), count = std::to_string(badCount);
    const std::string delay = std::to_string(readDelayUs);
    char* argv[] = {const_cast<char*>(helper.c_str()),
                    const_cast<char*>(backing.c_str()),
                    const_cast<char*>(first.c_str()),
                    const_cast<char*>(count.c_str()),
                    const_cast<char*>(folder.c_str()),
                    const_cast<char*>(delay.c_str()),
                    nullptr};
    if (::posix_spawn(&pid_, helper.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    if (pid_ > 0) mounted_ = WaitForPath(path());
  }
  ~FaultyFileMount() {
    if (pid_ <= 0) return;
    RunShell("fusermount3 -u " + Quote(folder_) + " || umount " + Quote(folder_));
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  FaultyFileMount(const FaultyFileMount&) = delete;
  FaultyFileMount& operator=(const FaultyFileMount&) = delete;
  bool ok() const { return mounted_; }
  std::string path() const { return folder_ + "/disk.img"; }

 private:
  std::string folder_;
  pid_t pid_ = -1;
  bool mounted_ = false;
};

}  // namespace kestrova::test

// Skips the current test when a fixture is missing (made by tests/fixtures/).
#define KESTROVA_REQUIRE_FIXTURE(var, name)                    \
  const std::string var = ::kestrova::test::FixturePath(name); \
  if (var.empty()) GTEST_SKIP() << "fixture " << (name) << " is missing (tests/fixtures/ makes it)"
