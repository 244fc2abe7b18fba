#pragma once
#include <CLI/CLI.hpp>

namespace kestrova::cli {

// Adds every subcommand; each one records its exit code when it runs.
void RegisterCommands(CLI::App& app);
int ExitCode();
void SetExitCode(int code);

// One function per subcommand file.
void RegisterProbeCommand(CLI::App& app);
void RegisterListCommand(CLI::App& app);
void RegisterImageCommand(CLI::App& app);
void RegisterScanCommand(CLI::App& app);
void RegisterRecoverCommand(CLI::App& app);
void RegisterScansCommand(CLI::App& app);

}  // namespace kestrova::cli
