#pragma once
// Builds widgets from the layouts of a skin package. Layouts are Qt Designer
// forms; a few dynamic properties carry what a form cannot say by itself:
//   skinImage    image of a label, button, action or option ("MessageBox/error.png")
//   include      a layout file loaded into this widget (the main window's pages)
//   nodes        group nodes of a file tree: "Name|Caption|image;Name|Caption|image"
//   inHeader     a check box shown in the header of the list it belongs to
// The toolkit's own controls are created by the class names the layouts use
// ("Pagination", "DiskList", "FileTree", "ButtonEx", "ListEx").
#include <QString>
#include <QStringList>
#include <QUiLoader>

#include "ui/skin/SkinPackage.h"

class QWidget;

namespace kestrova::ui {

class SkinLoader : public QUiLoader {
  Q_OBJECT
 public:
  explicit SkinLoader(const SkinPackage& package);

  // Builds the layout `name` ("xml/ScanProcessWnd.xml") under `parent`.
  // Returns null when the layout is missing or unreadable. Problems that do
  // not stop the build (a missing image, a failed include) are added to
  // Problems(); either way the reason is there.
  QWidget* Load(const QString& name, QWidget* parent);
  const QStringList& Problems() const { return problems_; }

  QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override;

 private:
  QWidget* LoadAt(const QString& name, QWidget* parent, int depth);
  void ApplySkinProperties(QWidget* root, int depth);
  void ApplyImage(QObject* object, const QString& image);
  void Include(QWidget* host, const QString& layout, int depth);
  void PutIntoHeader(QWidget* widget);

  const SkinPackage& package_;
  QStringList problems_;
};

// Loads a layout of the embedded package; problems are logged.
QWidget* LoadSkinLayout(const QString& name, QWidget* parent, QStringList* problems = nullptr);

}  // namespace kestrova::ui
