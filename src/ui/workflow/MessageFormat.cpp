/*
 * Copies the format character by character, putting the next value in place of each recognised
 * placeholder, or nothing once the values run out.
 */
#include "ui/workflow/MessageFormat.h"

namespace kestrova::ui {

std::string FillIn(std::string_view format, const std::vector<std::string>& values) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    const std::string_view rest = format.substr(i + 1);
    if (rest[0] == '%') {
      out += '%';
      ++i;
      continue;
    }
    size_t length = 0;
    if (rest.substr(0, 4) == "I64u" || rest.substr(0, 4) == "I64d") {
      length = 4;
    } else if (rest[0] == 's' || rest[0] == 'd' || rest[0] == 'u' || rest[0] == 'c') {
      length = 1;
    }
    // An unknown letter keeps the '%' and is copied on the next pass, so "%x" stays "%x"; a '%'
    // that ends the text is copied as well.
    if (length == 0) {
      out += '%';
      continue;
    }
    if (next < values.size()) out += values[next++];
    i += length;
  }
  return out;
}

}  // namespace kestrova::ui
