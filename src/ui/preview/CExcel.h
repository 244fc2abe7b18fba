#pragma once
// Spreadsheets and the other kinds a spreadsheet program opens: Office Open
// XML workbooks read in process (the active sheet's cells row by row),
// text kinds (csv, ics, vcf) read as text, the rest through the office
// converter.
#include "ui/preview/IDocumentView.h"

namespace kestrova::ui {

class CExcel : public IDocumentView {
 public:
  int Convert(const std::string& path, QString& text) override;
};

}  // namespace kestrova::ui
