/*
 * Builds windows from a skin package's layouts, creating the program's own controls for five class
 * names, then walks each loaded tree to apply skin properties: images, included layouts, header
 * check boxes and file-tree nodes. Failures are appended to a problem list instead of stopping the
 * load.
 */
#include "ui/skin/SkinLoader.h"

#include <QAbstractButton>
#include <QAction>
#include <QBuffer>
#include <QDebug>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QTreeView>
#include <QVBoxLayout>

#include "ui/controls/CButtonExUI.h"
#include "ui/controls/CDiskListUI.h"
#include "ui/controls/CFileTreeUI.h"
#include "ui/controls/CListExUI.h"
#include "ui/controls/CPaginationUI.h"

namespace kestrova::ui {

namespace {

// Includes nest at most this deep, so a layout that includes itself stops.
constexpr int kMaxIncludeDepth = 4;
// Where a check box sits in a list header ("inHeader").
constexpr int kHeaderBoxLeft = 8;
constexpr int kHeaderBoxTop = 5;

}  // namespace

SkinLoader::SkinLoader(const SkinPackage& package) : package_(package) {}

// The base loader calls this for each widget in a layout; class names not matched here fall
// through to the stock widgets.
QWidget* SkinLoader::createWidget(const QString& className, QWidget* parent, const QString& name) {
  QWidget* widget = nullptr;
  if (className == QLatin1String("Pagination")) {
    widget = new CPaginationUI(parent);
  } else if (className == QLatin1String("DiskList")) {
    widget = new CDiskListUI(parent);
  } else if (className == QLatin1String("FileTree")) {
    widget = new CFileTreeUI(parent);
  } else if (className == QLatin1String("ButtonEx")) {
    widget = new CButtonExUI(parent);
  } else if (className == QLatin1String("ListEx")) {
    widget = new CListExUI(parent);
  } else {
    return QUiLoader::createWidget(className, parent, name);
  }
  widget->setObjectName(name);
  return widget;
}

QWidget* SkinLoader::Load(const QString& name, QWidget* parent) { return LoadAt(name, parent, 0); }

// A failed package read or parse records its error in the problem list and returns null.
QWidget* SkinLoader::LoadAt(const QString& name, QWidget* parent, int depth) {
  QByteArray bytes;
  QString error;
  if (!package_.Read(name, bytes, error)) {
    problems_ << error;
    return nullptr;
  }
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QWidget* root = load(&buffer, parent);
  if (root == nullptr) {
    problems_ << QStringLiteral("%1: %2").arg(name, errorString());
    return nullptr;
  }
  ApplySkinProperties(root, depth);
  return root;
}

void SkinLoader::ApplyImage(QObject* object, const QString& image) {
  QImage decoded;
  QString error;
  if (!package_.LoadImage(image, decoded, error)) {
    problems_ << QStringLiteral("%1 (%2): %3").arg(object->objectName(), image, error);
    return;
  }
  const QPixmap pixmap = QPixmap::fromImage(decoded);
  if (auto* label = qobject_cast<QLabel*>(object)) {
    label->setPixmap(pixmap);
  } else if (auto* button = qobject_cast<QAbstractButton*>(object)) {
    button->setIcon(QIcon(pixmap));
    // A layout that sets skinIconSize keeps its own icon size; otherwise the button takes the
    // picture's size.
    if (!object->property("skinIconSize").isValid()) button->setIconSize(pixmap.size());
  } else if (auto* action = qobject_cast<QAction*>(object)) {
    action->setIcon(QIcon(pixmap));
  } else if (auto* widget = qobject_cast<QWidget*>(object)) {
    widget->setWindowIcon(QIcon(pixmap));
  }
}

void SkinLoader::Include(QWidget* host, const QString& layout, int depth) {
  // The root loads at depth 0 and each include adds one, so a self-including layout is refused at
  // depth 4, after four nested pages.
  if (depth >= kMaxIncludeDepth) {
    problems_ << QStringLiteral("%1: layouts include each other too deeply").arg(layout);
    return;
  }
  QWidget* page = LoadAt(layout, host, depth + 1);
  if (page == nullptr) return;
  // A host without a layout gets a margin-less vertical one; otherwise the page is added to the
  // layout it already has.
  if (host->layout() == nullptr) {
    auto* fill = new QVBoxLayout(host);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->setSpacing(0);
  }
  host->layout()->addWidget(page);
}

void SkinLoader::ApplySkinProperties(QWidget* root, int depth) {
  // The list is taken before any include runs, so pages loaded below are processed only by their
  // own LoadAt call, one level deeper.
  QList<QObject*> objects{root};
  for (QObject* child : root->findChildren<QObject*>()) objects << child;
  for (QObject* object : objects) {
    if (const QVariant image = object->property("skinImage"); image.isValid())
      ApplyImage(object, image.toString());
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) continue;
    if (const QVariant layout = widget->property("include");
        layout.isValid() && !widget->property("included").toBool()) {
      widget->setProperty("included", true);
      Include(widget, layout.toString(), depth);
    }
    if (widget->property("inHeader").toBool()) PutIntoHeader(widget);
    if (auto* tree = qobject_cast<CFileTreeUI*>(widget);
        tree != nullptr && tree->property("nodes").isValid()) {
      // Each spec is id|text|image; a missing text is empty, a failed image is reported and the
      // node is still added with an empty icon, and an existing id is skipped.
      for (const QString& spec :
           tree->property("nodes").toString().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList fields = spec.split(QLatin1Char('|'));
        QImage icon;
        QString error;
        if (fields.size() > 2 && !package_.LoadImage(fields[2], icon, error)) problems_ << error;
        if (tree->FindNode(fields[0]) == nullptr) {
          tree->AddNode(fields[0], fields.value(1), QIcon(QPixmap::fromImage(icon)));
        }
      }
    }
  }
}

void SkinLoader::PutIntoHeader(QWidget* widget) {
  QTreeView* list = nullptr;
  // The nearest tree-view ancestor owns the header.
  for (QObject* up = widget->parent(); up != nullptr && list == nullptr; up = up->parent()) {
    list = qobject_cast<QTreeView*>(up);
  }
  if (list == nullptr) {
    problems_ << QStringLiteral("%1: not inside a list").arg(widget->objectName());
    return;
  }
  // Sits in the first column's header section, left of its title.
  widget->setParent(list->header());
  // Changing the parent hides a widget, and no layout manages it in the header, so it is sized and
  // shown here.
  widget->resize(widget->sizeHint());
  widget->move(kHeaderBoxLeft, kHeaderBoxTop);
  widget->show();
}

QWidget* LoadSkinLayout(const QString& name, QWidget* parent, QStringList* problems) {
  SkinLoader loader(SkinPackage::Embedded());
  QWidget* root = loader.Load(name, parent);
  // The root may be null; every problem is logged and also handed back when asked for.
  for (const QString& problem : loader.Problems()) qWarning().noquote() << "Skin:" << problem;
  if (problems != nullptr) *problems = loader.Problems();
  return root;
}

}  // namespace kestrova::ui
