// kestrova image SOURCE DEST: copies a disk, a partition or an image sector
// by sector into a new image file, optionally reading past bad sectors.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/Commands.h"
#include "cli/Failure.h"
#include "cli/Output.h"
#include "cli/ProgressBar.h"
#include "cli/ScanChoiceOptions.h"
#include "cli/SourceArgument.h"
#include "core/Format.h"
#include "platform/BlockDevices.h"
#include "platform/Terminal.h"
#include "platform/TerminationSignals.h"
#include "sources/ImageCopyJob.h"
#include "sources/ImageDestination.h"
#include "sources/SourceLocator.h"

namespace kestrova::cli {

namespace {

// Parsed arguments, filled by the option bindings before RunImage reads them.
struct ImageOptions {
  std::string source;
  std::string destination;
  bool skipBad = false;
  bool overwrite = false;
  bool progress = false;
};

struct CopyProgress {
  ProgressBar* bar = nullptr;
  uint32_t sectorSize = 512;
};

// Called by the copy job. It returns STOP_BY_USER once an interrupt was caught, which is how
// Ctrl-C stops the copy. Counts arrive in sectors and are turned into bytes with the source's
// sector size; for example, 1000 copied sectors of 512 bytes show as 512000 bytes.
int32_t OnProgress(void* user, int32_t percent, uint64_t copied, uint64_t total, int32_t remaining) {
  if (platform::InterruptRequested()) return STOP_BY_USER;
  const auto* p = static_cast<CopyProgress*>(user);
  ProgressSnapshot s;
  s.percent = percent;
  s.doneBytes = copied * p->sectorSize;
  s.totalBytes = total * p->sectorSize;
  s.remainingSeconds = remaining;
  p->bar->Update(s);
  return 0;
}

// Maps a refusal key from the destination checks to a message. An unknown key gives empty text,
// but the key itself is still printed in parentheses.
const char* CheckText(const std::string& key) {
  if (key == kMsgImageOnSourceVolume)
    return "the image would lie on the medium being copied, over the free sectors where lost files are; "
           "choose a folder on another drive";
  if (key == kMsgImageTooLargeForFat32) return "FAT32 cannot hold a file of 4 GiB or more";
  if (key == kMsgImageTooLargeForFat) return "FAT cannot hold a file larger than 2 GiB";
  if (key == kMsgImageNoRoom) return "not enough free space on the destination";
  return "";
}

// Returns 0 for a clean copy, 1 when the source cannot be resolved or the copy fails, and 2 when
// the destination is refused or some sectors were skipped.
int RunImage(const ImageOptions& o) {
  SourceLocator locator;
  if (const Result r = ResolveSource(o.source, locator); r != kSuccess) {
    Failure failure;
    failure.code = r;
    failure.device = NamesDevice(o.source);
    return ReportFailure(o.source, failure);
  }
  // This is the size the destination checks test against free space and file-size limits; for
  // example, 2048 sectors of 512 bytes give 1048576 bytes.
  const auto imageBytes = static_cast<int64_t>(locator.sectorCount * locator.sectorSize);
  // An image source is checked only by destination path and size. A disk source also passes its
  // disk, sector range and partition device path, so the check can refuse an image that would be
  // written onto that medium.
  const std::string key =
      locator.isImage
          ? CheckImageDestinationPath(std::string(), imageBytes, o.destination)
          : CheckImageOfDisk(o.destination, locator.disk, static_cast<int64_t>(locator.firstSector),
                             static_cast<int64_t>(locator.sectorCount),
                             platform::PartitionDevicePath(locator.disk, locator.firstSector), imageBytes);
  if (!key.empty()) {
    std::fprintf(stderr, "kestrova: %s: %s (%s)\n", o.destination.c_str(), CheckText(key), key.c_str());
    // The destination was refused before any copying began, so nothing was copied; the help text
    // documents this exit 2.
    return 2;
  }
  ImageCopyJob job;
  job.progress = &OnProgress;
  job.skipBadSectors = o.skipBad;
  job.overwriteExisting = o.overwrite;
  // The bar and the progress data live on this stack. They reach OnProgress through the user
  // pointer given to the copy.
  ProgressBar bar(ChooseProgressMode(o.progress), "Copying");
  CopyProgress progress{&bar, locator.sectorSize};
  // Installed right before the copy, so an interrupt during it makes OnProgress stop the job.
  platform::CatchInterrupts();
  const Result r = locator.isImage ? CopyPathToImage(job, locator.imagePath, 0, 0, o.destination, &progress)
                                   : CopyDeviceToImage(
                                         job, locator.disk, static_cast<int64_t>(locator.firstSector),
                                         static_cast<int64_t>(locator.sectorCount), o.destination, &progress);
  bar.Finish();
  if (r != kSuccess) {
    Failure failure;
    failure.code = r;
    failure.device = !locator.isImage;
    // FailureText names this sector only for a read-error code and a sector of 0 or more.
    failure.sector = job.failedSector;
    ReportFailure(o.source, failure);
    // Reports how far the copy got, using job.sectorsCopied.
    std::fprintf(stderr, "kestrova: the image holds the %lld sectors copied before the stop\n",
                 static_cast<long long>(job.sectorsCopied));
    return 1;
  }
  int64_t bad = 0;
  // The total of unreadable sectors, summed over the recorded bad ranges.
  for (const auto& range : job.badRanges) bad += range.count;
  std::printf("Copied %lld sectors of %u bytes (%s) to %s\n", static_cast<long long>(job.sectorsCopied),
              job.sectorSize, FormatSize(job.sectorsCopied * job.sectorSize).c_str(), o.destination.c_str());
  if (o.skipBad)
    std::printf("Unreadable: %lld sectors in %zu ranges, written as zeros; map: %s\n",
                static_cast<long long>(bad), job.badRanges.size(), BadMapPathFor(o.destination).c_str());
  // Any sector written as zeros makes the exit 2, even though the copy finished.
  return bad == 0 ? 0 : 2;
}

}  // namespace

void RegisterImageCommand(CLI::App& app) {
  // Shared by the option bindings and the callback, so the parsed values live until the subcommand
  // runs.
  auto options = std::make_shared<ImageOptions>();
  CLI::App* cmd = app.add_subcommand(
      "image",
      "Copy a disk, partition or image sector by sector into a new image file (exit 2: copied, but some "
      "sectors were unreadable; or the destination was refused before copying)");
  cmd->add_option("source", options->source,
                  "Block device, disk:N, disk:N:FIRST:COUNT, image file, IMAGE@N or IMAGE:FIRST:COUNT")
      ->required();
  cmd->add_option("destination", options->destination, "The image file to create")->required();
  cmd->add_flag("--skip-bad", options->skipBad,
                "Write unreadable sectors as zeros and go on; list them in DESTINATION.badmap");
  cmd->add_flag("--overwrite", options->overwrite, "Replace an existing image file (and map)");
  AddProgressOption(*cmd, options->progress);
  // Runs only when this subcommand is chosen. Its result is stored through SetExitCode for
  // ExitCode to return.
  cmd->callback([options] { SetExitCode(RunImage(*options)); });
}

}  // namespace kestrova::cli
