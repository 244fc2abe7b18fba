/*
 * Mirrors a QTreeWidget with an owned tree of Node objects. Each node keeps its depth, text,
 * expanded flag and row, and each row stores a pointer back to its node under kNodeRole. The
 * expand and collapse signals keep the node flags in step with the widget, and drawBranches paints
 * the skin mark from those flags.
 */
#include "ui/controls/CListExUI.h"

#include <QHeaderView>
#include <QPainter>

#include "ui/controls/ExpandFlag.h"

namespace kestrova::ui {

namespace {

constexpr int kNodeRole = Qt::UserRole + 100;
constexpr int kIndentPerLevel = 18;
// Nodes of depth 0 to 2 get the expand mark; deeper nodes draw no branch at all.
constexpr int kMarkedDepthLimit = 3;

}  // namespace

CListExUI::CListExUI(QWidget* parent) : QTreeWidget(parent) {
  setIndentation(kIndentPerLevel);
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  setItemsExpandable(true);
  setExpandsOnDoubleClick(true);
  setAllColumnsShowFocus(true);
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* row) {
    if (Node* node = NodeOfRow(row)) node->expanded = true;
  });
  connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* row) {
    if (Node* node = NodeOfRow(row)) node->expanded = false;
  });
}

QTreeWidgetItem* CListExUI::CreateRow(Node* node) {
  auto* row = new QTreeWidgetItem();
  row->setText(0, node->text);
  return row;
}

CListExUI::Node* CListExUI::AddNode(const QString& text, Node* parent) {
  // The hidden root has depth -1, so its children get depth 0.
  if (parent == nullptr) parent = &root_;
  auto owned = std::make_unique<Node>();
  Node* node = owned.get();
  node->depth = parent->depth + 1;
  node->text = text;
  node->parent = parent;
  parent->children.push_back(std::move(owned));
  // The row is made only after the node's depth, text and parent are set, so an overriding
  // CreateRow can use them.
  node->row = CreateRow(node);
  node->row->setData(0, kNodeRole, QVariant::fromValue(static_cast<void*>(node)));
  if (parent->row != nullptr) {
    parent->row->addChild(node->row);
    // Reapplies the parent's stored flag once the parent has a child, so a parent collapsed
    // earlier stays collapsed.
    parent->row->setExpanded(parent->expanded);
  } else {
    addTopLevelItem(node->row);
  }
  return node;
}

void CListExUI::RemoveAllNodes() {
  // The widget rows are cleared first, then the nodes that point to them. root_ itself stays, with
  // depth -1.
  clear();
  root_.children.clear();
}

void CListExUI::SetExpanded(Node* node, bool expanded) {
  if (node == nullptr || node->row == nullptr) return;
  node->expanded = expanded;
  node->row->setExpanded(expanded);
}

CListExUI::Node* CListExUI::NodeOfRow(const QTreeWidgetItem* row) const {
  if (row == nullptr) return nullptr;
  return static_cast<Node*>(row->data(0, kNodeRole).value<void*>());
}

bool CListExUI::IsNodeShown(const Node* node) const {
  for (const Node* up = node->parent; up != nullptr && up->row != nullptr; up = up->parent) {
    if (!up->expanded || up->row->isHidden()) return false;
  }
  return node->row != nullptr && !node->row->isHidden();
}

void CListExUI::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
  const Node* node = NodeOfRow(itemFromIndex(index));
  if (node == nullptr || node->depth >= kMarkedDepthLimit || node->children.empty()) return;
  DrawExpandFlag(painter, rect, node->expanded);
}

}  // namespace kestrova::ui
