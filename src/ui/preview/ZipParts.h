#pragma once
// Reads named parts out of a zip file (an office document is one) with
// every read bounded: a part longer than the limit is cut, and the parts
// together never hold more than the total limit, so a hostile archive that
// inflates to gigabytes costs no more memory than a normal one.
#include <cstddef>
#include <functional>
#include <map>
#include <string>

namespace kestrova::ui {

struct ZipPartLimits {
  size_t perPart = 8u << 20;
  size_t total = 32u << 20;
  size_t entries = 100000;  // headers looked at before giving up
};

// The parts whose names `wanted` accepts, by name. False when the file is
// not a readable zip archive or a wanted part is damaged.
bool ReadZipParts(const std::string& path, const std::function<bool(const std::string&)>& wanted,
                  std::map<std::string, std::string>& parts, const ZipPartLimits& limits = {});

}  // namespace kestrova::ui
