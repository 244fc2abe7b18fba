#pragma once
// Where a preview's data is extracted to. Office documents, PDFs and archives
// are opened from a file named as the record; audio and video go to
// "tmp.avi", pictures to "tmp.jpg", all in the working folder. Everything
// else is previewed from memory.
#include <string>
#include <string_view>

namespace kestrova {

// The office, PDF and archive types that the preview opens from a file.
inline constexpr std::string_view kPreviewDocumentList =
    "*.pdf|*.doc|*.dot|*.docx|*.dotx|*.docm|*.dotm|*.rtf|*.odt|*.ppt|*.pptx|*.pptm|*.pps|*.ppsx|*.ppsm|"
    "*.odp|*.xls|*.xlsx|*.xlsm|*.csv|*.odc|*.vsd|*.vsdm|*.vsdx|*.pub|*.mpp|*.ics|*.vcf|*.msg|*.zip|*.rar|"
    "*.gzip|*.tar|*.7z|*.cab|*.arj|*.lzh|*.ace|*.gz|*.uue|*.bz2|*.jar|*.iso";

// True when "*." + ext (lower-cased) is one of the entries of `list`.
bool ListHasExtension(std::string_view list, std::string_view ext);

// The temporary file for a preview of `recordName` inside `workingFolder`
// (ending with '/'), or "" when the data goes to memory. The record's name
// is made safe first, so it cannot point outside the folder.
std::string PreviewTempPathFor(std::string_view workingFolder, std::string_view recordName);

}  // namespace kestrova
