#pragma once
// Chooses the document viewer for a file's extension.
#include <memory>
#include <string_view>

#include "ui/preview/IDocumentView.h"

namespace kestrova::ui {

inline constexpr std::string_view kWordViewList = "*.doc|*.dot|*.docx|*.dotx|*.docm|*.dotm|*.rtf|*.odt";
inline constexpr std::string_view kPresentationViewList = "*.ppt|*.pptx|*.pptm|*.pps|*.ppsx|*.ppsm|*.odp";
inline constexpr std::string_view kSpreadsheetViewList =
    "*.xls|*.xlsx|*.xlsm|*.csv|*.odc|*.vsd|*.vsdm|*.vsdx|*.pub|*.mpp|*.ics|*.vcf|*.msg";
inline constexpr std::string_view kPdfViewList = "*.pdf";
inline constexpr std::string_view kArchiveViewList =
    "*.zip|*.rar|*.gzip|*.tar|*.7z|*.cab|*.arj|*.lzh|*.ace|*.gz|*.uue|*.bz2|*.jar|*.iso";

// The viewer of `extension` (lower or upper case, without the dot), or null.
// The lists are tried in the order word, presentation, spreadsheet, PDF,
// archive; an extension must be one of a list's entries.
std::unique_ptr<IDocumentView> CreateDocumentView(std::string_view extension);

}  // namespace kestrova::ui
