/*
 * Builds a check-box tree whose nodes carry a lookup name and the check state last acted on. A
 * user click reaches OnItemChanged, which spreads the new state to all descendants and emits
 * CheckBoxSelectChanged once. The applying_ flag is raised while the code itself builds nodes or
 * sets states, so those changes are not taken for clicks. Expanding and collapsing are forwarded
 * as ItemExpand, and the branch area paints the skin expand mark for nodes with children.
 */
#include "ui/controls/CFileTreeUI.h"

#include <QHeaderView>
#include <QPainter>

#include "ui/controls/ExpandFlag.h"

namespace kestrova::ui {

namespace {

// Holds the name given to AddNode; NodeName and FindNode read it back.
constexpr int kNameRole = Qt::UserRole + 101;
// The check state last acted on: itemChanged also fires for new texts and
// icons, which must not be taken for a click on the check box.
constexpr int kSeenStateRole = Qt::UserRole + 102;

// Searches the node and then its subtree depth first, so with duplicate names the first one in
// pre-order is returned.
QTreeWidgetItem* FindIn(QTreeWidgetItem* node, const QString& name) {
  if (CFileTreeUI::NodeName(node) == name) return node;
  for (int i = 0; i < node->childCount(); ++i) {
    if (QTreeWidgetItem* found = FindIn(node->child(i), name)) return found;
  }
  return nullptr;
}

}  // namespace

CFileTreeUI::CFileTreeUI(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setIndentation(18);
  setUniformRowHeights(true);
  setIconSize(QSize(16, 16));
  connect(this, &QTreeWidget::itemChanged, this, &CFileTreeUI::OnItemChanged);
  connect(this, &QTreeWidget::itemExpanded, this,
          [this](QTreeWidgetItem* node) { emit ItemExpand(node, true); });
  connect(this, &QTreeWidget::itemCollapsed, this,
          [this](QTreeWidgetItem* node) { emit ItemExpand(node, false); });
}

QTreeWidgetItem* CFileTreeUI::AddNode(const QString& name, const QString& text, const QIcon& icon,
                                      QTreeWidgetItem* parent) {
  // The previous value is restored rather than cleared, so a call made while a spread is running
  // does not drop that spread's guard.
  const bool wasApplying = applying_;
  applying_ = true;  // building a node is no user change
  auto* node = new QTreeWidgetItem();
  node->setText(0, text);
  node->setIcon(0, icon);
  node->setData(0, kNameRole, name);
  node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
  node->setCheckState(0, Qt::Unchecked);
  // Seeds the seen state to match the shown state from the start.
  node->setData(0, kSeenStateRole, static_cast<int>(Qt::Unchecked));
  if (parent != nullptr) {
    parent->addChild(node);
  } else {
    addTopLevelItem(node);
  }
  applying_ = wasApplying;
  return node;
}

QString CFileTreeUI::NodeName(const QTreeWidgetItem* node) {
  return node != nullptr ? node->data(0, kNameRole).toString() : QString();
}

QTreeWidgetItem* CFileTreeUI::FindNode(const QString& name) const {
  for (int i = 0; i < topLevelItemCount(); ++i) {
    if (QTreeWidgetItem* found = FindIn(topLevelItem(i), name)) return found;
  }
  return nullptr;
}

void CFileTreeUI::ShowCheckState(QTreeWidgetItem* node, Qt::CheckState state) {
  const bool wasApplying = applying_;
  applying_ = true;
  node->setCheckState(0, state);
  node->setData(0, kSeenStateRole, static_cast<int>(state));
  applying_ = wasApplying;
}

void CFileTreeUI::OnItemChanged(QTreeWidgetItem* node, int column) {
  // Only column 0 has the check box. Changes reported for other columns, or while applying_ is
  // set, are ignored.
  if (applying_ || column != 0) return;
  const Qt::CheckState state = node->checkState(0);
  // Example: renaming a checked node fires itemChanged with state Checked, which equals the stored
  // Checked, so nothing is spread or signalled.
  if (node->data(0, kSeenStateRole).toInt() == static_cast<int>(state)) return;
  // The guard covers the descendants' setCheckState calls, whose itemChanged signals would
  // otherwise come back here. It is lowered before emitting, so state changes made by a connected
  // handler are again treated as user changes.
  applying_ = true;
  node->setData(0, kSeenStateRole, static_cast<int>(state));
  ApplyToDescendants(node, state);
  applying_ = false;
  emit CheckBoxSelectChanged(node, state == Qt::Checked);
}

// Recursively gives every descendant the state and records it as seen, so later text or icon
// updates on them are not taken for clicks.
void CFileTreeUI::ApplyToDescendants(QTreeWidgetItem* node, Qt::CheckState state) {
  for (int i = 0; i < node->childCount(); ++i) {
    node->child(i)->setCheckState(0, state);
    node->child(i)->setData(0, kSeenStateRole, static_cast<int>(state));
    ApplyToDescendants(node->child(i), state);
  }
}

void CFileTreeUI::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
  const QTreeWidgetItem* node = itemFromIndex(index);
  // Leaf rows draw nothing in place of the default branch lines.
  if (node == nullptr || node->childCount() == 0) return;
  DrawExpandFlag(painter, rect, node->isExpanded());
}

}  // namespace kestrova::ui
