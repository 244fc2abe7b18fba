#include "ui/windows/CPreviewProcessWnd.h"

namespace kestrova::ui {

// Placeholder until the worker lands: the window ends at once as cancelled.
CPreviewProcessWnd::CPreviewProcessWnd(QWidget* owner, const FoundItemRecord&, IFileRecoveryParse*,
                                       PreviewState&)
    : CPopUpWnd(owner, QStringLiteral("xml/PreviewProcessWnd.xml"), "PreviewProcessWnd", QSize(450, 250)) {
  QMetaObject::invokeMethod(
      this, [this] { done(kResultCancel); }, Qt::QueuedConnection);
}

CPreviewProcessWnd::~CPreviewProcessWnd() = default;

}  // namespace kestrova::ui
