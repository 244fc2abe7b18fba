#pragma once
// The text of Office Open XML documents, read in process: the body of a
// word-processing document, the cells of a workbook's active sheet row by
// row, and the text of a presentation's slides in slide order.
#include <QString>
#include <string>

namespace kestrova::ui {

// Each returns false when the file is no readable document of its kind.
bool ReadWordprocessingText(const std::string& path, QString& text);
// OpenDocument text and presentations (odt, odp): the text of content.xml.
bool ReadOpenDocumentText(const std::string& path, QString& text);
bool ReadSpreadsheetText(const std::string& path, QString& text);
bool ReadPresentationText(const std::string& path, QString& text);

// The text of one part: text runs, a line break after each paragraph, tabs
// and breaks kept. Exposed for the tests of damaged parts.
QString TextOfXmlPart(const std::string& xml);

}  // namespace kestrova::ui
