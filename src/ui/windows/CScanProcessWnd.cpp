#include "ui/windows/CScanProcessWnd.h"

namespace kestrova::ui {

// Placeholder until the worker lands: the window ends at once as cancelled.
CScanProcessWnd::CScanProcessWnd(QWidget* owner, std::vector<SourceEntry*>, bool)
    : CPopUpWnd(owner, QStringLiteral("xml/ScanProcessWnd.xml"), "ScanWnd", QSize(450, 250)) {
  QMetaObject::invokeMethod(
      this, [this] { done(kResultCancel); }, Qt::QueuedConnection);
}

CScanProcessWnd::~CScanProcessWnd() = default;

}  // namespace kestrova::ui
