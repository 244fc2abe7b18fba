#pragma once
// PDF documents: the first page rendered in process into the preview
// picture "tmp.jpg" of the working folder (PNG data; pictures are read by
// their content), the later pages rendered on request. The text handed back
// is empty.
#include <QImage>
#include <vector>

#include "ui/preview/IDocumentView.h"

namespace kestrova::ui {

// Longest side of the rendered page, so a page of absurd size stays small.
inline constexpr int kPdfPageMaxPixels = 1600;
// Pages shown of one document; a longer one says how many there are.
inline constexpr int kPdfMaxShownPages = 100;

class CPDF : public IDocumentView {
 public:
  int Convert(const std::string& path, QString& text) override;
  // Where the first page goes.
  static std::string PageImagePath();
  // Every page from the second on, up to the `limit`th; empty when the
  // document cannot be read. A page that does not render is a null image.
  static std::vector<QImage> LaterPages(const std::string& path, int limit);
  // How many pages the document has; 0 when it cannot be read.
  static int PageCount(const std::string& path);
};

}  // namespace kestrova::ui
