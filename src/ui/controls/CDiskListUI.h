#pragma once
// The media list: one parent row per disk (and one for image files) with a
// child row per partition or image; rows carry an image and text columns.
#include "ui/controls/CListExUI.h"
#include "ui/controls/CListImageTextNodeUI.h"

namespace kestrova::ui {

class CDiskListUI : public CListExUI {
  Q_OBJECT
 public:
  explicit CDiskListUI(QWidget* parent = nullptr);
  static QString GetClass() { return QStringLiteral("DiskListUI"); }

  // Appends a row under `parent` (a top-level row when null) showing
  // `image` and `columns`; the first column is also the node's text.
  CListImageTextNodeUI* AddRow(Node* parent, const QPixmap& image, const QStringList& columns);
  static CListImageTextNodeUI* RowOf(Node* node);

 protected:
  QTreeWidgetItem* CreateRow(Node* node) override;
};

}  // namespace kestrova::ui
