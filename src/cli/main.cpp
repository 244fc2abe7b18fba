// kestrova: the command-line front end over the core library.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "cli/Commands.h"

namespace {

// Exit status of a command line that could not be understood, as other
// Linux tools use it.
constexpr int kUsageExit = 2;

// CLI11's own message, then one line that says where the usage is.
int ReportUsageError(const CLI::App& app, const CLI::ParseError& e) {
  std::string command = "kestrova";
  for (const CLI::App* sub : app.get_subcommands()) command += " " + sub->get_name();
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", command.c_str(), e.what(),
               command.c_str());
  return kUsageExit;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Kestrova: find and recover deleted and lost files"};
  app.set_version_flag("--version", std::string("kestrova ") + KESTROVA_VERSION);
  app.require_subcommand(1);
  kestrova::cli::RegisterCommands(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);  // --help, --version
  } catch (const CLI::ParseError& e) {
    return ReportUsageError(app, e);
  }
  return kestrova::cli::ExitCode();
}
