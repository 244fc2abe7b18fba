// Fuzzed profile text as read by the language store: the installed
// language list and choice ("config.ini"), the chosen language's strings and
// the user's choice, plus the profile reader's own queries.
//
// Input: one profile text, used as all three files.
#include <string_view>

#include "FuzzBodies.h"
#include "FuzzSupport.h"
#include "app/LanguageStrings.h"
#include "app/ProfileFile.h"

using namespace kestrova;

namespace {

constexpr size_t kMaxInputBytes = size_t{1} << 18;

void AskProfile(const std::string& path) {
  ProfileFile profile;
  if (!profile.Load(path)) return;
  for (const std::string& section : profile.SectionNames(64)) {
    for (const std::string& line : profile.SectionLines(section, 64)) {
      const auto [key, value] = SplitProfileLine(line);
      (void)profile.GetString(section, key, "fallback", 260);
      (void)FirstChars(value, 8);
    }
  }
}

}  // namespace

int fuzz::LanguageBody(const uint8_t* data, size_t size) {
  if (size > kMaxInputBytes) return 0;
  const std::string root = fuzz::FreshFolder("lang");
  const std::string dataFolder = root + "data/";
  const std::string user = root + "user/config.ini";
  std::error_code ec;
  std::filesystem::create_directories(dataFolder + "Languages", ec);
  std::filesystem::create_directories(root + "user", ec);
  if (!fuzz::WriteFile(dataFolder + "config.ini", data, size) || !fuzz::WriteFile(user, data, size))
    std::abort();
  AskProfile(dataFolder + "config.ini");

  // Every language the list names gets the same text as its strings file.
  LanguageStrings store({dataFolder}, user);
  for (const LanguageEntry& language : store.Languages()) {
    if (language.name.find('/') != std::string::npos || language.name.size() > 64) continue;
    (void)fuzz::WriteFile(dataFolder + "Languages/" + language.name + ".ini", data, size);
  }
  for (const LanguageEntry& language : store.Languages()) store.SetLanguage(language.name);
  (void)store.Message("MSG0101");
  (void)store.Text(store.Section("MainWnd"), "BtnScan");
  return 0;
}
