// Renders every window and message box of the desktop app into PNG files,
// filled with sample content, so the look can be reviewed without a display.
// Usage: kestrova_screenshots <output folder>   (QT_QPA_PLATFORM=offscreen)
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>
#include <cstdio>

#include "ui/Application.h"
#include "ui/controls/CDiskListUI.h"
#include "ui/controls/CFileTreeUI.h"
#include "ui/controls/CPaginationUI.h"
#include "ui/skin/LanguageTexts.h"
#include "ui/skin/SkinPackage.h"
#include "ui/windows/CMainWnd.h"
#include "ui/windows/CMessageBox.h"
#include "ui/windows/CPopUpWnd.h"

namespace kestrova::ui {
namespace {

QDir g_out;

void Save(QWidget& widget, const QString& name) {
  widget.show();
  QApplication::processEvents();
  const QString path = g_out.filePath(name + QStringLiteral(".png"));
  if (!widget.grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  widget.hide();
}

template <class T>
T* Find(QWidget& root, const char* name) {
  T* found = root.findChild<T*>(QString::fromLatin1(name));
  if (found == nullptr) std::fprintf(stderr, "no control %s\n", name);
  return found;
}

void SetText(QWidget& root, const char* name, const QString& text) {
  if (auto* label = root.findChild<QLabel*>(QString::fromLatin1(name))) label->setText(text);
  if (auto* button = root.findChild<QAbstractButton*>(QString::fromLatin1(name))) button->setText(text);
}

void ShowWorkflowBars(QWidget& window, bool recoverStep) {
  Find<QWidget>(window, "SubBar1")->hide();
  Find<QWidget>(window, "SubBar2")->show();
  Find<QWidget>(window, "ToolBar2")->show();
  Find<QWidget>(window, "ToolBar3")->show();
  Find<QWidget>(window, "TabRecover")->setEnabled(recoverStep);
  Find<QAbstractButton>(window, recoverStep ? "TabRecover" : "TabScan")->setChecked(true);
}

void FillDiskList(CDiskListUI* list) {
  const SkinPackage& skin = SkinPackage::Embedded();
  auto* disk0 = list->AddRow(nullptr, skin.Pixmap("physical_drive.png"), {QStringLiteral("Hard Disk 1")});
  list->AddRow(list->NodeOfRow(disk0), skin.Pixmap("drive.png"), {"sda1: System", "NTFS", "237.85 GB"});
  list->AddRow(list->NodeOfRow(disk0), skin.Pixmap("drive.png"), {"sda2: Data", "NTFS", "694.15 GB"});
  auto* disk1 =
      list->AddRow(nullptr, skin.Pixmap("removable_drive.png"), {QStringLiteral("Removable Disk 2")});
  auto* card = list->AddRow(list->NodeOfRow(disk1), skin.Pixmap("drive_usb.png"),
                            {"sdb1: CAMERA", "FAT32", "29.72 GB"});
  auto* images = list->AddRow(nullptr, skin.Pixmap("image_files.png"), {QStringLiteral("Image File")});
  list->AddRow(list->NodeOfRow(images), skin.Pixmap("image_file.png"), {"card-backup.img", "", "29.72 GB"});
  list->setColumnWidth(0, 220);
  list->setColumnWidth(1, 70);
  list->setCurrentItem(card);
}

// A stand-in photo, so the preview window shows what it is for.
QImage SamplePhoto() {
  QImage photo(520, 340, QImage::Format_RGB32);
  QPainter painter(&photo);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 340);
  sky.setColorAt(0, QColor(0x8E, 0xC5, 0xF0));
  sky.setColorAt(1, QColor(0xF6, 0xE7, 0xC9));
  painter.fillRect(photo.rect(), sky);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xFF, 0xD9, 0x7A));
  painter.drawEllipse(QPointF(400, 90), 34, 34);
  painter.setBrush(QColor(0x6F, 0x9E, 0x8C));
  painter.drawPolygon(
      QPolygonF({{0, 260}, {140, 150}, {260, 240}, {360, 170}, {520, 280}, {520, 340}, {0, 340}}));
  painter.setBrush(QColor(0x3F, 0x6E, 0x5F));
  painter.drawPolygon(QPolygonF({{0, 300}, {180, 230}, {330, 290}, {520, 250}, {520, 340}, {0, 340}}));
  return photo;
}

