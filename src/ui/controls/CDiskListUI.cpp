/*
 * Gives the disk list image-and-text rows. The base list calls CreateRow for each new node, so
 * AddRow can cast the node's row back and fill in its image and columns.
 */
#include "ui/controls/CDiskListUI.h"

#include <QHeaderView>

namespace kestrova::ui {

CDiskListUI::CDiskListUI(QWidget* parent) : CListExUI(parent) { setIconSize(QSize(24, 24)); }

QTreeWidgetItem* CDiskListUI::CreateRow(Node* node) { return new CListImageTextNodeUI(node); }

CListImageTextNodeUI* CDiskListUI::RowOf(Node* node) {
  // The cast holds for nodes of this list, because CreateRow made each of their rows.
  return node != nullptr ? static_cast<CListImageTextNodeUI*>(node->row) : nullptr;
}

CListImageTextNodeUI* CDiskListUI::AddRow(Node* parent, const QPixmap& image, const QStringList& columns) {
  Node* node = AddNode(columns.value(0), parent);
  CListImageTextNodeUI* row = RowOf(node);
  row->SetImage(image);
  row->SetTexts(columns);
  return row;
}

}  // namespace kestrova::ui
