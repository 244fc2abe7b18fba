#include "cli/Output.h"

#include <cstdio>

namespace kestrova::cli {

int ReportError(std::string_view what, Result code) {
  std::fprintf(stderr, "kestrova: %.*s: %s (code %d)\n", static_cast<int>(what.size()), what.data(),
               ResultMessage(code).c_str(), code);
  return 1;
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
