#pragma once
// The process-wide store of the texts the user reads. "config.ini" names the
// selected language and lists the available ones; "Languages/<name>.ini"
// holds the selected language's texts as sections of key-value pairs.
// Windows apply whole sections to their controls by control name; messages
// are looked up by key (MSGnnnn) in the section "Messages".
//
// Loaded and switched on the user-interface thread. Worker threads only look
// texts up; a lookup may add a missing key, so lookups take a lock.
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kestrova {

struct LanguageEntry {
  std::string name;         // also the base name of the language's file
  std::string displayText;  // shown in the language menu
};

class LanguageStrings {
 public:
  // Keys in key order, as windows apply them.
  using SectionMap = std::map<std::string, std::string>;

  // The store over the data files beside the executable, then the installed
  // ones, with the user's choice kept in the user's configuration folder.
  static LanguageStrings& Instance();

  // A store over explicit places (tests): `dataFolders` (each ending with '/')
  // are searched in order for "config.ini" and "Languages/<name>.ini";
  // `userConfigPath` is the profile file that a choice is written to and that
  // is read before the data folders' "config.ini". Loads at once.
  LanguageStrings(std::vector<std::string> dataFolders, std::string userConfigPath);

  // The section's texts; a section the store lacks is added empty. The map
  // stays valid until the next SetLanguage.
  SectionMap& Section(const std::string& name);
  // The text of `key`; a missing key is added with an empty text, so a
  // missing text shows as empty.
  std::string Text(SectionMap& section, const std::string& key);
  // Text of the section "Messages".
  std::string Message(const std::string& key) { return Text(Section("Messages"), key); }

  const std::string& CurrentLanguage() const { return current_; }
  const std::vector<LanguageEntry>& Languages() const { return languages_; }

  // Records `name` as the user's choice, reads the choice back and reloads
  // the texts. When the choice cannot be written the language stays as it was.
  void SetLanguage(const std::string& name);

 private:
  std::string FindDataFile(const std::string& relative) const;
  void ReadChoice();
  void ReadLanguageList();
  void LoadStrings();

  std::vector<std::string> dataFolders_;
  std::string userConfigPath_;
  std::string current_;
  std::vector<LanguageEntry> languages_;
  std::map<std::string, SectionMap> sections_;
  std::mutex mutex_;
};

}  // namespace kestrova
