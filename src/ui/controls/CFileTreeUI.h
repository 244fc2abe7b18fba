#pragma once
// The file-type tree: nodes with check boxes and folder buttons. Changing a
// node's check box applies the state to its descendants ("checkboxselectchanged");
// opening or closing a folder button expands or collapses the node ("itemexpand").
#include <QTreeWidget>

namespace kestrova::ui {

class CFileTreeUI : public QTreeWidget {
  Q_OBJECT
 public:
  explicit CFileTreeUI(QWidget* parent = nullptr);
  static QString GetClass() { return QStringLiteral("FileTreeUI"); }

  // A node with a check box under `parent` (top level when null); `name`
  // lets windows find it again ("NodePhoto").
  QTreeWidgetItem* AddNode(const QString& name, const QString& text, const QIcon& icon,
                           QTreeWidgetItem* parent = nullptr);
  QTreeWidgetItem* FindNode(const QString& name) const;
  static QString NodeName(const QTreeWidgetItem* node);
  // Shows a state the window worked out (from the checked files) without
  // taking it for a click: nothing is applied to descendants or signalled.
  void ShowCheckState(QTreeWidgetItem* node, Qt::CheckState state);

 signals:
  void CheckBoxSelectChanged(QTreeWidgetItem* node, bool checked);
  void ItemExpand(QTreeWidgetItem* node, bool expanded);

 protected:
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

 private:
  void OnItemChanged(QTreeWidgetItem* node, int column);
  void ApplyToDescendants(QTreeWidgetItem* node, Qt::CheckState state);

  bool applying_ = false;
};

}  // namespace kestrova::ui
