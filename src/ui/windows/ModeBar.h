#pragma once
// The choices made before a scan: the categories of the start page, the
// file types of each category on the file-type page, and how deep to scan.
#include <QObject>
#include <string>
#include <utility>
#include <vector>

#include "engines/ScanMode.h"
#include "ui/skin/ControlMap.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QWidget;

namespace kestrova::ui {

class ModeBar : public QObject {
  Q_OBJECT
 public:
  // Binds the controls found under `root`.
  explicit ModeBar(QWidget* root);

  ScanDepth Depth() const { return depth_; }

  // The extensions of every checked file-type option.
  std::vector<std::string> ChosenExtensions() const;
  // The option that stands for a type key ("jpg"), else the "other" option.
  QCheckBox* OptionForType(const std::string& typeKey) const;
  QCheckBox* OtherOption() const { return otherOption_; }
  const QStringList& Missing() const { return controls_.Missing(); }

 signals:
  // A mode was chosen: the media page is next.
  void ModeChosen();

 private:
  void OnCategoryToggled(QCheckBox* box, bool checked);
  void OnRecoverAllClicked(bool checked);
  void UpdateStartButton();

  ControlMap controls_;
  QPushButton* btnStart_ = nullptr;
  QCheckBox* chkRecoverAll_ = nullptr;
  QCheckBox* checkAll_ = nullptr;
  // Category box -> its group of options on the file-type page.
  std::vector<std::pair<QCheckBox*, QGroupBox*>> categories_;
  QCheckBox* otherOption_ = nullptr;
  ScanDepth depth_ = ScanDepth::kDeep;
};

}  // namespace kestrova::ui
