#pragma once
// The expand mark of tree rows: frame 1 of the skin image "expand_flag.png"
// when the row is expanded, frame 0 when collapsed.
#include <QRect>

class QPainter;

namespace kestrova::ui {

void DrawExpandFlag(QPainter* painter, const QRect& branchArea, bool expanded);

}  // namespace kestrova::ui
