// Ctrl-C (SIGINT) or SIGTERM in the middle of a deep scan stops it at once,
// saved as a stopped scan with a line saying how to resume it, exit status
// 130; the resumed scan then recovers exactly the files of a scan that was
// never stopped. The medium is slowed down (each read waits) so that three
// seconds in is the middle of the sweep.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "unit/TestSupport.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Waits up to `limit` for the child; its exit status, or -1 when it is still
// running (it is then killed) or ended by a signal.
int WaitWithin(pid_t child, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  int status = 0;
  while (Clock::now() < deadline) {
    if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return -1;
}

TEST(ScanInterrupt, SignalStopsTheDeepScanSavedAndItResumesToTheSameFiles) {
  if (std::getenv("KESTROVA_CLI") == nullptr) GTEST_SKIP() << "KESTROVA_CLI is not set";
  if (!test::IsRoot()) GTEST_SKIP() << "mounting the slowed-down medium (FUSE) needs root";
  KESTROVA_REQUIRE_FIXTURE(image, "deep-sweep.img");

  test::TempDir whole;
  ASSERT_EQ(test::RunCli("recover " + test::Quote(image) + " --all --out " + test::Quote(whole / "out"),
                         whole.path())
                .exit,
            0);
  const auto expected = test::FilesUnder(whole / "out");
  ASSERT_GT(expected.size(), 10u);

  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
    test::TempDir home;
    fs::create_directory(home / "mnt");
    test::FaultyFileMount slow(image, 0, 0, home / "mnt", 6000);
    if (!slow.ok()) GTEST_SKIP() << "the FUSE helper could not be mounted";

    const pid_t child = test::StartCli({"scan", slow.path()}, home.path(), home / "run.out", "30000");
    std::this_thread::sleep_for(std::chrono::seconds(3));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WNOHANG), 0)
        << "the scan ended within 3 s; the medium is not slow enough:\n"
        << test::ReadTextFile(home / "run.out");
    ::kill(child, signal);
    EXPECT_EQ(WaitWithin(child, std::chrono::milliseconds(1000)), 130)
        << test::ReadTextFile(home / "run.out");
    EXPECT_NE(test::ReadTextFile(home / "run.out").find("--resume"), std::string::npos)
        << test::ReadTextFile(home / "run.out");

    const test::CliRun scans = test::RunCli("scans", home.path());
    EXPECT_NE(scans.out.find("stopped"), std::string::npos) << scans.out;

    const test::CliRun resumed = test::RunCli(
        "recover --resume " + test::Quote(slow.path()) + " --all --out " + test::Quote(home / "out"),
        home.path());
    ASSERT_EQ(resumed.exit, 0) << resumed.out;
    EXPECT_TRUE(test::FilesUnder(home / "out") == expected) << "the resumed scan recovered other files";
  }
}

}  // namespace
}  // namespace kestrova
