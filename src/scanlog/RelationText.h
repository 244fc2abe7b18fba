#pragma once
// The "_Relation" text of a scan log: " | <key> - [<index>,<index>...]" for
// each folder key, back to back. The text may be damaged (a log cut short, a
// disk error, a foreign file), so it is read piece by piece without holding it
// whole, and anything that does not follow the written form is dropped.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/FoundItemRecord.h"

namespace kestrova {

class RelationTextParser {
 public:
  // Entries go into `out` (a repeated key replaces the earlier list). Indices
  // that address no record of the main file (0 or above `maxIndex`) are left
  // out, so every listed index stays readable and new records written after
  // them cannot be mistaken for them.
  RelationTextParser(std::map<FolderKey, std::vector<uint32_t>>& out, uint32_t maxIndex)
      : out_(out), maxIndex_(maxIndex) {}

  void Feed(std::string_view text) {
    for (const char c : text) Step(c);
  }

 private:
  enum class State { kSeekBar, kKey, kDash, kList };

  void Step(char c);
  void Restart(char c);
  void StepSeekBar(char c);

  std::map<FolderKey, std::vector<uint32_t>>& out_;
  const uint32_t maxIndex_;
  State state_ = State::kSeekBar;
  int matched_ = 0;
  int digits_ = 0;
  size_t numbers_ = 0;  // numbers read in the current list, kept or not
  uint64_t value_ = 0;
  FolderKey key_ = 0;
  char prev_ = '\0';
  std::vector<uint32_t> list_;
};

// Appends one entry in the written form.
void AppendRelationEntry(std::string& text, FolderKey key, const std::vector<uint32_t>& indices);

}  // namespace kestrova
