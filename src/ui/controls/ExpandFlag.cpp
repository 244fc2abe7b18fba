#include "ui/controls/ExpandFlag.h"

#include <QPainter>

#include "ui/skin/SkinPackage.h"

namespace kestrova::ui {

void DrawExpandFlag(QPainter* painter, const QRect& branchArea, bool expanded) {
  static const QPixmap frames[2] = {SkinPackage::Embedded().Frame(QStringLiteral("expand_flag.png"), 2, 0),
                                    SkinPackage::Embedded().Frame(QStringLiteral("expand_flag.png"), 2, 1)};
  const QPixmap& flag = frames[expanded ? 1 : 0];
  if (flag.isNull()) return;
  const QSize size = flag.deviceIndependentSize().toSize();
  const QRect mark = QRect(QPoint(0, 0), size);
  // The mark sits in the last indentation step, just left of the row's content.
  QRect target = mark;
  target.moveCenter(QPoint(branchArea.right() - 9, branchArea.center().y()));
  painter->drawPixmap(target, flag);
}

}  // namespace kestrova::ui
