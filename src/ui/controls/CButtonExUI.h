#pragma once
// A button that reports the mouse entering ("onhot", with the position) and
// leaving ("offhot") while it is enabled.
#include <QPoint>
#include <QPushButton>

namespace kestrova::ui {

class CButtonExUI : public QPushButton {
  Q_OBJECT
 public:
  explicit CButtonExUI(QWidget* parent = nullptr);
  static QString GetClass() { return QStringLiteral("ButtonExUI"); }

 signals:
  void OnHot(QPoint globalPosition);
  void OffHot();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
};

}  // namespace kestrova::ui
