// Every layout of the embedded skin builds, and holds the controls the
// windows look up by name.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>
#include <memory>

#include "TestLanguage.h"
#include "skin/ZipImage.h"
#include "ui/controls/CDiskListUI.h"
#include "ui/controls/CFileTreeUI.h"
#include "ui/controls/CPaginationUI.h"
#include "ui/skin/ControlMap.h"
#include "ui/skin/SkinLoader.h"
#include "ui/skin/SkinPackage.h"
#include "ui/windows/CMainWnd.h"

namespace kestrova::ui {
namespace {

// Pairs a layout path inside the skin package with the object names that must appear among the
// widgets built from it.
struct LayoutNames {
  const char* layout;
  std::vector<const char*> names;
};

// The function-local static builds the table on the first call only and hands out the same vector
// by reference afterwards.
const std::vector<LayoutNames>& NamesByLayout() {
  static const std::vector<LayoutNames> table = {
      {"xml/skin.xml",
       {"TabPage", "BtnAssist", "minbtn", "maxbtn", "restorebtn", "closebtn", "ToolBar1", "SubBar1",
        "SubBar2", "TabScan", "TabRecover", "ToolBar2", "ToolBar2Logo", "Txt1", "Txt2", "SelectedFileInfo",
        "ToolBar3", "BtnPrev", "BtnNext", "ToolBtn", "BtnRecover", "BtnScan", "LblProductName",
        "PartitionListBar", "BtnSearchLost", "CheckAll",
        // the four pages, included into "TabPage"
        "ChkPhoto", "ChkMusic", "ChkVideo", "ChkOffice", "ChkArchive", "ChkOther", "ChkRecoverAll",
        "BtnStart", "DiskList", "Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7",
        "Label8", "Label9", "Label10", "FileTypePhoto", "FileTypeAudio", "FileTypeVideo", "FileTypeOffice",
        "FileTypeZip", "FileTypeOther", "OptOtherFileItem", "TypeTree", "FileList", "ChkAllListSel",
        "PreviewEdit"}},
      {"xml/ScanProcessWnd.xml",
       {"stage", "percent", "time", "progress", "sectors", "totalfile", "cancelbtn", "closebtn"}},
      {"xml/SearchProcessWnd.xml", {"stage", "percent", "progress", "cancelbtn", "closebtn"}},
      {"xml/RecoverProcessWnd.xml",
       {"current", "recovered", "percent", "progress", "DetailList", "OpenBtn", "FinishBtn", "CancelBtn",
        "DetailBtn", "closebtn"}},
      {"xml/PreviewProcessWnd.xml", {"FileName", "stage", "percent", "progress", "cancelbtn", "closebtn"}},
      {"xml/CreateImageProcessWnd.xml",
       {"stage", "percent", "time", "progress", "sectors", "cancelbtn", "closebtn"}},
      {"xml/LostVolumeSearchWnd.xml", {"stage", "percent", "progress", "sectors", "cancelbtn", "closebtn"}},
      {"xml/PreviewWnd.xml",
       {"PreviewEdit", "CancelBtn", "RecoveryBtn", "PrevBtn", "NextBtn", "PrevBar", "NextBar"}},
      {"xml/MessageBox_Error.xml", {"title", "message", "closebtn", "okbtn", "icon"}},
      {"xml/MessageBox_Confirm.xml", {"title", "message", "closebtn", "okbtn", "cancelbtn", "icon"}},
      {"xml/MessageBox_Information.xml", {"title", "message", "closebtn", "okbtn", "icon"}},
      {"xml/MessageBox_Warning.xml", {"title", "message", "closebtn", "okbtn", "icon"}},
      {"xml/MessageBox_Question.xml", {"title", "message", "closebtn", "okbtn", "cancelbtn", "icon"}},
      {"menu_assist.xml",
       {"item_help", "item_faq", "item_about", "item_support", "item_language", "item_exit"}},
  };
  return table;
}

TEST(SkinLayouts, EveryLayoutBuildsWithTheControlsItsWindowNames) {
  for (const LayoutNames& entry : NamesByLayout()) {
    SCOPED_TRACE(entry.layout);
    // A fresh loader for each layout, so Problems holds only what this layout reported.
    SkinLoader loader(SkinPackage::Embedded());
    // With no parent, the unique_ptr owns the built tree and frees it at the end of each
    // iteration.
    std::unique_ptr<QWidget> root(loader.Load(QString::fromLatin1(entry.layout), nullptr));
    // An ASSERT inside the loop stops the whole test at the first layout that does not build,
    // printing the loader's problems one per line.
    ASSERT_NE(root, nullptr) << loader.Problems().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(loader.Problems().isEmpty()) << loader.Problems().join(QLatin1Char('\n')).toStdString();
    for (const char* name : entry.names) {
      // findChild searches recursively, so controls built from included pages are found under the
      // root as well.
      EXPECT_NE(root->findChild<QObject*>(QString::fromLatin1(name)), nullptr) << "missing control " << name;
    }
  }
}

TEST(SkinLayouts, MainWindowControlsHaveTheirKinds) {
  SkinLoader loader(SkinPackage::Embedded());
  std::unique_ptr<QWidget> root(loader.Load(QStringLiteral("xml/skin.xml"), nullptr));
  ASSERT_NE(root, nullptr);
  EXPECT_NE(root->findChild<CDiskListUI*>(QStringLiteral("DiskList")), nullptr);
  // Only the type is checked here; the pagination control is looked up without a name.
  EXPECT_NE(root->findChild<CPaginationUI*>(), nullptr);
  auto* tree = root->findChild<CFileTreeUI*>(QStringLiteral("TypeTree"));
  ASSERT_NE(tree, nullptr);
  for (const char* node : {"NodePhoto", "NodeAudio", "NodeVideo", "NodeOffice", "NodeZip", "NodeOther"}) {
    EXPECT_NE(tree->FindNode(QString::fromLatin1(node)), nullptr) << node;
  }
  auto* files = root->findChild<QTreeWidget*>(QStringLiteral("FileList"));
  ASSERT_NE(files, nullptr);
  // The "columns" property lists the column ids joined by '|'. Its seven ids must match
  // columnCount, and FileName, State and Path sit at 0, 1 and 5, the indices the results-page test
  // uses.
  EXPECT_EQ(files->property("columns").toString(),
            QStringLiteral("FileName|State|Size|ModifiedTime|CreatedTime|Path|Type"));
  EXPECT_EQ(files->columnCount(), 7);
  // Every file-type option says which extensions it stands for.
  for (const char* group : {"FileTypePhoto", "FileTypeAudio", "FileTypeVideo", "FileTypeOffice",
                            "FileTypeZip", "FileTypeOther"}) {
    auto* box = root->findChild<QGroupBox*>(QString::fromLatin1(group));
    ASSERT_NE(box, nullptr) << group;
    const auto options = box->findChildren<QCheckBox*>();
    EXPECT_FALSE(options.isEmpty()) << group;
    for (QCheckBox* option : options) {
      // An empty "userdata" on any option in any of the six groups fails with that option's object
      // name.
      EXPECT_FALSE(option->property("userdata").toString().isEmpty()) << option->objectName().toStdString();
    }
  }
  // The catch-all option carries "other" instead of a list of extensions.
  EXPECT_EQ(root->findChild<QCheckBox*>(QStringLiteral("OptOtherFileItem"))->property("userdata"),
            QStringLiteral("other"));
  // qobject_cast gives null if the loaded root is not a QMenu, so this ASSERT checks both that the
  // menu loaded and its kind.
  auto* menu = qobject_cast<QMenu*>(LoadSkinLayout(QStringLiteral("menu_assist.xml"), root.get()));
  ASSERT_NE(menu, nullptr);
  // The language entry must be a submenu (a QMenu child), not a plain action.
  EXPECT_NE(menu->findChild<QMenu*>(QStringLiteral("item_language")), nullptr);
}

TEST(SkinLayouts, MainWindowShellFindsItsControls) {
  test::TestLanguage language;
  CMainWnd window;
  EXPECT_TRUE(window.Problems().isEmpty()) << window.Problems().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Kestrova"));
  // Every column of the results fits on a 1366 x 768 screen.
  EXPECT_EQ(window.size(), QSize(1280, 720));
  EXPECT_EQ(window.minimumSize(), QSize(800, 500));
  // Page 0 is the page a fresh window opens on.
  EXPECT_EQ(window.CurrentPage(), 0);
}

// A layout lacking a control is reported, and the window still works.
TEST(SkinLayouts, AMissingControlIsReported) {
  QWidget root;
  ControlMap controls(&root);
  // The root has no child named "stage", yet Need still returns a label that can take text, and it
  // records the name for Missing.
  QLabel* label = controls.Need<QLabel>(QStringLiteral("stage"));
  ASSERT_NE(label, nullptr);
  label->setText(QStringLiteral("still usable"));
  EXPECT_EQ(controls.Missing(), QStringList{QStringLiteral("stage")});
}

// Builds a zip in memory from the given entries and opens it; the result of Open is not checked
// here, so callers check IsOpen.
std::unique_ptr<SkinPackage> PackageOf(const std::vector<test::ZipImage::Entry>& files) {
  auto package = std::make_unique<SkinPackage>();
  package->Open(test::ZipImage(files).bytes);
  return package;
}

// Wraps `body` in a minimal ui 4.0 document whose root is a QWidget named "Root".
test::Bytes Layout(const std::string& body) {
  return test::Text("<?xml version=\"1.0\"?><ui version=\"4.0\"><widget class=\"QWidget\" name=\"Root\">" +
                    body + "</widget></ui>");
}

TEST(SkinLayouts, DamagedPackagesGiveErrorsNotCrashes) {
  SkinPackage notAZip;
  // The bytes start like a zip but are not one, so Open must fail and leave a message in Error,
  // and Read on the unopened package must fail too.
  EXPECT_FALSE(notAZip.Open(test::Text("PK this is not a zip archive")));
  EXPECT_FALSE(notAZip.Error().isEmpty());
  QByteArray bytes;
  QString error;
  EXPECT_FALSE(notAZip.Read(QStringLiteral("xml/skin.xml"), bytes, error));

  // A PNG signature followed by junk, so decoding it as an image must fail.
  const test::Bytes png = test::Text("\x89PNG\r\n\x1a\n broken");
  const auto package = PackageOf({
      {"xml/broken.xml", test::Text("<ui version=\"4.0\"><widget class="), true},
      {"xml/image.xml",
       Layout("<property name=\"skinImage\" stdset=\"0\"><string>bad.png</string></property>"
              "<widget class=\"QLabel\" name=\"gone\"><property name=\"skinImage\" stdset=\"0\">"
              "<string>missing.png</string></property></widget>"),
       true},
      {"xml/self.xml",
       Layout("<widget class=\"QWidget\" name=\"page\"><property name=\"include\" stdset=\"0\">"
              "<string>xml/self.xml</string></property></widget>"),
       false},
      {"bad.png", png, false},
  });
  ASSERT_TRUE(package->IsOpen()) << package->Error().toStdString();

  // Each case gives a layout, whether Load should still return a widget, and text that must appear
  // among the loader's problems.
  struct Case {
    const char* layout;
    bool builds;
    const char* problem;
  };
  // missing.xml is not in the package. broken.xml is cut off mid-tag, so parsing fails and the
  // file is named. image.xml builds but reports both the undecodable bad.png and the absent
  // missing.png, which is why it appears twice. self.xml includes itself, so the loader must stop
  // with "too deeply" yet still return a widget.
  const Case cases[] = {
      {"xml/missing.xml", false, "no such entry"}, {"xml/broken.xml", false, "xml/broken.xml"},
      {"xml/image.xml", true, "missing.png"},      {"xml/image.xml", true, "bad.png"},
      {"xml/self.xml", true, "too deeply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    // A new loader per case, so problems from one case do not carry into the next.
    SkinLoader loader(*package);
    std::unique_ptr<QWidget> root(loader.Load(QString::fromLatin1(c.layout), nullptr));
    EXPECT_EQ(root != nullptr, c.builds);
    EXPECT_TRUE(loader.Problems().join(QLatin1Char('\n')).contains(QLatin1String(c.problem)))
        << loader.Problems().join(QLatin1Char('\n')).toStdString();
  }
  QImage image;
  // LoadImage must fail on the broken PNG and leave the image null.
  EXPECT_FALSE(package->LoadImage(QStringLiteral("bad.png"), image, error));
  EXPECT_TRUE(image.isNull());
}

}  // namespace
}  // namespace kestrova::ui
