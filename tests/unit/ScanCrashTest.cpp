// A deep scan killed with SIGKILL at any moment, also while it writes its
// checkpoint or rewrites the resume index, always resumes; the index always
// loads and never loses or doubles the scan's record; and the files finally
// recovered equal those of a scan that was never interrupted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "app/ScanResumeIndex.h"
#include "unit/TestSupport.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The command line program with a short checkpoint interval.
pid_t Start(const std::vector<std::string>& arguments, const std::string& home,
            const std::string& outputPath) {
  return test::StartCli(arguments, home, outputPath, "20");
}

int ExitOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

int Wait(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return ExitOf(status);
}

// When to kill one run: after a delay, or the moment a file appears for
// the n-th time (so that runs also get past their first checkpoints).
struct KillMoment {
  std::chrono::microseconds delay{0};
  std::string appears;  // empty: kill after `delay`
  int appearance = 1;
};

// Runs `scan --resume` until the moment and kills it. True when it was
// killed; false when it ended first (its exit code must then be 0).
bool KillOneRun(const std::string& image, const std::string& home, const KillMoment& moment,
                bool& hitAppearance) {
  const pid_t child = Start({"scan", "--resume", image}, home, home + "/run.out");
  const auto deadline = Clock::now() + (moment.appears.empty() ? moment.delay : std::chrono::seconds(20));
  hitAppearance = false;
  int status = 0;
  int seen = 0;
  bool there = false;
  while (Clock::now() < deadline) {
    if (::waitpid(child, &status, WNOHANG) == child) {
      EXPECT_EQ(ExitOf(status), 0) << "a resumed scan failed:\n" << test::ReadTextFile(home + "/run.out");
      return false;
    }
    const bool now = !moment.appears.empty() && ::access(moment.appears.c_str(), F_OK) == 0;
    if (now && !there && ++seen == moment.appearance) {
      hitAppearance = true;
      break;
    }
    there = now;
    if (!moment.appears.empty()) ::usleep(20);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  // It may have finished between the last look and the signal.
  if (WIFEXITED(status)) {
    EXPECT_EQ(ExitOf(status), 0) << test::ReadTextFile(home + "/run.out");
    return false;
  }
  return true;
}

// The scan's record in the resume index: never more than one, and never
// lost once there.
void CheckIndex(const std::string& home, const std::string& image, bool& recordSeen) {
  ScanResumeIndex index(home + "/KestrovaRecovery/ScanLog/");
  int records = 0;
  for (const ScanResumeRecord& r : index.Records()) records += r.imagePath == image ? 1 : 0;
  EXPECT_LE(records, 1) << "the scan is listed twice";
  if (recordSeen) {
    EXPECT_EQ(records, 1) << "the scan's resume record was lost";
  }
  recordSeen = recordSeen || records == 1;
}

TEST(ScanCrash, KilledDeepScansAlwaysResumeToTheUninterruptedFiles) {
  if (std::getenv("KESTROVA_CLI") == nullptr) GTEST_SKIP() << "KESTROVA_CLI is not set";
  KESTROVA_REQUIRE_FIXTURE(image, "deep-sweep.img");

  test::TempDir whole;
  const auto started = Clock::now();
  ASSERT_EQ(Wait(Start({"recover", image, "--all", "--out", whole / "out"}, whole.path(), whole / "log")), 0)
      << test::ReadTextFile(whole / "log");
  const auto scanTime = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
  const auto expected = test::FilesUnder(whole / "out");
  ASSERT_GT(expected.size(), 10u);

  // Three campaigns, each on a fresh working folder: kills spread over the
  // scan's time, kills the moment a checkpoint is being written, kills the
  // moment the resume index is being rewritten.
  struct Campaign {
    const char* name;
    std::function<KillMoment(const std::string& home, int round)> moment;
  };
  const Campaign campaigns[] = {
      {"spread",
       [&](const std::string&, int round) {
         return KillMoment{scanTime * (round % 5 + 1) / 12, {}};
       }},
      {"checkpoint",
       [](const std::string& home, int round) {
         return KillMoment{{}, home + "/KestrovaRecovery/ScanLog/1/Checkpoint.tmp", round % 3 + 1};
       }},
      {"index",
       [](const std::string& home, int) {
         return KillMoment{{}, home + "/KestrovaRecovery/ScanLog/config.tmp"};
       }},
  };
  for (const Campaign& campaign : campaigns) {
    SCOPED_TRACE(campaign.name);
    test::TempDir home;
    bool recordSeen = false;
    int killed = 0;
    int hits = 0;
    for (int round = 0; round < 10; ++round) {
      bool hit = false;
      if (KillOneRun(image, home.path(), campaign.moment(home.path(), round), hit)) ++killed;
      hits += hit ? 1 : 0;
      CheckIndex(home.path(), image, recordSeen);
    }
    std::cout << campaign.name << ": " << killed << " runs killed, " << hits << " while the file was there\n";
    EXPECT_GT(killed, 0);
    if (std::string(campaign.name) != "spread") {
      EXPECT_GT(hits, 0) << "no kill landed inside a write";
    }
    const int exit = Wait(
        Start({"recover", "--resume", image, "--all", "--out", home / "out"}, home.path(), home / "final"));
    ASSERT_EQ(exit, 0) << test::ReadTextFile(home / "final");
    EXPECT_TRUE(test::FilesUnder(home / "out") == expected) << "the resumed scan recovered other files";
  }
}

}  // namespace
}  // namespace kestrova
