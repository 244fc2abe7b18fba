#pragma once
// Fills the placeholders of a language text ("Selected: %s in %d files") with
// values in order. Texts come from files a translator edits, so they are
// never handed to printf: a stray or missing placeholder cannot read past the
// arguments. Each %s, %d, %u, %c or %I64u takes the next value; "%%" is a
// percent sign; placeholders without a value are left out.
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::ui {

std::string FillIn(std::string_view format, const std::vector<std::string>& values);

}  // namespace kestrova::ui
