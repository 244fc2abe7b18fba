#include "ui/windows/CRecoverProcessWnd.h"

namespace kestrova::ui {

// Placeholder until the worker lands: the window ends at once as cancelled.
CRecoverProcessWnd::CRecoverProcessWnd(QWidget* owner, RecoverySession&, std::optional<FoundItemRecord>)
    : CPopUpWnd(owner, QStringLiteral("xml/RecoverProcessWnd.xml"), "RecoverProcessWnd", QSize(500, 250)) {
  QMetaObject::invokeMethod(
      this, [this] { done(kResultCancel); }, Qt::QueuedConnection);
}

CRecoverProcessWnd::~CRecoverProcessWnd() = default;

}  // namespace kestrova::ui
