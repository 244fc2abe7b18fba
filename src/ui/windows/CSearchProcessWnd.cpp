#include "ui/windows/CSearchProcessWnd.h"

namespace kestrova::ui {

// Placeholder until the worker lands: the window ends at once as cancelled.
CSearchProcessWnd::CSearchProcessWnd(QWidget* owner, std::vector<IFileRecoveryParse*>, std::string,
                                     std::vector<FoundItemRecord>*)
    : CPopUpWnd(owner, QStringLiteral("xml/SearchProcessWnd.xml"), "SearchProcessWnd", QSize(450, 220)) {
  QMetaObject::invokeMethod(
      this, [this] { done(kResultCancel); }, Qt::QueuedConnection);
}

CSearchProcessWnd::~CSearchProcessWnd() = default;

}  // namespace kestrova::ui
