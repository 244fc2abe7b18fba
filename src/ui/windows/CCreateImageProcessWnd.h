#pragma once
// The disk-image window: copies a partition or a whole disk sector by sector
// into an image file on a worker thread. Ends with 1 when the copy finished,
// 2 when cancelled, 3 when it failed.
#include <optional>
#include <string>

#include "sources/VolumeEntry.h"
#include "ui/windows/CPopUpWnd.h"

namespace kestrova::ui {

class CCreateImageProcessWnd : public CPopUpWnd {
  Q_OBJECT
 public:
  // Copies `partition` when given, else the whole of disk `disk`.
  CCreateImageProcessWnd(QWidget* owner, std::string imagePath, std::optional<VolumeEntry> partition,
                         int32_t disk);
  ~CCreateImageProcessWnd() override;
};

}  // namespace kestrova::ui