void MainWindowPages() {
  CMainWnd window;
  window.resize(CMainWnd::kWidth, CMainWnd::kHeight);
  Save(window, QStringLiteral("main-1-categories"));

  ShowWorkflowBars(window, false);
  window.ShowPage(1);
  FillDiskList(Find<CDiskListUI>(window, "DiskList"));
  const char* details[] = {"Partition: sdb1",      "Label: CAMERA",        "File system: FAT32",
                           "Total size: 29.72 GB", "Used space: 11.06 GB", "Free space: 18.66 GB"};
  for (int i = 0; i < 6; ++i) SetText(window, qPrintable(QStringLiteral("Label%1").arg(i + 1)), details[i]);
  SetText(window, "Txt1", MessageText("MSG0501"));
  SetText(window, "Txt2", MessageText("MSG0502"));
  Find<QWidget>(window, "BtnRecover")->hide();
  Save(window, QStringLiteral("main-2-media"));

  window.ShowPage(2);
  SetText(window, "Txt1", MessageText("MSG0601"));
  SetText(window, "Txt2", MessageText("MSG0602"));
  Find<QWidget>(window, "ToolBtn")->hide();
  Find<QWidget>(window, "BtnScan")->hide();
  Save(window, QStringLiteral("main-3-file-types"));

  ShowWorkflowBars(window, true);
  window.ShowPage(3);
  SetText(window, "Txt1",
          QStringLiteral("%1 <span style='color:#316D1E'>1284</span> %2")
              .arg(MessageText("MSG0801"), MessageText("MSG0802")));
  SetText(window, "Txt2", QStringLiteral("Photos, documents and more, grouped by type."));
  SetText(window, "SelectedFileInfo", QString::asprintf(qPrintable(MessageText("MSG0804")), "9.21 MB", 3));
  auto* tree = Find<CFileTreeUI>(window, "TypeTree");
  const SkinPackage& skin = SkinPackage::Embedded();
  QTreeWidgetItem* photos = tree->FindNode("NodePhoto");
  photos->setText(0, QStringLiteral("Photos (1,046)"));
  tree->AddNode("jpg", QStringLiteral("JPEG Image (938)"), QIcon(skin.Pixmap("FileIcon/photo.png")), photos);
  tree->AddNode("png", QStringLiteral("PNG Image (108)"), QIcon(skin.Pixmap("FileIcon/photo.png")), photos);
  photos->setExpanded(true);
  tree->FindNode("NodeOffice")->setText(0, QStringLiteral("Documents (238)"));
  tree->FindNode("NodeAudio")->setHidden(true);
  tree->FindNode("NodeVideo")->setHidden(true);
  tree->FindNode("NodeZip")->setHidden(true);
  tree->FindNode("NodeOther")->setHidden(true);
  tree->setCurrentItem(tree->FindNode("jpg"));
  auto* list = Find<QTreeWidget>(window, "FileList");
  const char* names[] = {"IMG_2041.JPG", "IMG_2042.JPG", "IMG_2043.JPG", "IMG_2044.JPG",
                         "IMG_2045.JPG", "IMG_2046.JPG", "IMG_2047.JPG", "IMG_2048.JPG"};
  for (int i = 0; i < 8; ++i) {
    auto* row = new QTreeWidgetItem(list, {names[i], QStringLiteral("3.07 MB"), "2023-7-14 18:22:05",
                                           "2023-7-14 18:22:05", "/DCIM/100CANON", "JPG"});
    row->setIcon(0, QIcon(skin.Pixmap("FileIcon/photo.png")));
    row->setCheckState(0, i < 3 ? Qt::Checked : Qt::Unchecked);
  }
  list->setColumnWidth(0, 150);
  list->setColumnWidth(1, 80);
  list->setCurrentItem(list->topLevelItem(1));
  auto* pages = Find<CPaginationUI>(window, "FilePages");
  pages->SetPageCount(18);
  pages->SetCurrentPage(1);
  auto* pane = Find<QTextEdit>(window, "PreviewEdit");
  pane->document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("sample")),
                                SamplePhoto().scaledToWidth(148, Qt::SmoothTransformation));
  pane->setHtml(QStringLiteral("<img src='sample'>"));
  Find<QWidget>(window, "BtnNext")->hide();
  Find<QWidget>(window, "ToolBtn")->hide();
  Find<QWidget>(window, "BtnScan")->hide();
  Find<QWidget>(window, "BtnRecover")->show();
  Save(window, QStringLiteral("main-4-results"));

  QMenu* menu = window.AssistMenu();
  menu->adjustSize();
  Save(*menu, QStringLiteral("menu-assist"));
}

