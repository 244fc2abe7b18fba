#include "app/LanguageStrings.h"

#include <filesystem>
#include <system_error>

#include "app/ProfileFile.h"
#include "platform/Paths.h"

namespace kestrova {

namespace {

constexpr const char* kChoiceSection = "DefaultLanguage";
constexpr const char* kChoiceKey = "Default";
constexpr const char* kFallbackLanguage = "English";
// Buffer sizes in characters, terminators included, that the language files
// are written for.
constexpr size_t kLanguageNameCapacity = 64;
constexpr size_t kLanguageLineChars = 127;
// A whole window's texts, or the message table, must never be cut silently:
// these only bound what a damaged or hostile file can make us hold.
constexpr size_t kSectionCapacity = 1 << 20;
constexpr size_t kSectionNamesCapacity = 1 << 16;

}  // namespace

LanguageStrings& LanguageStrings::Instance() {
  static LanguageStrings store({platform::ExecutableDir(), platform::InstalledDataDir()},
                               platform::UserConfigDir() + "/kestrova/config.ini");
  return store;
}

LanguageStrings::LanguageStrings(std::vector<std::string> dataFolders, std::string userConfigPath)
    : dataFolders_(std::move(dataFolders)), userConfigPath_(std::move(userConfigPath)) {
  ReadChoice();
  ReadLanguageList();
  LoadStrings();
}

std::string LanguageStrings::FindDataFile(const std::string& relative) const {
  std::error_code ec;
  for (const std::string& folder : dataFolders_) {
    if (std::filesystem::is_regular_file(folder + relative, ec)) return folder + relative;
  }
  return {};
}

void LanguageStrings::ReadChoice() {
  ProfileFile user;
  if (user.Load(userConfigPath_)) {
    std::string name = user.GetString(kChoiceSection, kChoiceKey, "", kLanguageNameCapacity);
    if (!name.empty()) {
      current_ = std::move(name);
      return;
    }
  }
  ProfileFile config;
  config.Load(FindDataFile("config.ini"));
  current_ = config.GetString(kChoiceSection, kChoiceKey, kFallbackLanguage, kLanguageNameCapacity);
}

void LanguageStrings::ReadLanguageList() {
  languages_.clear();
  ProfileFile config;
  if (!config.Load(FindDataFile("config.ini"))) return;
  for (const std::string& line : config.SectionLines("Languages", kSectionCapacity)) {
    auto [name, display] = SplitProfileLine(FirstChars(line, kLanguageLineChars));
    languages_.push_back({std::move(name), std::move(display)});
  }
}

void LanguageStrings::LoadStrings() {
  std::lock_guard lock(mutex_);
  sections_.clear();
  // A name is a file's base name, never a way into another folder.
  if (current_.empty() || current_.find('/') != std::string::npos) return;
  ProfileFile file;
  if (!file.Load(FindDataFile("Languages/" + current_ + ".ini"))) return;
  for (const std::string& name : file.SectionNames(kSectionNamesCapacity)) {
    for (const std::string& line : file.SectionLines(name, kSectionCapacity)) {
      auto [key, value] = SplitProfileLine(line);
      sections_[name].emplace(std::move(key), std::move(value));  // the first value of a key stays
    }
  }
}

LanguageStrings::SectionMap& LanguageStrings::Section(const std::string& name) {
  std::lock_guard lock(mutex_);
  return sections_[name];
}

std::string LanguageStrings::Text(SectionMap& section, const std::string& key) {
  std::lock_guard lock(mutex_);
  return section[key];
}

void LanguageStrings::SetLanguage(const std::string& name) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(userConfigPath_).parent_path(), ec);
  // A failed write is seen in what is read back: the old choice.
  ProfileFile::WriteString(userConfigPath_, kChoiceSection, kChoiceKey, name);
  ReadChoice();
  LoadStrings();
}

}  // namespace kestrova
