#pragma once
// A row of the disk list: an image, text columns and the tree node it shows.
#include <QPixmap>
#include <QTreeWidgetItem>

#include "ui/controls/CListExUI.h"

namespace kestrova::ui {

class CListImageTextNodeUI : public QTreeWidgetItem {
 public:
  explicit CListImageTextNodeUI(CListExUI::Node* node);
  static QString GetClass() { return QStringLiteral("ListImageTextNodeUI"); }

  CListExUI::Node* GetNode() const { return node_; }
  void SetImage(const QPixmap& image);
  void SetTexts(const QStringList& columns);

 private:
  CListExUI::Node* node_;
};

}  // namespace kestrova::ui