void Popup(const char* layout, const char* section, QSize size, const char* file,
           const QList<QPair<const char*, QString>>& texts, int percent) {
  CPopUpWnd window(nullptr, QString::fromLatin1(layout), section, size);
  for (const auto& [name, text] : texts) SetText(window, name, text);
  if (auto* bar = window.findChild<QProgressBar*>(QStringLiteral("progress"))) bar->setValue(percent);
  Save(window, QString::fromLatin1(file));
}

void PreviewWindow() {
  CPopUpWnd window(nullptr, QStringLiteral("xml/PreviewWnd.xml"), "", {600, 500});
  SetText(window, "title", QStringLiteral("IMG_2042.JPG"));
  if (auto* pane = window.findChild<QTextEdit*>(QStringLiteral("PreviewEdit"))) {
    pane->document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("sample")),
                                  SamplePhoto());
    pane->setHtml(QStringLiteral("<p align='center'><img src='sample'></p>"));
  }
  Save(window, QStringLiteral("window-preview"));
}

void ProgressWindows() {
  const auto msg = [](const char* key) { return MessageText(key); };
  Popup("xml/ScanProcessWnd.xml", "ScanWnd", {450, 250}, "window-scan",
        {{"stage", QString::asprintf(qPrintable(msg("MSG0702")), 1)},
         {"percent", msg("MSG0704") + " 42%"},
         {"time", msg("MSG0708") + " 3 Min 12 Sec"},
         {"sectors", msg("MSG0706") + " 26214400 / 62333952"},
         {"totalfile", msg("MSG0707") + " 1284"}},
        42);
  Popup("xml/SearchProcessWnd.xml", "SearchProcessWnd", {450, 220}, "window-search",
        {{"stage", QString::asprintf(qPrintable(msg("MSG1202")), 1)}, {"percent", msg("MSG1204") + " 67%"}},
        67);
  Popup("xml/RecoverProcessWnd.xml", "RecoverProcessWnd", {500, 250}, "window-recover",
        {{"current", "/home/ana/Recovered/photo/IMG_2042.JPG"},
         {"percent", msg("MSG1101") + " 35%"},
         {"recovered", QString::asprintf(qPrintable(msg("MSG1102")), 1, 3, 1, 0)}},
        35);
  Popup("xml/PreviewProcessWnd.xml", "PreviewProcessWnd", {450, 250}, "window-preview-prepare",
        {{"FileName", "IMG_2042.JPG"},
         {"stage", msg("MSG0902") + " IMG_2042.JPG"},
         {"percent", msg("MSG0901") + " 80%"}},
        80);
  Popup("xml/CreateImageProcessWnd.xml", "CreateImageWnd", {450, 250}, "window-create-image",
        {{"stage", msg("MSG0302") + " /media/backup/card-backup.img"},
         {"percent", msg("MSG0301") + " 18%"},
         {"time", msg("MSG0304")},
         {"sectors", msg("MSG0303") + " 11219763 / 62333952"}},
        18);
  PreviewWindow();
}

void MessageBoxes() {
  const char* files[] = {"msgbox-error", "msgbox-confirm", "msgbox-information", "msgbox-warning",
                         "msgbox-question"};
  const QString texts[] = {MessageText("MSG0504"), MessageText("MSG0805"), MessageText("MSG0505"),
                           MessageText("MSG0221"), MessageText("MSG1206")};
  for (int kind = 0; kind < 5; ++kind) {
    CMessageBox box(kind, nullptr, texts[kind]);
    Save(box, QString::fromLatin1(files[kind]));
  }
}

}  // namespace
}  // namespace kestrova::ui

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  kestrova::ui::g_out = QDir(QString::fromLocal8Bit(argv[1]));
  kestrova::ui::g_out.mkpath(QStringLiteral("."));
  kestrova::ui::ApplySkinStyle(app);
  kestrova::ui::MainWindowPages();
  kestrova::ui::ProgressWindows();
  kestrova::ui::MessageBoxes();
  return 0;
}
