#pragma once
// Sizes and times as the chosen language writes them: its decimal separator
// ("23,55 MB" in German) and its order of day, month and year. The language
// file's section "Locale" names them (Name: a locale such as de_DE;
// DateTime: a date-and-time pattern); without it the texts stay as the
// command line writes them.
#include <QString>
#include <cstdint>

namespace kestrova::ui {

// "512 Bytes", "1.50 KB", "23,55 MB": FormatSize's units and decimals with
// the language's decimal separator.
QString SizeText(int64_t bytes);

// A FILETIME in the medium's own clock, in the language's pattern; what
// FileTimeText gives when the language names none or the time is 0.
QString DateTimeText(uint64_t fileTime);

}  // namespace kestrova::ui
