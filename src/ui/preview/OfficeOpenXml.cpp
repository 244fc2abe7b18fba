/*
 * Extracts plain text from Office Open XML and OpenDocument packages. Each Read function asks
 * ReadZipParts for the few parts it needs, then walks their XML with a stream reader that matches
 * elements by local name, ignoring namespace prefixes. Spreadsheets resolve the active sheet
 * through the workbook and its relationships. Reading stops near kMaxText, and malformed XML ends
 * the walk with the text gathered so far.
 */
#include "ui/preview/OfficeOpenXml.h"

#include <QXmlStreamReader>
#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "ui/preview/ZipParts.h"

namespace kestrova::ui {

namespace {

// Shown text stops growing here; a sheet of a million cells is not read whole.
constexpr qsizetype kMaxText = 1 << 20;
// Empty columns kept between two cells of a row.
constexpr int kMaxColumnGap = 64;

QXmlStreamReader ReaderOf(const std::string& xml) {
  // fromRawData does not copy, so `xml` must stay alive and unchanged while the reader is in use.
  return QXmlStreamReader(QByteArray::fromRawData(xml.data(), static_cast<qsizetype>(xml.size())));
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The number in names such as "ppt/slides/slide12.xml", for slide order.
int NumberIn(const std::string& name) {
  const size_t end = name.rfind('.');
  size_t begin = end;
  while (begin > 0 && std::isdigit(static_cast<unsigned char>(name[begin - 1]))) --begin;
  // No digits, or more than six, give 0, which keeps stoi within int; "slide12.xml" gives 12.
  if (begin == end || end - begin > 6) return 0;
  return std::stoi(name.substr(begin, end - begin));
}

// "BC12" -> column 54 (A is 1); 0 when the reference has no letters.
int ColumnOf(QStringView reference) {
  int column = 0;
  for (QChar c : reference) {
    // Any character outside A to Z ends the letters, and the cap stops the sum growing out of
    // range; for "AB7", A gives 1, then B gives 1*26+2 = 28.
    if (c < u'A' || c > u'Z' || column > 20000) break;
    column = column * 26 + (c.unicode() - u'A' + 1);
  }
  return column;
}

std::vector<QString> SharedStrings(const std::string& xml) {
  std::vector<QString> strings;
  QXmlStreamReader reader = ReaderOf(xml);
  int phonetic = 0;
  while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::Invalid) {
    // Each si element starts a new string, so indexes match the cells' references; several t runs
    // in one si are joined.
    if (reader.isStartElement() && reader.name() == u"si") strings.emplace_back();
    if (reader.isStartElement() && reader.name() == u"rPh") ++phonetic;
    if (reader.isEndElement() && reader.name() == u"rPh") --phonetic;
    if (reader.isStartElement() && reader.name() == u"t" && phonetic == 0 && !strings.empty())
      strings.back() += reader.readElementText(QXmlStreamReader::IncludeChildElements);
  }
  return strings;
}

// The cells of one sheet, tab between columns and a line per row.
QString SheetText(const std::string& xml, const std::vector<QString>& shared) {
  QString text;
  QXmlStreamReader reader = ReaderOf(xml);
  int column = 0;
  QString type;
  while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::Invalid && text.size() < kMaxText) {
    if (reader.isStartElement() && reader.name() == u"row") column = 0;
    if (reader.isEndElement() && reader.name() == u"row") text += u'\n';
    if (reader.isStartElement() && reader.name() == u"c") {
      const int at = ColumnOf(reader.attributes().value(QStringLiteral("r")));
      // A cell without a usable reference, or one that lies left of the last cell, goes to the
      // next column.
      const int wanted = at > column ? at : column + 1;
      // Skipped columns become tabs, at most kMaxColumnGap of them; cells A1 then D1 give the
      // first value, three tabs, then the next value. The first cell of a row gets no leading
      // tabs.
      if (column > 0) text += QString(std::min(wanted - column, kMaxColumnGap), u'\t');
      column = wanted;
      // A cell without t gets an empty type, and its value is copied as stored.
      type = reader.attributes().value(QStringLiteral("t")).toString();
    }
    if (reader.isStartElement() && (reader.name() == u"v" || reader.name() == u"is")) {
      const QString value = reader.readElementText(QXmlStreamReader::IncludeChildElements);
      if (type == u"s") {
        bool ok = false;
        const qulonglong index = value.toULongLong(&ok);
        // A non-numeric or out-of-range index adds nothing.
        if (ok && index < shared.size()) text += shared[index];
      } else if (type == u"b") {
        text += value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
      } else {
        text += value;
      }
    }
  }
  return text;
}

// Sheet part names ("xl/worksheets/sheet1.xml") in workbook order, and the
// index of the sheet that was active when the workbook was saved.
std::vector<std::string> SheetsInOrder(const std::string& workbook, const std::string& relations,
                                       int& active) {
  std::map<QString, std::string> targets;
  QXmlStreamReader rels = ReaderOf(relations);
  while (!rels.atEnd() && rels.readNext() != QXmlStreamReader::Invalid) {
    if (!rels.isStartElement() || rels.name() != u"Relationship") continue;
    std::string target = rels.attributes().value(QStringLiteral("Target")).toString().toStdString();
    // A target starting with '/' counts from the package root; others are relative to xl/, so
    // "worksheets/sheet2.xml" becomes "xl/worksheets/sheet2.xml".
    target = target.rfind('/', 0) == 0 ? target.substr(1) : "xl/" + target;
    targets[rels.attributes().value(QStringLiteral("Id")).toString()] = target;
  }
  std::vector<std::string> sheets;
  active = 0;
  QXmlStreamReader book = ReaderOf(workbook);
  while (!book.atEnd() && book.readNext() != QXmlStreamReader::Invalid) {
    if (!book.isStartElement()) continue;
    if (book.name() == u"workbookView") active = book.attributes().value(QStringLiteral("activeTab")).toInt();
    if (book.name() != u"sheet") continue;
    for (const QXmlStreamAttribute& attribute : book.attributes()) {
      // The relationship id is matched by local name; a sheet whose id has no relationship is left
      // out.
      if (attribute.name() == u"id" && targets.count(attribute.value().toString()))
        sheets.push_back(targets[attribute.value().toString()]);
    }
  }
  return sheets;
}

}  // namespace

