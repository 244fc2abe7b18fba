#include "ui/workflow/SearchPattern.h"

namespace kestrova::ui {

// Placeholder until the search step lands.
std::string BuildSearchPattern(const std::vector<std::string>&) { return ".*"; }

}  // namespace kestrova::ui
