// kestrova list [SOURCE]: every disk with its volumes, free regions and
// whole-disk entries, as the disk page shows them; or the entries of one
// disk or whole-disk image, numbered as IMAGE@N names them, with --search
// followed by the volumes found outside the partition table.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/SourceArgument.h"
#include "core/Format.h"
#include "sources/SourceEntries.h"
#include "sources/VolumeList.h"

namespace kestrova::cli {

namespace {

// Parsed arguments; an empty source means every disk is listed.
struct ListOptions {
  std::string source;
  bool json = false;
  bool search = false;
};

// Volumes found by the --search sweep show as "found" instead of their kind.
const char* KindText(const VolumeEntry& e) { return e.found ? "found" : KindName(KindOf(e)); }

// The SOURCE text that names the entry: IMAGE@N for a part of an image,
// disk:N:FIRST:COUNT for a part of a disk.
std::string NameOf(const VolumeEntry& e, const std::string& image) {
  // The entry's letter field is the number that the No column and the JSON "number" print, so the
  // entry numbered 3 is named IMAGE@3.
  if (!image.empty()) return image + "@" + std::to_string(e.letter);
  // For example, disk 1 from sector 2048 with 409600 sectors gives "disk:1:2048:409600".
  return "disk:" + std::to_string(e.diskNumber) + ":" + std::to_string(e.firstSector) + ":" +
         std::to_string(e.sectorCount);
}

// Prints the entries as one JSON array. image is empty when all disks are listed, so names then
// take the disk form.
void PrintJson(const std::vector<VolumeEntry>& entries, const std::string& image) {
  std::printf("[");
  for (size_t i = 0; i < entries.size(); ++i) {
    const VolumeEntry& e = entries[i];
    // The first object gets no leading comma, and each object starts on its own line. Text fields
    // go through JsonString, while numbers are printed raw.
    std::printf(
        "%s\n  {\"number\": %u, \"disk\": %d, \"partition\": %d, \"first_sector\": %lld, \"sector_count\": "
        "%lld, "
        "\"total_bytes\": %lld, \"used_bytes\": %lld, \"free_bytes\": %lld, \"size\": %s, "
        "\"partition_type\": %u, "
        "\"file_system\": %s, \"label\": %s, \"device\": %s, \"mount_point\": %s, \"kind\": \"%s\", "
        "\"found\": %s, \"name\": %s}",
        i == 0 ? "" : ",", static_cast<unsigned>(e.letter), e.diskNumber, e.partitionNumber,
        static_cast<long long>(e.firstSector), static_cast<long long>(e.sectorCount),
        static_cast<long long>(e.totalBytes), static_cast<long long>(e.usedBytes),
        static_cast<long long>(e.freeBytes), JsonString(FormatSize(e.totalBytes)).c_str(),
        static_cast<unsigned>(e.partitionType), JsonString(e.fileSystem).c_str(), JsonString(e.label).c_str(),
        JsonString(e.volumePath).c_str(), JsonString(e.mountPoint).c_str(), KindText(e),
        e.found ? "true" : "false", JsonString(NameOf(e, image)).c_str());
  }
  // An empty list prints "[]"; otherwise the closing bracket goes on its own line.
  std::printf("%s]\n", entries.empty() ? "" : "\n");
}

// Empty text fields print as "-" so that no column is left blank.
void PrintTable(const std::vector<VolumeEntry>& entries) {
  std::printf("%-4s %-5s %-13s %-13s %-11s %-7s %-6s %-16s %-14s %s\n", "No", "Disk", "First sector",
              "Sectors", "Size", "Kind", "FS", "Label", "Device", "Mount point");
  for (const VolumeEntry& e : entries) {
    std::printf("%-4u %-5d %-13lld %-13lld %-11s %-7s %-6s %-16s %-14s %s\n", static_cast<unsigned>(e.letter),
                e.diskNumber, static_cast<long long>(e.firstSector), static_cast<long long>(e.sectorCount),
                FormatSize(e.totalBytes).c_str(), KindText(e),
                e.fileSystem.empty() ? "-" : e.fileSystem.c_str(), e.label.empty() ? "-" : e.label.c_str(),
                e.volumePath.empty() ? "-" : e.volumePath.c_str(),
                e.mountPoint.empty() ? "-" : e.mountPoint.c_str());
  }
}

// Without SOURCE it lists every disk from a freshly refreshed VolumeList. With a SOURCE it lists
// only that disk's or image's entries. Errors go to ReportError.
int RunList(const ListOptions& o) {
  std::vector<VolumeEntry> entries;
  std::string image;
  if (o.source.empty()) {
    // --search sweeps one disk or image, so it is refused with exit 1 when no SOURCE names one.
    if (o.search) {
      std::fprintf(stderr, "kestrova: list: --search needs a SOURCE (a disk or a whole-disk image)\n");
      return 1;
    }
    VolumeList list;
    // A failed refresh is reported as kErrorNotReady, whatever stopped it.
    if (!list.Refresh()) return ReportError("list", kErrorNotReady);
    list.CopyAll(entries);
  } else {
    SourceLocator locator;
    if (const Result r = ResolveSource(o.source, locator); r != kSuccess) return ReportError(o.source, r);
    uint32_t sectorSize = 512;
    std::string scheme;
    // The sweep is passed only with --search; a null sweep lists just the entries of the partition
    // table.
    const Result r =
        ListSourceEntries(locator, entries, sectorSize, scheme, o.search ? LostVolumeSweep() : nullptr);
    if (r != kSuccess) return ReportError(o.source, r);
    // When this is not empty, NameOf gives the entries IMAGE@N names instead of disk ranges.
    image = ImageOfSource(locator);
  }
  if (o.json)
    PrintJson(entries, image);
  else
    PrintTable(entries);
  return 0;
}

}  // namespace

void RegisterListCommand(CLI::App& app) {
  // Shared by the option bindings and the callback, so the parsed values live until the subcommand
  // runs.
  auto options = std::make_shared<ListOptions>();
  CLI::App* cmd = app.add_subcommand(
      "list",
      "List the disks with their volumes and unallocated regions, or the entries of one disk or whole-disk "
      "image (IMAGE@N names the N-th)");
  cmd->add_option("source", options->source, "A disk (block device or disk:N) or a whole-disk image file");
  cmd->add_flag("--json", options->json, "Print a JSON array");
  cmd->add_flag(
      "--search", options->search,
      "Also sweep SOURCE for FAT, exFAT and NTFS volumes that no partition table names (never writes)");
  // Runs only when this subcommand is chosen. Its result is stored through SetExitCode.
  cmd->callback([options] { SetExitCode(RunList(*options)); });
}

}  // namespace kestrova::cli
