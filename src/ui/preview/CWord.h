#pragma once
// Word-processing documents: Office Open XML read in process, other kinds
// (doc, rtf, odt) through the office converter. The preview shows the
// first kWordPreviewCharacters characters.
#include "ui/preview/IDocumentView.h"

namespace kestrova::ui {

inline constexpr qsizetype kWordPreviewCharacters = 2048;

class CWord : public IDocumentView {
 public:
  int Convert(const std::string& path, QString& text) override;
};

}  // namespace kestrova::ui
