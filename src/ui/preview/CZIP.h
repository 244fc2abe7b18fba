#pragma once
// Archives: listed in process, one line per entry with its date, size and
// name. A compressed single file (gz, bz2) lists as one entry.
#include "ui/preview/IDocumentView.h"

namespace kestrova::ui {

// Entries listed before the listing stops with a note.
inline constexpr int kArchiveListMaxEntries = 10000;

class CZIP : public IDocumentView {
 public:
  int Convert(const std::string& path, QString& text) override;
};

}  // namespace kestrova::ui