QString TextOfXmlPart(const std::string& xml) {
  QString text;
  QXmlStreamReader reader = ReaderOf(xml);
  int tabStops = 0;  // tab stop definitions are layout, not text
  while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::Invalid && text.size() < kMaxText) {
    const QStringView name = reader.name();
    if (reader.isStartElement()) {
      if (name == u"tabs") ++tabStops;
      if (name == u"t") text += reader.readElementText(QXmlStreamReader::IncludeChildElements);
      if (name == u"tab" && tabStops == 0) text += u'\t';
      if (name == u"br" || name == u"cr") text += u'\n';
    } else if (reader.isEndElement()) {
      if (name == u"tabs") --tabStops;
      if (name == u"p") text += u'\n';
    }
  }
  return text;
}

bool ReadOpenDocumentText(const std::string& path, QString& text) {
  std::map<std::string, std::string> parts;
  const auto wanted = [](const std::string& name) { return name == "content.xml"; };
  if (!ReadZipParts(path, wanted, parts) || parts.empty()) return false;
  text.clear();
  QXmlStreamReader reader = ReaderOf(parts.begin()->second);
  // Text lives in the body's paragraphs and headings; the rest is layout.
  bool inBody = false;
  int paragraphs = 0;
  while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::Invalid && text.size() < kMaxText) {
    const QStringView name = reader.name();
    const bool paragraph = name == u"p" || name == u"h";
    // Only the body element opens and closes this flag; events outside it are skipped.
    if (name == u"body") inBody = reader.isStartElement();
    if (!inBody) continue;
    if (reader.isStartElement()) {
      // Counted so that text inside nested paragraphs is kept, while character data outside any
      // paragraph, such as whitespace between elements, is dropped.
      paragraphs += paragraph ? 1 : 0;
      if (name == u"tab") text += u'\t';
      if (name == u"line-break") text += u'\n';
      if (name == u"s") {
        // A space run without a count, or with a count of zero, still yields one space; long runs
        // are capped at 64.
        const int spaces = reader.attributes().value(QStringLiteral("text:c")).toInt();
        text += QString(std::clamp(spaces, 1, 64), u' ');
      }
    } else if (reader.isEndElement() && paragraph) {
      --paragraphs;
      text += u'\n';
    } else if (reader.isCharacters() && paragraphs > 0) {
      text += reader.text();
    }
  }
  // A readable content part counts as success even when the body holds no text.
  return true;
}

