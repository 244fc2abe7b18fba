/*
 * Binds the scan-choice controls found under the root and keeps them consistent. Each category
 * check box sets every option in its file-type group, the "recover all" box follows whether all
 * categories are checked, and the start button stays enabled only while some category is checked.
 * The constructor looks up every control through the ControlMap and wires the signals before
 * anything else runs. When start is pressed, ModeChosen is emitted, and other pages then read
 * ChosenExtensions, OptionForType and Depth. Each option's extensions are stored in its "userdata"
 * property as a '|'-separated list.
 */
#include "ui/windows/ModeBar.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include "ui/workflow/ResultTypes.h"

namespace kestrova::ui {

namespace {

// Pairs the object name of a category check box with the object name of the group box that holds
// its file-type options.
struct CategoryNames {
  const char* box;
  const char* group;
};

// The order here becomes the order of categories_. That order sets the order of ChosenExtensions
// and the search order of OptionForType.
constexpr CategoryNames kCategories[] = {{"ChkPhoto", "FileTypePhoto"}, {"ChkMusic", "FileTypeAudio"},
                                         {"ChkVideo", "FileTypeVideo"}, {"ChkOffice", "FileTypeOffice"},
                                         {"ChkArchive", "FileTypeZip"}, {"ChkOther", "FileTypeOther"}};

// findChildren searches recursively, so options nested deeper inside the group are set too. A box
// that already has the state emits no toggled signal.
void SetOptionsOf(QGroupBox* group, bool checked) {
  for (QCheckBox* option : group->findChildren<QCheckBox*>()) option->setChecked(checked);
}

}  // namespace

ModeBar::ModeBar(QWidget* root) : QObject(root), controls_(root) {
  btnStart_ = controls_.Need<QPushButton>(QStringLiteral("BtnStart"));
  chkRecoverAll_ = controls_.Need<QCheckBox>(QStringLiteral("ChkRecoverAll"));
  checkAll_ = controls_.Need<QCheckBox>(QStringLiteral("CheckAll"));
  for (const CategoryNames& names : kCategories) {
    categories_.emplace_back(controls_.Need<QCheckBox>(QString::fromLatin1(names.box)),
                             controls_.Need<QGroupBox>(QString::fromLatin1(names.group)));
  }
  otherOption_ = controls_.Need<QCheckBox>(QStringLiteral("OptOtherFileItem"));

  // The box is captured by value so that each lambda reports which category changed.
  for (auto& [box, group] : categories_) {
    QCheckBox* category = box;
    connect(category, &QCheckBox::toggled, this,
            [this, category](bool checked) { OnCategoryToggled(category, checked); });
  }
  // Only clicked is connected here, which fires on user action but not on setChecked. Because of
  // that, the setChecked at the end of OnCategoryToggled does not cascade into checking or
  // unchecking every category.
  connect(chkRecoverAll_, &QCheckBox::clicked, this, &ModeBar::OnRecoverAllClicked);
  // Sets every option of every group but leaves the category boxes and the start button as they
  // are.
  connect(checkAll_, &QCheckBox::clicked, this, [this](bool checked) {
    for (auto& [box, group] : categories_) SetOptionsOf(group, checked);
  });
  connect(btnStart_, &QAbstractButton::clicked, this, [this] {
    // "Start" begins the one scan the app offers: every sector, with the
    // file system's own records where they survive.
    depth_ = ScanDepth::kDeep;
    emit ModeChosen();
  });
}

// This also runs when OnRecoverAllClicked changes a category through setChecked. For example, with
// five of the six categories checked, "recover all" ends up unchecked.
void ModeBar::OnCategoryToggled(QCheckBox* box, bool checked) {
  for (auto& [category, group] : categories_) {
    if (category == box) SetOptionsOf(group, checked);
  }
  bool all = true;
  for (auto& [category, group] : categories_) all = all && category->isChecked();
  chkRecoverAll_->setChecked(all);
  UpdateStartButton();
}

void ModeBar::OnRecoverAllClicked(bool checked) {
  for (auto& [category, group] : categories_) {
    // When the state changes, this raises toggled, so OnCategoryToggled also runs for this
    // category.
    category->setChecked(checked);
    SetOptionsOf(group, checked);  // also when the box already had that state
  }
  UpdateStartButton();
}

void ModeBar::UpdateStartButton() {
  bool any = false;
  for (auto& [category, group] : categories_) any = any || category->isChecked();
  btnStart_->setEnabled(any);
}

// Results follow category order, then findChildren order within each group, and duplicates are
// kept. An option whose userdata is "a|b" adds two entries, while an empty userdata adds none.
std::vector<std::string> ModeBar::ChosenExtensions() const {
  std::vector<std::string> chosen;
  for (const auto& [category, group] : categories_) {
    for (QCheckBox* option : group->findChildren<QCheckBox*>()) {
      if (!option->isChecked()) continue;
      for (const QString& ext : option->property("userdata").toString().split(u'|', Qt::SkipEmptyParts)) {
        chosen.push_back(ext.toStdString());
      }
    }
  }
  return chosen;
}

// The first matching option in category order wins. otherOption_ is skipped during the search, so
// it is only ever returned as the fallback.
QCheckBox* ModeBar::OptionForType(const std::string& typeKey) const {
  for (const auto& [category, group] : categories_) {
    for (QCheckBox* option : group->findChildren<QCheckBox*>()) {
      if (option != otherOption_ &&
          OptionStandsFor(option->property("userdata").toString().toStdString(), typeKey)) {
        return option;
      }
    }
  }
  return otherOption_;
}

}  // namespace kestrova::ui
