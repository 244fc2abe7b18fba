#pragma once
// The disk-image window: copies a partition or a whole disk sector by sector
// into an image file on a worker thread. Ends with 1 when the copy finished,
// 2 when cancelled, 3 when it failed.
#include <optional>
#include <string>

#include "sources/VolumeEntry.h"
#include "ui/windows/CProgressWnd.h"

namespace kestrova::ui {

class CCreateImageProcessWnd : public CProgressWnd {
  Q_OBJECT
 public:
  // Copies `partition` when given, else the whole of disk `disk`.
  CCreateImageProcessWnd(QWidget* owner, std::string imagePath, std::optional<VolumeEntry> partition,
                         int32_t disk);
  ~CCreateImageProcessWnd() override;

 protected:
  bool OnClick(const QString& name) override;
  void RunWorker() override;

 private:
  static int32_t OnImageProgress(void* user, int32_t percent, uint64_t sectorsCopied, uint64_t totalSectors,
                                 int32_t remainingSeconds);

  std::string imagePath_;
  std::optional<VolumeEntry> partition_;
  int32_t disk_;
};

}  // namespace kestrova::ui