bool ReadWordprocessingText(const std::string& path, QString& text) {
  std::map<std::string, std::string> parts;
  const auto wanted = [](const std::string& name) { return name == "word/document.xml"; };
  // Only the main document part is read; a package without it fails.
  if (!ReadZipParts(path, wanted, parts) || parts.empty()) return false;
  text = TextOfXmlPart(parts.begin()->second);
  return true;
}

bool ReadSpreadsheetText(const std::string& path, QString& text) {
  std::map<std::string, std::string> parts;
  const auto wanted = [](const std::string& name) {
    return name == "xl/workbook.xml" || name == "xl/_rels/workbook.xml.rels" ||
           name == "xl/sharedStrings.xml" || StartsWith(name, "xl/worksheets/sheet");
  };
  if (!ReadZipParts(path, wanted, parts)) return false;
  int active = 0;
  // Missing parts are inserted as empty strings, which parse to no sheets.
  std::vector<std::string> sheets =
      SheetsInOrder(parts["xl/workbook.xml"], parts["xl/_rels/workbook.xml.rels"], active);
  std::string sheet;
  // With sheets sheet1 and sheet2 and activeTab 1, the part shown is xl/worksheets/sheet2.xml.
  if (active >= 0 && static_cast<size_t>(active) < sheets.size()) sheet = sheets[active];
  if (parts.count(sheet) == 0) {
    // No usable workbook part: the first sheet by number.
    sheet.clear();
    for (const auto& [name, xml] : parts)
      if (StartsWith(name, "xl/worksheets/sheet") && (sheet.empty() || NumberIn(name) < NumberIn(sheet)))
        sheet = name;
  }
  if (sheet.empty()) return false;
  // Without a sharedStrings part, string cells show nothing.
  text = SheetText(parts[sheet], SharedStrings(parts["xl/sharedStrings.xml"]));
  return true;
}

bool ReadPresentationText(const std::string& path, QString& text) {
  std::map<std::string, std::string> parts;
  const auto wanted = [](const std::string& name) {
    // Only .xml files directly in ppt/slides are taken: the prefix up to its last slash is 11
    // characters, and no further slash may follow.
    return StartsWith(name, "ppt/slides/slide") && name.find('/', 11) == std::string::npos &&
           name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0;
  };
  if (!ReadZipParts(path, wanted, parts) || parts.empty()) return false;
  std::vector<std::pair<int, const std::string*>> slides;
  for (const auto& [name, xml] : parts) slides.emplace_back(NumberIn(name), &xml);
  // Sorting by number puts slide10 after slide9, where the name order of the map would put it
  // after slide1.
  std::sort(slides.begin(), slides.end());
  text.clear();
  for (const auto& slide : slides) {
    if (text.size() >= kMaxText) break;
    // Slide text normally ends with a paragraph's newline, so this leaves an empty line between
    // slides.
    if (!text.isEmpty()) text += u'\n';
    text += TextOfXmlPart(*slide.second);
  }
  return true;
}

}  // namespace kestrova::ui
