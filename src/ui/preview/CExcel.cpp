/*
 * Picks a reader by lower-cased extension. Workbook XML is read in process, the plain-text kinds
 * are read from the file head, and anything else is converted to csv.
 */
#include "ui/preview/CExcel.h"

#include "core/Text.h"
#include "ui/preview/OfficeConverter.h"
#include "ui/preview/OfficeOpenXml.h"
#include "ui/preview/PreviewText.h"

namespace kestrova::ui {

namespace {
constexpr size_t kTextKindBytes = 64 * 1024;
}  // namespace

int CExcel::Convert(const std::string& path, QString& text) {
  const std::string ext = ToLowerAscii(ExtensionOf(path));
  // A failed read returns 87, the same code the other viewers return when they fail.
  if (ext == "xlsx" || ext == "xlsm") return ReadSpreadsheetText(path, text) ? 0 : 87;
  if (ext == "csv" || ext == "ics" || ext == "vcf") {
    text = ReadFileHeadAsText(path, kTextKindBytes);
    return 0;
  }
  return ConvertOfficeFileToText(path, "csv", text);
}

}  // namespace kestrova::ui
