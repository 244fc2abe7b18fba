#pragma once
// PDF documents: the first page rendered in process into the preview
// picture "tmp.jpg" of the working folder (PNG data; pictures are read by
// their content). The text handed back is empty.
#include "ui/preview/IDocumentView.h"

namespace kestrova::ui {

// Longest side of the rendered page, so a page of absurd size stays small.
inline constexpr int kPdfPageMaxPixels = 1600;

class CPDF : public IDocumentView {
 public:
  int Convert(const std::string& path, QString& text) override;
  // Where the first page goes.
  static std::string PageImagePath();
};

}  // namespace kestrova::ui
