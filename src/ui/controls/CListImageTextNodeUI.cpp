/*
 * Fills a disk-list row. The node's text goes into column 0 at construction, and SetTexts later
 * writes each given string into the column of the same index.
 */
#include "ui/controls/CListImageTextNodeUI.h"

#include <QIcon>

namespace kestrova::ui {

CListImageTextNodeUI::CListImageTextNodeUI(CListExUI::Node* node) : node_(node) { setText(0, node->text); }

void CListImageTextNodeUI::SetImage(const QPixmap& image) { setIcon(0, QIcon(image)); }

void CListImageTextNodeUI::SetTexts(const QStringList& columns) {
  for (int column = 0; column < columns.size(); ++column) setText(column, columns[column]);
}

}  // namespace kestrova::ui
