#pragma once
// Office files that cannot be read in process go through an office suite
// run headless, when one is installed: it converts the file into a private
// temporary folder, and a watchdog ends it when it takes longer than
// kConverterTimeout (a damaged document can make it hang).
#include <QString>
#include <chrono>
#include <string>

namespace kestrova::ui {

inline constexpr std::chrono::milliseconds kConverterTimeout{6000};

// The converter program: KESTROVA_OFFICE_CONVERTER when set, else soffice or
// libreoffice on PATH. "" when there is none.
std::string OfficeConverterProgram();
// Replaces the converter (tests); "" returns to the installed one.
void SetOfficeConverterForTesting(const std::string& program);

// Converts `path` to `format` (the converter's --convert-to argument) and
// hands the bytes of the converted file (at most `limit`) to `bytes`.
// 0, or 87 when there is no converter, it failed or was ended.
int ConvertOfficeFile(const std::string& path, const std::string& format, std::string& bytes,
                      size_t limit = 1u << 20);

// Converts and reads back: text formats are decoded as text; "pptx" is read
// as a presentation.
int ConvertOfficeFileToText(const std::string& path, const std::string& format, QString& text);

}  // namespace kestrova::ui
