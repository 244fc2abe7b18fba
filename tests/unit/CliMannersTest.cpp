// How the command line behaves towards its user: usage errors, help and
// version, messages that say what to do, and progress on a terminal or a pipe.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "unit/TestSupport.h"

namespace kestrova {
namespace {

using test::CliRun;
using test::Quote;
using test::RunCli;

#define KESTROVA_REQUIRE_CLI() \
  if (std::getenv("KESTROVA_CLI") == nullptr) GTEST_SKIP() << "KESTROVA_CLI is not set"

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Runs the program with `arguments`; what it writes to `stream` (1 or 2) comes back.
CliRun RunCliStream(const std::string& arguments, const std::string& home, int stream) {
  const std::string cli = std::getenv("KESTROVA_CLI");
  return test::RunShell("{ KESTROVA_HOME=" + Quote(home) + " " + Quote(cli) + " " + arguments +
                        (stream == 1 ? " 2>/dev/null" : " 2>&1 >/dev/null") + "; }");
}

TEST(CliManners, UsageErrorsExitTwoWithAHint) {
  KESTROVA_REQUIRE_CLI();
  test::TempDir home;
  struct Case {
    const char* arguments;
    const char* hint;
  };
  const Case cases[] = {
      {"", "Try 'kestrova --help'"},
      {"recover", "Try 'kestrova recover --help'"},
      {"recover x.img", "Try 'kestrova recover --help'"},
      {"scan x.img --nope", "Try 'kestrova scan --help'"},
      {"undelete x.img", "Try 'kestrova --help'"},
      {"scan x.img --resume --restart", "Try 'kestrova scan --help'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CliRun run = RunCli(c.arguments, home.path());
    EXPECT_EQ(run.exit, 2) << run.out;
    EXPECT_TRUE(Contains(run.out, c.hint)) << run.out;
  }
}

TEST(CliManners, VersionAndHelpOnEveryCommand) {
  KESTROVA_REQUIRE_CLI();
  test::TempDir home;
  const CliRun version = RunCli("--version", home.path());
  EXPECT_EQ(version.exit, 0);
  EXPECT_EQ(version.out, std::string("kestrova ") + KESTROVA_TEST_VERSION + "\n");
  for (const char* command : {"probe", "scan", "recover", "scans", "list", "image"}) {
    SCOPED_TRACE(command);
    const CliRun help = RunCli(std::string(command) + " -h", home.path());
    EXPECT_EQ(help.exit, 0) << help.out;
    EXPECT_TRUE(Contains(help.out, "Usage")) << help.out;
  }
}

// The message reads as what to do about it, and the code stays at the end of
// the line and in --json.
TEST(CliManners, ErrorsSayWhatToDoAndKeepTheirCode) {
  KESTROVA_REQUIRE_CLI();
  test::TempDir home;
  test::WriteWholeFile(home / "zeros.img", std::vector<uint8_t>(65536, 0));
  test::WriteWholeFile(home / "short.img", std::vector<uint8_t>(1000, 0));
  // A whole-disk image: its file systems lie behind the table, not at its start.
  ASSERT_EQ(test::RunShell("truncate -s 4M " + Quote(home / "disk.img") + " && echo 'start=2048, type=c' | " +
                           "sfdisk -q " + Quote(home / "disk.img"))
                .exit,
            0);
  struct Case {
    std::string arguments;
    const char* message;
    int code;
  };
  const Case cases[] = {
      {"scan --quick " + Quote(home / "zeros.img"),
       "no FAT or NTFS file system was found at its start; a deep scan (without --quick) searches the whole "
       "medium",
       50},
      {"scan --quick " + Quote(home / "disk.img"),
       "this is a whole-disk image with a dos partition table: scan one", 50},
      {"probe " + Quote(home / "short.img"), "the file is 1000 bytes long, smaller than a boot area", 30},
      {"scan " + Quote(home / "short.img"), "the file is 1000 bytes long, smaller than a boot area", 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CliRun plain = RunCli(c.arguments, home.path());
    EXPECT_EQ(plain.exit, 1);
    EXPECT_TRUE(Contains(plain.out, c.message)) << plain.out;
    EXPECT_TRUE(Contains(plain.out, "(code " + std::to_string(c.code) + ")\n")) << plain.out;
    const CliRun json = RunCliStream(c.arguments + " --json", home.path(), 1);
    EXPECT_EQ(json.exit, 1);
    EXPECT_EQ(json.out.rfind("{\"source\": ", 0), 0U) << json.out;
    EXPECT_TRUE(Contains(json.out, "\"error\": \"" + std::string(c.message))) << json.out;
    EXPECT_TRUE(Contains(json.out, "\"code\": " + std::to_string(c.code) + "}\n")) << json.out;
  }
}

// On a terminal the bar is drawn in place; on a pipe nothing unless asked,
// then plain lines.
TEST(CliManners, ProgressIsABarOnATerminalAndLinesOnlyWhenAsked) {
  KESTROVA_REQUIRE_CLI();
  KESTROVA_REQUIRE_FIXTURE(image, "fat16-deleted.img");
  test::TempDir home;
  const std::string scan = "scan --restart " + Quote(image);

  const CliRun piped = RunCliStream(scan, home.path(), 2);
  EXPECT_EQ(piped.exit, 0);
  EXPECT_EQ(piped.out, "");

  const CliRun lines = RunCliStream(scan + " --progress", home.path(), 2);
  EXPECT_EQ(lines.exit, 0);
  EXPECT_TRUE(Contains(lines.out, "Scanning 0%")) << lines.out;
  EXPECT_TRUE(Contains(lines.out, "Scanning 100%")) << lines.out;
  EXPECT_FALSE(Contains(lines.out, "\r")) << lines.out;

  const std::string cli = std::getenv("KESTROVA_CLI");
  const CliRun terminal = test::RunShell(
      "script -qec " +
      Quote("KESTROVA_HOME=" + Quote(home.path()) + " " + Quote(cli) + " " + scan + " >/dev/null") +
      " /dev/null");
  if (terminal.exit != 0 && !Contains(terminal.out, "Scanning"))
    GTEST_SKIP() << "no pseudo-terminal here (script): " << terminal.out;
  EXPECT_EQ(terminal.exit, 0) << terminal.out;
  // Drawn over itself, with the sweep's position, files found and times.
  EXPECT_TRUE(Contains(terminal.out, "\r\033[KScanning [")) << terminal.out;
  EXPECT_TRUE(Contains(terminal.out, " files found")) << terminal.out;
  EXPECT_TRUE(Contains(terminal.out, " elapsed")) << terminal.out;
  EXPECT_TRUE(Contains(terminal.out, " / ")) << terminal.out;
}

}  // namespace
}  // namespace kestrova
