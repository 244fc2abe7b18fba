#pragma once
// The window of the search for lost partitions: sweeps one disk (or an image
// taken as one) for volumes that no partition table names, on a worker
// thread. Ends with 1 when the sweep went through, 2 when the user stopped
// it, 3 when the disk could not be read.
#include <cstdint>
#include <vector>

#include "sources/VolumeEntry.h"
#include "ui/windows/CProgressWnd.h"

namespace kestrova::ui {

class CLostVolumeSearchWnd : public CProgressWnd {
  Q_OBJECT
 public:
  // `entries` are the disk's entries as the media list shows them, in its
  // `sectorSize`-byte sectors; the sweep leaves their volumes out.
  CLostVolumeSearchWnd(QWidget* owner, int32_t disk, uint32_t sectorSize, std::vector<VolumeEntry> entries);
  ~CLostVolumeSearchWnd() override;

  // Once the window has ended: the entries handed in, followed by the
  // volumes found, marked found (those found before a stop too).
  const std::vector<VolumeEntry>& Entries() const { return entries_; }

 protected:
  bool OnClick(const QString& name) override;
  void RunWorker() override;

 private:
  bool OnSweepProgress(uint64_t swept, uint64_t total);

  int32_t disk_;
  uint32_t sectorSize_;
  std::vector<VolumeEntry> entries_;  // written by the worker until it has finished
};

}  // namespace kestrova::ui
