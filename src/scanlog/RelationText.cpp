/*
 * Reads the relation text one character at a time, so Feed may be called with chunks split
 * anywhere, since all progress lives in members. The states move from seeking " | " to a decimal
 * key ended by a blank, then " - [", then comma-separated indices closed by ']'. Any character
 * that breaks this form drops the partial entry and resumes the bar search. AppendRelationEntry
 * writes the same form back.
 */
#include "scanlog/RelationText.h"

#include <charconv>
#include <limits>

namespace kestrova {

namespace {

constexpr std::string_view kBar = " | ";
constexpr std::string_view kDash = " - [";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// value * 10 + digit, false when it would pass `limit`.
bool AddDigit(uint64_t& value, char c, uint64_t limit) {
  const auto d = static_cast<uint64_t>(c - '0');
  // value*10+d stays within limit exactly when value <= (limit-d)/10; with the uint32 limit,
  // 429496729 takes 5 (giving 4294967295) but refuses 6.
  if (value > (limit - d) / 10) return false;
  value = value * 10 + d;
  return true;
}

}  // namespace

void RelationTextParser::StepSeekBar(char c) {
  if (c == kBar[static_cast<size_t>(matched_)]) {
    if (++matched_ == static_cast<int>(kBar.size())) {
      state_ = State::kKey;
      value_ = 0;
      digits_ = 0;
    }
    return;
  }
  // The bar starts and ends with a blank: a blank is always a fresh start.
  matched_ = c == ' ' ? 1 : 0;
}

// Drops the entry being read and looks for the next bar, counting a blank
// just before `c` as its possible start.
void RelationTextParser::Restart(char c) {
  state_ = State::kSeekBar;
  matched_ = 0;
  list_.clear();
  // In " | 5 | 7 - [1]", the '|' after "5 " fails the dash match, but the blank before it restarts
  // the bar, so key 7 is still read.
  if (prev_ == ' ') StepSeekBar(' ');
  StepSeekBar(c);
}

void RelationTextParser::Step(char c) {
  switch (state_) {
    case State::kSeekBar: StepSeekBar(c); break;
    case State::kKey:
      // A key whose digits would pass the uint64 range abandons the entry.
      if (IsDigit(c) && AddDigit(value_, c, std::numeric_limits<uint64_t>::max())) {
        ++digits_;
      } else if (c == ' ' && digits_ > 0) {
        key_ = value_;
        state_ = State::kDash;
        matched_ = 1;
      } else {
        Restart(c);
      }
      break;
    case State::kDash:
      if (c != kDash[static_cast<size_t>(matched_)]) {
        Restart(c);
      } else if (++matched_ == static_cast<int>(kDash.size())) {
        state_ = State::kList;
        list_.clear();
        numbers_ = 0;
        value_ = 0;
        digits_ = 0;
      }
      break;
    case State::kList:
      if (IsDigit(c) && AddDigit(value_, c, std::numeric_limits<uint32_t>::max())) {
        ++digits_;
      } else if ((c == ',' || c == ']') && digits_ > 0) {
        // Out-of-range indices are counted but not kept, so "[0]" still stores an empty list for
        // the key.
        if (value_ >= 1 && value_ <= maxIndex_) list_.push_back(static_cast<uint32_t>(value_));
        ++numbers_;
        value_ = 0;
        digits_ = 0;
        if (c == ']') {
          // A later entry with the same key replaces this list.
          out_[key_] = list_;
          list_.clear();
          state_ = State::kSeekBar;
          matched_ = 0;
        }
      } else if (c == ']' && numbers_ == 0) {
        // An empty "[]" stores an empty list for the key.
        out_[key_].clear();
        state_ = State::kSeekBar;
        matched_ = 0;
      } else {
        Restart(c);
      }
      break;
  }
  prev_ = c;
}

void AppendRelationEntry(std::string& text, FolderKey key, const std::vector<uint32_t>& indices) {
  char digits[24];
  text += kBar;
  auto end = std::to_chars(digits, digits + sizeof(digits), key).ptr;
  text.append(digits, end);
  text += kDash;
  for (size_t i = 0; i < indices.size(); ++i) {
    if (i > 0) text += ',';
    end = std::to_chars(digits, digits + sizeof(digits), indices[i]).ptr;
    text.append(digits, end);
  }
  text += ']';
}

}  // namespace kestrova
