#pragma once
// Points the windows at a language store over chosen data files for the
// length of a test, with the user's choice kept in a scratch folder.
#include <QString>
#include <memory>
#include <ostream>
#include <string>

#include "app/LanguageStrings.h"
#include "ui/skin/LanguageTexts.h"
#include "unit/TestSupport.h"

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace kestrova::test {

class TestLanguage {
 public:
  explicit TestLanguage(const std::string& dataFolder = KESTROVA_SOURCE_DATA)
      : store_(std::make_unique<LanguageStrings>(std::vector<std::string>{dataFolder},
                                                 scratch_ / "kestrova/config.ini")) {
    ui::SetUiLanguage(store_.get());
  }
  ~TestLanguage() { ui::SetUiLanguage(nullptr); }
  TestLanguage(const TestLanguage&) = delete;
  TestLanguage& operator=(const TestLanguage&) = delete;

  LanguageStrings& store() { return *store_; }
  QString Text(const std::string& section, const std::string& key) {
    return QString::fromStdString(store_->Text(store_->Section(section), key));
  }

 private:
  TempDir scratch_;
  std::unique_ptr<LanguageStrings> store_;
};

}  // namespace kestrova::test
