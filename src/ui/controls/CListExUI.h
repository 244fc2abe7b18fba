#pragma once
// A list whose rows form a small tree (the disk list). Every row belongs to a
// node; a node's depth is its parent's depth + 1, the hidden root's children
// have depth 0. Rows of a collapsed or hidden parent are hidden; nodes of
// depth below 3 carry the expand mark.
#include <QTreeWidget>
#include <memory>
#include <vector>

namespace kestrova::ui {

class CListExUI : public QTreeWidget {
  Q_OBJECT
 public:
  struct Node {
    int depth = -1;
    bool expanded = true;
    QString text;
    QTreeWidgetItem* row = nullptr;  // null for the hidden root
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
  };

  explicit CListExUI(QWidget* parent = nullptr);
  static QString GetClass() { return QStringLiteral("ListExUI"); }

  Node* Root() { return &root_; }
  // Appends a node with a row under `parent` (the root when null).
  Node* AddNode(const QString& text, Node* parent = nullptr);
  // Removes every node and row.
  void RemoveAllNodes();
  void SetExpanded(Node* node, bool expanded);
  Node* NodeOfRow(const QTreeWidgetItem* row) const;
  // True when every ancestor is expanded, i.e. the row can be seen.
  bool IsNodeShown(const Node* node) const;

 protected:
  // The row for a new node; lists with richer rows override it.
  virtual QTreeWidgetItem* CreateRow(Node* node);
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

 private:
  Node root_;
};

}  // namespace kestrova::ui
