// kestrova probe SOURCE: what the engine factory sees at the start of a medium.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/Commands.h"
#include "cli/Failure.h"
#include "cli/Output.h"
#include "engines/EngineFactory.h"
#include "sources/SourceSpec.h"

namespace kestrova::cli {

namespace {

struct ProbeOptions {
  std::string source;
  bool json = false;
};

int RunProbe(const ProbeOptions& o) {
  SourceSpec spec;
  Failure failure;
  failure.device = NamesDevice(o.source);
  if (const Result r = ResolveSourceSpec(o.source, spec); r != kSuccess) {
    failure.code = r;
    return ReportFailure(o.source, failure, o.json);
  }
  BootArea area;
  if (ReadSourceBootArea(spec, area, failure) != kSuccess) return ReportFailure(o.source, failure, o.json);
  const char* fs = FileSystemClassName(area.fileSystem);
  if (o.json) {
    std::printf(
        "{\"source\": %s, \"kind\": \"%s\", \"file_system\": \"%s\", \"sector_size\": %u, "
        "\"total_sectors\": %llu, \"partition_start\": %llu, \"partition_sectors\": %llu%s}\n",
        JsonString(o.source).c_str(), spec.isImage ? "image" : "partition", fs, area.sectorSize,
        static_cast<unsigned long long>(spec.sectorCount), static_cast<unsigned long long>(spec.firstSector),
        static_cast<unsigned long long>(spec.sectorCount),
        spec.isImage ? "" : (", \"disk\": " + std::to_string(spec.disk)).c_str());
  } else {
    std::printf("Source:            %s\n", o.source.c_str());
    if (!spec.isImage) std::printf("Disk:              %d\n", spec.disk);
    std::printf("File system:       %s\n", fs);
    std::printf("Sector size:       %u\n", area.sectorSize);
    std::printf("Total sectors:     %llu\n", static_cast<unsigned long long>(spec.sectorCount));
    std::printf("Partition start:   %llu\n", static_cast<unsigned long long>(spec.firstSector));
    std::printf("Partition sectors: %llu\n", static_cast<unsigned long long>(spec.sectorCount));
  }
  return 0;
}

}  // namespace

void RegisterProbeCommand(CLI::App& app) {
  auto options = std::make_shared<ProbeOptions>();
  CLI::App* cmd = app.add_subcommand("probe", "Show which file system the start of a medium holds");
  cmd->add_option("source", options->source, "Image file, block device, disk:N or disk:N:FIRST:COUNT")
      ->required();
  cmd->add_flag("--json", options->json, "Print one JSON object");
  cmd->callback([options] { SetExitCode(RunProbe(*options)); });
}

}  // namespace kestrova::cli
