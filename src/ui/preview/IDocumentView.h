#pragma once
// A document viewer turns one office document or archive into something the
// preview can show: text, or (for a PDF) the picture of its first page in
// the working folder. A viewer lives for one conversion; destroying it ends
// whatever it started.
#include <QString>
#include <string>

namespace kestrova::ui {

class IDocumentView {
 public:
  virtual ~IDocumentView() = default;
  // 0 with `text` filled, or an error code (87 when the file cannot be read
  // as this kind of document).
  virtual int Convert(const std::string& path, QString& text) = 0;
};

}  // namespace kestrova::ui
