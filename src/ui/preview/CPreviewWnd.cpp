#include "ui/preview/CPreviewWnd.h"

namespace kestrova::ui {

// Placeholder until the preview window lands.
CPreviewWnd::CPreviewWnd(QWidget* owner, RecoverySession&, std::vector<FoundItemRecord>,
                         const FoundItemRecord&)
    : CPopUpWnd(owner, QStringLiteral("xml/PreviewWnd.xml"), "PreviewWnd", QSize(600, 500)) {
  QMetaObject::invokeMethod(
      this, [this] { done(kResultCancel); }, Qt::QueuedConnection);
}

CPreviewWnd::~CPreviewWnd() = default;

}  // namespace kestrova::ui
