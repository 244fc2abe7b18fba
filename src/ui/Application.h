#pragma once
// The desktop app's start-up and shutdown, between process start and exit.
class QApplication;

namespace kestrova::ui {

// Sets up the look, makes sure only one instance runs, shows the main window
// and runs the event loop; afterwards ends the helper processes this program
// started and removes the preview temporary "tmp.avi". Returns the process
// exit code (always 0).
int RunApplication(QApplication& app);

// The application-wide look: style, fonts and the skin's style sheet.
void ApplySkinStyle(QApplication& app);

}  // namespace kestrova::ui
