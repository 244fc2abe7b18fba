// kestrova list: every disk with its volumes, free regions and whole-disk
// entries, as the disk page shows them.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Output.h"
#include "core/Format.h"
#include "sources/VolumeList.h"

namespace kestrova::cli {

namespace {

void PrintJson(const std::vector<VolumeEntry>& entries) {
  std::printf("[");
  for (size_t i = 0; i < entries.size(); ++i) {
    const VolumeEntry& e = entries[i];
    std::printf(
        "%s\n  {\"number\": %u, \"disk\": %d, \"partition\": %d, \"first_sector\": %lld, \"sector_count\": "
        "%lld, "
        "\"total_bytes\": %lld, \"used_bytes\": %lld, \"free_bytes\": %lld, \"size\": %s, "
        "\"partition_type\": %u, "
        "\"file_system\": %s, \"label\": %s, \"device\": %s, \"mount_point\": %s, \"kind\": \"%s\"}",
        i == 0 ? "" : ",", static_cast<unsigned>(e.letter), e.diskNumber, e.partitionNumber,
        static_cast<long long>(e.firstSector), static_cast<long long>(e.sectorCount),
        static_cast<long long>(e.totalBytes), static_cast<long long>(e.usedBytes),
        static_cast<long long>(e.freeBytes), JsonString(FormatSize(e.totalBytes)).c_str(),
        static_cast<unsigned>(e.partitionType), JsonString(e.fileSystem).c_str(), JsonString(e.label).c_str(),
        JsonString(e.volumePath).c_str(), JsonString(e.mountPoint).c_str(), KindName(KindOf(e)));
  }
  std::printf("%s]\n", entries.empty() ? "" : "\n");
}

void PrintTable(const std::vector<VolumeEntry>& entries) {
  std::printf("%-4s %-5s %-13s %-13s %-11s %-7s %-6s %-16s %-14s %s\n", "No", "Disk", "First sector",
              "Sectors", "Size", "Kind", "FS", "Label", "Device", "Mount point");
  for (const VolumeEntry& e : entries) {
    std::printf("%-4u %-5d %-13lld %-13lld %-11s %-7s %-6s %-16s %-14s %s\n", static_cast<unsigned>(e.letter),
                e.diskNumber, static_cast<long long>(e.firstSector), static_cast<long long>(e.sectorCount),
                FormatSize(e.totalBytes).c_str(), KindName(KindOf(e)),
                e.fileSystem.empty() ? "-" : e.fileSystem.c_str(), e.label.empty() ? "-" : e.label.c_str(),
                e.volumePath.empty() ? "-" : e.volumePath.c_str(),
                e.mountPoint.empty() ? "-" : e.mountPoint.c_str());
  }
}

int RunList(bool json) {
  VolumeList list;
  if (!list.Refresh()) return ReportError("list", kErrorNotReady);
  std::vector<VolumeEntry> entries;
  list.CopyAll(entries);
  if (json)
    PrintJson(entries);
  else
    PrintTable(entries);
  return 0;
}

}  // namespace

void RegisterListCommand(CLI::App& app) {
  auto json = std::make_shared<bool>(false);
  CLI::App* cmd = app.add_subcommand("list", "List the disks with their volumes and unallocated regions");
  cmd->add_flag("--json", *json, "Print a JSON array");
  cmd->callback([json] { SetExitCode(RunList(*json)); });
}

}  // namespace kestrova::cli
