#pragma once
// The name pattern the search step hands to the engines, made from the
// extensions chosen on the file-type page (all known categories when none
// was chosen).
#include <string>
#include <vector>

namespace kestrova::ui {

std::string BuildSearchPattern(const std::vector<std::string>& chosenExtensions);

}  // namespace kestrova::ui
