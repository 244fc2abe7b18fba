#pragma once
// Events the progress windows post to the main window when their work is
// done; they arrive after the modal window has closed.
#include <QEvent>

namespace kestrova::ui {

// The scan worker has finished every entry (also after a cancel): run the search step.
inline const QEvent::Type kScanFinishedEvent = static_cast<QEvent::Type>(QEvent::User + 1);
// The search worker has filled the result list: show the results.
inline const QEvent::Type kSearchFinishedEvent = static_cast<QEvent::Type>(QEvent::User + 2);
// The language was switched: re-read every text.
inline const QEvent::Type kLanguageChangedEvent = static_cast<QEvent::Type>(QEvent::User + 6);

}  // namespace kestrova::ui
