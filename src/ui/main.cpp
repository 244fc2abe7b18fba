#include <QApplication>

#include "ui/Application.h"

// Creates the Qt application and hands it to RunApplication, whose result becomes the exit code.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return kestrova::ui::RunApplication(app);
}
