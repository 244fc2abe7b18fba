#pragma once
// Runs the command-line program (KESTROVA_CLI) from tests, each run with a
// private working folder so scans never meet the user's or each other's.
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace kestrova::test {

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

}  // namespace kestrova::test
