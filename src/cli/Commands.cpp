/*
 * Keeps one file-local exit code that subcommand callbacks set through SetExitCode and ExitCode
 * returns, and registers the six subcommands on the given app in a fixed order.
 */
#include "cli/Commands.h"

namespace kestrova::cli {

namespace {
int g_exitCode = 0;
}

int ExitCode() { return g_exitCode; }
void SetExitCode(int code) { g_exitCode = code; }

void RegisterCommands(CLI::App& app) {
  RegisterProbeCommand(app);
  RegisterListCommand(app);
  RegisterImageCommand(app);
  RegisterScanCommand(app);
  RegisterRecoverCommand(app);
  RegisterScansCommand(app);
}

}  // namespace kestrova::cli
