/*
 * Chooses a presentation reader by lower-cased extension. Office Open XML and OpenDocument slides
 * are read in process, and every other kind goes through the office converter to pptx.
 */
#include "ui/preview/CPPT.h"

#include "core/Text.h"
#include "ui/preview/OfficeConverter.h"
#include "ui/preview/OfficeOpenXml.h"

namespace kestrova::ui {

int CPPT::Convert(const std::string& path, QString& text) {
  const std::string ext = ToLowerAscii(ExtensionOf(path));
  if (ext == "pptx" || ext == "pptm" || ext == "ppsx" || ext == "ppsm")
    return ReadPresentationText(path, text) ? 0 : 87;
  if (ext == "odp") return ReadOpenDocumentText(path, text) ? 0 : 87;
  return ConvertOfficeFileToText(path, "pptx", text);
}

}  // namespace kestrova::ui
