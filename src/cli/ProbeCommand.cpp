// kestrova probe SOURCE: what the engine factory sees at the start of a
// medium and, for a whole-disk image, its partition table with what the
// engine factory sees at the start of each volume.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Failure.h"
#include "cli/Output.h"
#include "cli/SourceArgument.h"
#include "engines/EngineFactory.h"
#include "sources/SourceEntries.h"
#include "sources/SourceLocator.h"

namespace kestrova::cli {

namespace {

struct ProbeOptions {
  std::string source;
  bool json = false;
};

// engineView runs parallel to entries, one string per entry at the same index, and the printers
// rely on this when they index both with i.
struct ImageTable {
  std::string scheme;
  uint32_t sectorSize = 512;
  std::vector<VolumeEntry> entries;
  std::vector<std::string> engineView;  // per entry: what the engine factory classifies there
};

// The table of a whole-disk image; no entries when the image holds a single
// file system or the table cannot be read.
ImageTable ReadImageTable(const SourceLocator& locator) {
  ImageTable t;
  // A failed listing and an empty scheme both give a default table, and its empty scheme tells
  // RunProbe to skip the table section.
  if (ListSourceEntries(locator, t.entries, t.sectorSize, t.scheme) != kSuccess || t.scheme.empty())
    return {};
  for (const VolumeEntry& e : t.entries) {
    BootArea area;
    // Only entries of kind kVolume get their boot area read; other kinds and failed reads show
    // "-", so engineView still gets one item per entry.
    const bool read =
        KindOf(e) == VolumeKind::kVolume &&
        ReadPartitionBootArea(e.diskNumber, static_cast<uint64_t>(e.firstSector), area) == kSuccess;
    t.engineView.push_back(read ? FileSystemClassName(area.fileSystem) : "-");
  }
  return t;
}

void PrintTableJson(const ImageTable& t) {
  // Starts with a comma because it is spliced into the object RunProbe has opened, before that
  // object's closing brace.
  std::printf(", \"partition_table\": %s, \"table_sector_size\": %u, \"volumes\": [",
              JsonString(t.scheme).c_str(), t.sectorSize);
  for (size_t i = 0; i < t.entries.size(); ++i) {
    const VolumeEntry& e = t.entries[i];
    // The first volume gets no separator and later ones get ", " before them; the entry's letter
    // field is printed as the volume number.
    std::printf(
        "%s{\"number\": %u, \"first_sector\": %lld, \"sector_count\": %lld, \"kind\": \"%s\", "
        "\"file_system\": %s, \"label\": %s, \"engine_file_system\": \"%s\"}",
        i == 0 ? "" : ", ", static_cast<unsigned>(e.letter), static_cast<long long>(e.firstSector),
        static_cast<long long>(e.sectorCount), KindName(KindOf(e)), JsonString(e.fileSystem).c_str(),
        JsonString(e.label).c_str(), t.engineView[i].c_str());
  }
  std::printf("]");
}

void PrintTableText(const ImageTable& t, const std::string& source) {
  std::printf("Partition table:   %s, %u-byte sectors\n", t.scheme.c_str(), t.sectorSize);
  std::printf("%-4s %-13s %-13s %-7s %-6s %-16s %s\n", "No", "First sector", "Sectors", "Kind", "FS", "Label",
              "Engine sees");
  for (size_t i = 0; i < t.entries.size(); ++i) {
    const VolumeEntry& e = t.entries[i];
    std::printf("%-4u %-13lld %-13lld %-7s %-6s %-16s %s\n", static_cast<unsigned>(e.letter),
                static_cast<long long>(e.firstSector), static_cast<long long>(e.sectorCount),
                KindName(KindOf(e)), e.fileSystem.empty() ? "-" : e.fileSystem.c_str(),
                e.label.empty() ? "-" : e.label.c_str(), t.engineView[i].c_str());
  }
  // Hints at the IMAGE@N form of SOURCE for scanning one listed volume on its own.
  std::printf("Scan a volume as %s@N.\n", source.c_str());
}

int RunProbe(const ProbeOptions& o) {
  SourceLocator locator;
  Failure failure;
  // The device flag is set first so that both failure paths below report with it.
  failure.device = NamesDevice(o.source);
  if (const Result r = ResolveSource(o.source, locator); r != kSuccess) {
    failure.code = r;
    return ReportFailure(o.source, failure, o.json);
  }
  BootArea area;
  // ReadSourceBootArea fills failure itself, so unlike the resolve step above no code is copied in
  // here.
  if (ReadSourceBootArea(locator, area, failure) != kSuccess) return ReportFailure(o.source, failure, o.json);
  const char* fs = FileSystemClassName(area.fileSystem);
  // Only image sources get a table; any other source gets an empty one, which makes both printers
  // skip the table.
  const ImageTable table = locator.isImage ? ReadImageTable(locator) : ImageTable{};
  if (o.json) {
    // The disk field is added only for non-image sources; the temporary string built for it lasts
    // until this printf call ends, so its c_str pointer stays valid.
    std::printf(
        "{\"source\": %s, \"kind\": \"%s\", \"file_system\": \"%s\", \"sector_size\": %u, "
        "\"total_sectors\": %llu, \"partition_start\": %llu, \"partition_sectors\": %llu%s",
        JsonString(o.source).c_str(), locator.isImage ? "image" : "partition", fs, area.sectorSize,
        static_cast<unsigned long long>(locator.sectorCount),
        static_cast<unsigned long long>(locator.firstSector),
        static_cast<unsigned long long>(locator.sectorCount),
        locator.isImage ? "" : (", \"disk\": " + std::to_string(locator.disk)).c_str());
    if (!table.scheme.empty()) PrintTableJson(table);
    std::printf("}\n");
  } else {
    std::printf("Source:            %s\n", o.source.c_str());
    if (!locator.isImage) std::printf("Disk:              %d\n", locator.disk);
    std::printf("File system:       %s\n", fs);
    std::printf("Sector size:       %u\n", area.sectorSize);
    std::printf("Total sectors:     %llu\n", static_cast<unsigned long long>(locator.sectorCount));
    std::printf("Partition start:   %llu\n", static_cast<unsigned long long>(locator.firstSector));
    std::printf("Partition sectors: %llu\n", static_cast<unsigned long long>(locator.sectorCount));
    if (!table.scheme.empty()) PrintTableText(table, o.source);
  }
  // Both failure paths return earlier through ReportFailure, so reaching here means success.
  return 0;
}

}  // namespace

void RegisterProbeCommand(CLI::App& app) {
  // The options live in a shared_ptr that the callback captures, so they outlive this function and
  // are filled by parsing before the callback reads them.
  auto options = std::make_shared<ProbeOptions>();
  CLI::App* cmd = app.add_subcommand("probe", "Show which file system the start of a medium holds");
  cmd->add_option("source", options->source,
                  "Image file, block device, disk:N, disk:N:FIRST:COUNT, IMAGE@N or IMAGE:FIRST:COUNT")
      ->required();
  cmd->add_flag("--json", options->json, "Print one JSON object");
  // RunProbe's result reaches the process exit status through SetExitCode, not through a return
  // value.
  cmd->callback([options] { SetExitCode(RunProbe(*options)); });
}

}  // namespace kestrova::cli
