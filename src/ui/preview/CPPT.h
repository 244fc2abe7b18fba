#pragma once
// Presentations: Office Open XML read in process (the slides' text in slide
// order), other kinds converted to Office Open XML by the office converter
// first.
#include "ui/preview/IDocumentView.h"

namespace kestrova::ui {

class CPPT : public IDocumentView {
 public:
  int Convert(const std::string& path, QString& text) override;
};

}  // namespace kestrova::ui
