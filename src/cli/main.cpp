// kestrova: the command-line front end over the core library.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "cli/Commands.h"

int main(int argc, char** argv) {
  CLI::App app{"Kestrova: find and recover deleted and lost files"};
  app.require_subcommand(1);
  kestrova::cli::RegisterCommands(app);
  CLI11_PARSE(app, argc, argv);
  return kestrova::cli::ExitCode();
}
