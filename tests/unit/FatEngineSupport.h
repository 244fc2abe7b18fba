#pragma once
// Helpers for the FAT engine tests: scan an image into a private scan
// folder, walk the result tree by paths, read fixture manifests, hash files.
// Record fields are packed: assertions compare copies (unary +), because a
// reference to a packed field may be misaligned.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engines/fat/CFastFatRecovery.h"
#include "unit/TestSupport.h"

namespace kestrova::test {

struct ScannedVolume {
  TempDir logs;
  std::unique_ptr<CFastFatRecovery> engine = std::make_unique<CFastFatRecovery>();
  Result scanResult = kErrorInvalidHandle;
  // Every listed record by its path ("/a/b.txt", folders end with "/"), and
  // the folder depth each folder record was listed with.
  std::map<std::string, FoundItemRecord> byPath;
  std::map<std::string, int32_t> depthOf;

  const FoundItemRecord& At(const std::string& path) const {
    static const FoundItemRecord kMissing{};
    const auto it = byPath.find(path);
    return it != byPath.end() ? it->second : kMissing;
  }
  bool Has(const std::string& path) const { return byPath.count(path) != 0; }
  std::set<std::string> Files() const {
    std::set<std::string> out;
    for (const auto& [path, r] : byPath)
      if (r.isFolder == 0) out.insert(path);
    return out;
  }
};

// Walks the listing tree the way the result tree does, with a bound on the
// number of listings so a looping answer fails the test instead of hanging.
inline void WalkTree(ScannedVolume& v) {
  struct Node {
    std::string path;
    FoundItemRecord record;
    int32_t depth;
  };
  std::vector<Node> pending;
  std::vector<FoundItemRecord> children;
  ASSERT_EQ(v.engine->ListChildren(nullptr, 0, children), kSuccess);
  auto add = [&](const std::string& prefix, int32_t depth) {
    for (const auto& c : children) {
      const std::string path = prefix + std::string(c.Name()) + (c.isFolder != 0 ? "/" : "");
      v.byPath[path] = c;
      if (c.isFolder != 0) {
        v.depthOf[path] = depth;
        pending.push_back({path, c, depth});
      }
    }
  };
  add("/", 1);
  for (int listings = 0; !pending.empty(); ++listings) {
    ASSERT_LT(listings, 100000) << "the folder tree does not end";
    const Node n = pending.back();
    pending.pop_back();
    children.clear();
    ASSERT_EQ(v.engine->ListChildren(&n.record, n.depth, children), kSuccess) << n.path;
    add(n.path, n.depth + 1);
  }
}

inline std::unique_ptr<ScannedVolume> ScanImage(const std::string& image) {
  auto v = std::make_unique<ScannedVolume>();
  v->engine->SetScanLogFolder(v->logs.path() + "/");
  EXPECT_EQ(v->engine->OpenImageSource(image, 7), kSuccess);
  v->scanResult = v->engine->Scan();
  if (v->scanResult == kSuccess) WalkTree(*v);
  return v;
}

struct ManifestLine {
  std::string path;
  uint64_t size = 0;
  std::string sha256;
  std::string kind;
};

inline std::vector<ManifestLine> ReadManifest(const std::string& path) {
  std::vector<ManifestLine> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    ManifestLine m;
    std::string size;
    std::getline(fields, m.path, '\t');
    std::getline(fields, size, '\t');
    std::getline(fields, m.sha256, '\t');
    std::getline(fields, m.kind, '\t');
    m.size = std::stoull(size);
    out.push_back(m);
  }
  return out;
}

inline std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace kestrova::test
