#pragma once
// The one table of file formats: extension, type, recognizer and end rule per
// row, in the order that decides precedence between recognizers. The table
// ends with a terminator row whose code is kTypeNone.
#include <cstdint>
#include <span>
#include <string_view>

#include "engines/filetype/EndRule.h"
#include "engines/filetype/FileTypeCode.h"
#include "engines/filetype/Recognizers.h"

namespace kestrova {

struct SignatureRow {
  char extension[6];  // lower-case ASCII, NUL-terminated
  FileTypeCode code;
  Recognizer recognize;  // null only where no recognizer yields the code (mso07)
  EndRule endRule;       // null where the type is never carved
};

inline constexpr size_t kSignatureRowCount = 87;

// The rows followed by the terminator row (kSignatureRowCount + 1 entries).
std::span<const SignatureRow> SignatureTable();

// By content: the recognizers in row order, the compound-document recognizer
// moved ahead of the first fla row (whose test is the bare compound-file
// magic); the first answer other than kTypeNone wins.
FileTypeCode RecognizeContent(const uint8_t* data, uint32_t length);

// By result: the first row that carries `code` (it names recognized files),
// or null for kTypeNone and unknown codes.
const SignatureRow* FirstRowForCode(FileTypeCode code);

// By extension: the first row whose extension equals `extension` without
// regard to case, or null.
const SignatureRow* RowForExtension(std::string_view extension);

}  // namespace kestrova
