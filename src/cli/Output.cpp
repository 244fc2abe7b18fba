/*
 * Turns a bare result code into a full failure report, and quotes text as a JSON string literal
 * for the commands' JSON output.
 */
#include "cli/Output.h"

#include <cstdio>

#include "cli/Failure.h"

namespace kestrova::cli {

int ReportError(std::string_view what, Result code) {
  Failure failure;
  failure.code = code;
  return ReportFailure(what, failure);
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(ch);
        }
    }
  }
  out += "\"";
  return out;
}

}  // namespace kestrova::cli
