#include "ui/preview/PreviewPane.h"

namespace kestrova::ui {

// Placeholder until the preview lands.
void PreviewInPane(QWidget*, QTextEdit*, RecoverySession&, const FoundItemRecord&) {}

}  // namespace kestrova::ui
