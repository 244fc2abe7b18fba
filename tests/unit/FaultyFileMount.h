#pragma once
// The faulty-file FUSE helper (built beside the test program where libfuse3
// is installed), mounted while the object lives: a backing file shown as
// FOLDER/disk.img whose reads fail over a chosen run of sectors and may each
// be slowed down, the way a failing or slow disk behaves.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

extern char** environ;

namespace kestrova::test {

inline bool WaitForPath(const std::string& path) {
  for (int i = 0; i < 100 && !std::filesystem::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return std::filesystem::exists(path);
}

class FaultyFileMount {
 public:
  // Reads touching sectors [badFirst, badFirst + badCount) fail; every read
  // waits `readDelayUs` microseconds first.
  FaultyFileMount(const std::string& backing, int64_t badFirst, int64_t badCount, const std::string& folder,
                  int64_t readDelayUs = 0)
      : folder_(folder) {
    namespace fs = std::filesystem;
    const std::string helper = fs::read_symlink("/proc/self/exe").parent_path() / "kestrova_faulty_fuse";
    if (!fs::exists(helper) || !fs::exists("/dev/fuse")) return;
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
    const std::string quoted = "'" + folder_ + "'";
    [[maybe_unused]] const int r =
        std::system(("{ fusermount3 -u " + quoted + " || umount " + quoted + "; } 2>/dev/null").c_str());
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
