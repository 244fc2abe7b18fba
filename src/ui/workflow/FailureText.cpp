/*
 * Maps result codes to message texts of the current language, with related system errors sharing
 * one text; any other code gets a general text with the code filled in.
 */
#include "ui/workflow/FailureText.h"

#include "ui/skin/LanguageTexts.h"
#include "ui/workflow/MessageFormat.h"

namespace kestrova::ui {

QString PlainFailureText(Result code) {
  switch (code) {
    case kErrorDiskFull: return MessageText("MSG1110");
    case kErrorAccessDenied:
    case kErrorWriteProtect: return MessageText("MSG1111");
    case kErrorFileNotFound:
    case kErrorPathNotFound: return MessageText("MSG1112");
    case kErrorNotReady:
    case kErrorDeviceRemoved:
    case kErrorNoMediaInDrive: return MessageText("MSG1113");
    case kErrorReadFault:
    case kErrorCrc:
    case kErrorIoDevice:
    case kErrorSeek:
    case kErrorHandleEof: return MessageText("MSG1114");
    case kErrorFilenameTooLong:
    case kErrorInvalidName: return MessageText("MSG1115");
    default:
      // The code goes in as a decimal number through FillIn, so a text without a placeholder
      // leaves the number out.
      return QString::fromStdString(FillIn(MessageText("MSG1116").toStdString(), {std::to_string(code)}));
  }
}

}  // namespace kestrova::ui
