// kestrova image SOURCE DEST: copies a disk, a partition or an image sector
// by sector into a new image file, optionally reading past bad sectors.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/Commands.h"
#include "cli/Output.h"
#include "core/Format.h"
#include "platform/BlockDevices.h"
#include "platform/Terminal.h"
#include "sources/ImageCopyJob.h"
#include "sources/ImageDestination.h"
#include "sources/SourceSpec.h"

namespace kestrova::cli {

namespace {

struct ImageOptions {
  std::string source;
  std::string destination;
  bool skipBad = false;
  bool overwrite = false;
};

std::atomic<bool> g_interrupted{false};

void OnInterrupt(int) { g_interrupted = true; }

struct ProgressLine {
  bool show = false;
  int32_t lastPercent = -1;
  int32_t lastRemaining = -2;
};

int32_t OnProgress(void* user, int32_t percent, uint64_t copied, uint64_t total, int32_t remaining) {
  if (g_interrupted) return STOP_BY_USER;
  auto* line = static_cast<ProgressLine*>(user);
  if (!line->show || (percent == line->lastPercent && remaining == line->lastRemaining)) return 0;
  line->lastPercent = percent;
  line->lastRemaining = remaining;
  const std::string left = remaining < 0 ? "estimating" : FormatDuration(remaining) + " left";
  std::fprintf(stderr, "\r%3d%%  %llu / %llu sectors  %-24s", percent,
               static_cast<unsigned long long>(copied), static_cast<unsigned long long>(total), left.c_str());
  return 0;
}

const char* CheckText(const std::string& key) {
  if (key == kMsgImageOnSourceVolume) return "the image would lie on the volume being copied";
  if (key == kMsgImageTooLargeForFat32) return "FAT32 cannot hold a file of 4 GiB or more";
  if (key == kMsgImageTooLargeForFat) return "FAT cannot hold a file larger than 2 GiB";
  if (key == kMsgImageNoRoom) return "not enough free space on the destination";
  return "";
}

int RunImage(const ImageOptions& o) {
  SourceSpec spec;
  if (const Result r = ResolveSourceSpec(o.source, spec); r != kSuccess) return ReportError(o.source, r);
  const std::string volume =
      spec.isImage ? std::string() : platform::PartitionDevicePath(spec.disk, spec.firstSector);
  const auto imageBytes = static_cast<int64_t>(spec.sectorCount * spec.sectorSize);
  if (const std::string key = CheckImageDestinationPath(volume, imageBytes, o.destination); !key.empty()) {
    std::fprintf(stderr, "kestrova: %s: %s (%s)\n", o.destination.c_str(), CheckText(key), key.c_str());
    return 1;
  }
  ImageCopyJob job;
  job.progress = &OnProgress;
  job.skipBadSectors = o.skipBad;
  job.overwriteExisting = o.overwrite;
  ProgressLine line;
  line.show = platform::StderrIsTerminal();
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  const Result r = spec.isImage
                       ? CopyPathToImage(job, spec.imagePath, 0, 0, o.destination, &line)
                       : CopyDeviceToImage(job, spec.disk, static_cast<int64_t>(spec.firstSector),
                                           static_cast<int64_t>(spec.sectorCount), o.destination, &line);
  if (line.show) std::fprintf(stderr, "\n");
  if (r != kSuccess) {
    std::fprintf(stderr, "kestrova: the image holds the %lld sectors copied before the stop\n",
                 static_cast<long long>(job.sectorsCopied));
    return ReportError(o.source, r);
  }
  int64_t bad = 0;
  for (const auto& range : job.badRanges) bad += range.count;
  std::printf("Copied %lld sectors of %u bytes (%s) to %s\n", static_cast<long long>(job.sectorsCopied),
              job.sectorSize, FormatSize(job.sectorsCopied * job.sectorSize).c_str(), o.destination.c_str());
  if (o.skipBad)
    std::printf("Unreadable: %lld sectors in %zu ranges, written as zeros; map: %s\n",
                static_cast<long long>(bad), job.badRanges.size(), BadMapPathFor(o.destination).c_str());
  return bad == 0 ? 0 : 2;
}

}  // namespace

void RegisterImageCommand(CLI::App& app) {
  auto options = std::make_shared<ImageOptions>();
  CLI::App* cmd = app.add_subcommand(
      "image",
      "Copy a disk, partition or image sector by sector into a new image file (exit 2: copied, but some "
      "sectors were unreadable)");
  cmd->add_option("source", options->source, "Block device, disk:N, disk:N:FIRST:COUNT or image file")
      ->required();
  cmd->add_option("destination", options->destination, "The image file to create")->required();
  cmd->add_flag("--skip-bad", options->skipBad,
                "Write unreadable sectors as zeros and go on; list them in DESTINATION.badmap");
  cmd->add_flag("--overwrite", options->overwrite, "Replace an existing image file (and map)");
  cmd->callback([options] { SetExitCode(RunImage(*options)); });
}

}  // namespace kestrova::cli
