#include "ui/windows/CCreateImageProcessWnd.h"

namespace kestrova::ui {

// Placeholder until the worker lands: the window ends at once as cancelled.
CCreateImageProcessWnd::CCreateImageProcessWnd(QWidget* owner, std::string, std::optional<VolumeEntry>,
                                               int32_t)
    : CPopUpWnd(owner, QStringLiteral("xml/CreateImageProcessWnd.xml"), "CreateImageWnd", QSize(450, 250)) {
  QMetaObject::invokeMethod(
      this, [this] { done(kResultCancel); }, Qt::QueuedConnection);
}

CCreateImageProcessWnd::~CCreateImageProcessWnd() = default;

}  // namespace kestrova::ui
