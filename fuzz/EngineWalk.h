#pragma once
// Asks a scanned engine what the fronts ask: the listing tree (with bounds,
// so an answer that loops ends the walk instead of the run), counts, folder
// paths, a search, copies of the first files and one preview into a buffer.
#include <string>
#include <utility>
#include <vector>

#include "engines/IFileRecoveryParse.h"

namespace kestrova::fuzz {

inline constexpr int kMaxListings = 2000;
inline constexpr int kMaxCopies = 4;

inline void WalkAndCopy(IFileRecoveryParse& engine, const std::string& out) {
  std::vector<std::pair<FoundItemRecord, int32_t>> pending;
  std::vector<FoundItemRecord> children;
  int copies = 0;
  auto take = [&](int32_t depth) {
    for (const FoundItemRecord& c : children) {
      if (c.isFolder != 0) {
        pending.emplace_back(c, depth);
        continue;
      }
      if (copies >= kMaxCopies) continue;
      std::string path;
      (void)engine.GetFolderPath(&c, path);
      (void)engine.Recover(&c, out + "f" + std::to_string(copies), 1);
      if (copies++ == 0) {
        std::vector<uint8_t> buffer(64 * 1024);
        auto bytes = static_cast<uint32_t>(buffer.size());
        std::string temp;
        (void)engine.ExtractForPreview(&c, temp, buffer.data(), bytes, nullptr, nullptr);
      }
    }
  };
  if (engine.ListChildren(nullptr, 0, children) != kSuccess) return;
  take(1);
  for (int listings = 0; !pending.empty() && listings < kMaxListings; ++listings) {
    const auto [folder, depth] = pending.back();
    pending.pop_back();
    children.clear();
    uint32_t count = 0;
    (void)engine.CountFiles(&folder, depth, count);
    if (listings == 0) (void)engine.Recover(&folder, out + "d", 1);
    if (engine.ListChildren(&folder, depth, children) == kSuccess) take(depth + 1);
  }
  (void)engine.GetFoundCount();
  std::vector<FoundItemRecord> found;
  (void)engine.Search("*.*", found);
}

}  // namespace kestrova::fuzz
