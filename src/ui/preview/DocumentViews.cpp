/*
 * Maps a file extension to a new viewer by testing the extension lists in a fixed order.
 */
#include "ui/preview/DocumentViews.h"

#include "engines/PreviewTempFile.h"
#include "ui/preview/CExcel.h"
#include "ui/preview/CPDF.h"
#include "ui/preview/CPPT.h"
#include "ui/preview/CWord.h"
#include "ui/preview/CZIP.h"

namespace kestrova::ui {

// The first list that holds the extension wins, so an extension in two lists gets the earlier
// list's viewer; an extension in no list gives null.
std::unique_ptr<IDocumentView> CreateDocumentView(std::string_view extension) {
  if (ListHasExtension(kWordViewList, extension)) return std::make_unique<CWord>();
  if (ListHasExtension(kPresentationViewList, extension)) return std::make_unique<CPPT>();
  if (ListHasExtension(kSpreadsheetViewList, extension)) return std::make_unique<CExcel>();
  if (ListHasExtension(kPdfViewList, extension)) return std::make_unique<CPDF>();
  if (ListHasExtension(kArchiveViewList, extension)) return std::make_unique<CZIP>();
  return nullptr;
}

}  // namespace kestrova::ui
