#pragma once
// Finds a window's controls by name, once, in one place per window. A name
// the layout lacks is reported (Missing(), and a critical log line) and
// answered with a hidden stand-in, so a broken layout shows up in the tests
// instead of crashing the window.
#include <QDebug>
#include <QStringList>
#include <QWidget>
#include <type_traits>

namespace kestrova::ui {

class ControlMap {
 public:
  explicit ControlMap(QWidget* root) : root_(root) {}

  template <class T>
  T* Need(const QString& name) {
    static_assert(!std::is_abstract_v<T>, "ask for the concrete control type, so a stand-in can be made");
    if (T* found = root_->findChild<T*>(name)) return found;
    missing_ << name;
    qCritical().noquote() << "Layout" << root_->objectName() << "lacks the control" << name;
    T* standIn = new T(root_);
    standIn->setObjectName(name);
    if constexpr (std::is_base_of_v<QWidget, T>) standIn->hide();
    return standIn;
  }

  const QStringList& Missing() const { return missing_; }

 private:
  QWidget* root_;
  QStringList missing_;
};

}  // namespace kestrova::ui
