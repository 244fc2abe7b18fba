/*
 * Chooses a reader by the file's lower-cased extension: Office Open XML and ODT are read in
 * process, and any other extension goes to the office converter as UTF-8 text.
 */
#include "ui/preview/CWord.h"

#include "core/Text.h"
#include "ui/preview/OfficeConverter.h"
#include "ui/preview/OfficeOpenXml.h"

namespace kestrova::ui {

int CWord::Convert(const std::string& path, QString& text) {
  const std::string ext = ToLowerAscii(ExtensionOf(path));
  const bool openXml = ext == "docx" || ext == "dotx" || ext == "docm" || ext == "dotm";
  int result = 0;
  if (openXml) {
    result = ReadWordprocessingText(path, text) ? 0 : 87;
  } else if (ext == "odt") {
    result = ReadOpenDocumentText(path, text) ? 0 : 87;
  } else {
    result = ConvertOfficeFileToText(path, "txt:Text (encoded):UTF8", text);
  }
  // Only a successful read is cut to the preview length.
  if (result == 0) text.truncate(kWordPreviewCharacters);
  return result;
}

}  // namespace kestrova::ui
