#pragma once
// The texts windows show, from the process-wide language store.
#include <QString>

#include "app/LanguageStrings.h"

class QWidget;

namespace kestrova::ui {

// The store the windows read: LanguageStrings::Instance() unless another was
// set (tests run over their own language files).
LanguageStrings& UiLanguage();
void SetUiLanguage(LanguageStrings* store);

// A text of the section "Messages" (MSGnnnn); empty when the language lacks it.
QString MessageText(const char* key);

// Applies a language section to the controls under `root`: the control (or
// menu item, or list column) whose name is a key gets the value as its text;
// a key naming `root` itself sets the window title. Other controls keep
// their texts; keys without a control are ignored.
void ApplyLanguageSection(QWidget* root, const std::string& section);

}  // namespace kestrova::ui
