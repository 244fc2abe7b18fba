// Renders every window and message box of the desktop app into PNG files,
// filled with sample content, so the look can be reviewed without a display.
// Usage: kestrova_screenshots <output folder>   (QT_QPA_PLATFORM=offscreen)
#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "ui/Application.h"
#include "ui/controls/CDiskListUI.h"
#include "ui/controls/CFileTreeUI.h"
#include "ui/controls/CPaginationUI.h"
#include "ui/preview/PreviewDisplay.h"
#include "ui/skin/LanguageTexts.h"
#include "ui/skin/SkinPackage.h"
#include "ui/windows/CMainWnd.h"
#include "ui/windows/CMessageBox.h"
#include "ui/windows/CPopUpWnd.h"
#include "ui/windows/CRecoverProcessWnd.h"
#include "ui/windows/CScanProcessWnd.h"
#include "ui/windows/CSearchProcessWnd.h"
#include "ui/windows/MediaPage.h"
#include "ui/windows/UserDialogs.h"
#include "ui/windows/WorkflowEvents.h"
#include "ui/workflow/RecoverySession.h"

namespace kestrova::ui {
namespace {

// Folder every picture is written to; main() sets it before any section runs.
QDir g_out;

void Save(QWidget& widget, const QString& name) {
  // Shown and given one round of events so layout and painting are done before the grab; hidden
  // again so the next picture does not show it behind.
  widget.show();
  QApplication::processEvents();
  const QString path = g_out.filePath(name + QStringLiteral(".png"));
  // A failed write is only reported on stderr; the run continues with the next picture.
  if (!widget.grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  widget.hide();
}

template <class T>
T* Find(QWidget& root, const char* name) {
  T* found = root.findChild<T*>(QString::fromLatin1(name));
  // Prints the missing name so a renamed control in a layout can be traced from the log.
  if (found == nullptr) std::fprintf(stderr, "no control %s\n", name);
  return found;
}

void SetText(QWidget& root, const char* name, const QString& text) {
  // Both lookups run, so a name that is both a label and a button sets both, and a name that is
  // neither is ignored silently.
  if (auto* label = root.findChild<QLabel*>(QString::fromLatin1(name))) label->setText(text);
  if (auto* button = root.findChild<QAbstractButton*>(QString::fromLatin1(name))) button->setText(text);
}

// A folder of a fixed name, so the pictures do not change from run to run,
// with a sparse stand-in for a card's image; removed when it goes.
class SampleFolder {
 public:
  SampleFolder() : dir_(QDir(QDir::tempPath()).filePath(QStringLiteral("kestrova-sample"))) {
    // Creates the folder if it does not exist yet.
    dir_.mkpath(".");
  }
  // Removes the folder with every image made in it.
  ~SampleFolder() { dir_.removeRecursively(); }
  QString path() const { return dir_.path(); }
  // A sparse image of a card with two FAT volumes behind an MBR and a free
  // tail, made by sfdisk and mkfs.fat; "" when they are not installed.
  QString PartitionedImage() const {
    const QString image = dir_.filePath(QStringLiteral("camera-card.img"));
    QFile(image).open(QIODevice::WriteOnly);
    // 16ull << 30 is 16 GiB; extending an empty file this way gives a file whose size is set but
    // whose contents were never written.
    std::filesystem::resize_file(image.toStdString(), 16ull << 30);
    // True only when the program exits normally with code 0 within 60 seconds; the input goes to
    // its standard input, which is then closed so the program sees the end of it.
    const auto run = [](const QString& program, const QStringList& arguments, const QByteArray& input) {
      QProcess process;
      process.start(program, arguments);
      process.write(input);
      process.closeWriteChannel();
      return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
             process.exitCode() == 0;
    };
    // In 512-byte sectors: the first volume runs from sector 2048 up to 25165824 (12 GiB), the
    // second takes 2097152 sectors (1 GiB) and ends at 13 GiB, leaving the last 3 GiB of the 16
    // GiB file free.
    const qint64 first = 2048, second = 25165824, size = 2097152;  // sectors
    const bool made =
        run(QStringLiteral("sfdisk"), {QStringLiteral("-q"), image},
            QStringLiteral("label: dos\n%1,%2,c\n%3,%4,6\n")
                .arg(first)
                .arg(second - first)
                .arg(second)
                .arg(size)
                .toLatin1()) &&
        run(QStringLiteral("mkfs.fat"),
            {QStringLiteral("-F32"), QStringLiteral("-n"), QStringLiteral("CARD"),
             QStringLiteral("--offset=%1").arg(first), image, QString::number((second - first) / 2)},
            {}) &&
        run(QStringLiteral("mkfs.fat"),
            {QStringLiteral("-F16"), QStringLiteral("-n"), QStringLiteral("CAMERA"),
             QStringLiteral("--offset=%1").arg(second), image, QString::number(size / 2)},
            {});
    return made ? image : QString();
  }
  QString SampleImage() const {
    const QString image = dir_.filePath(QStringLiteral("card-backup.img"));
    QFile(image).open(QIODevice::WriteOnly);
    // Only the size is set; nothing is written into the file.
    std::filesystem::resize_file(image.toStdString(), 31914983424ull);
    return image;
  }

 private:
  QDir dir_;
};

// Records as a scan of a camera card would find them.
std::vector<FoundItemRecord> SampleResults() {
  // Each row is a name pattern, a base size and a count, 59 records in all; the number in a name
  // runs from 2041, so the first row gives IMG_2041.JPG to IMG_2078.JPG.
  const struct {
    const char* name;
    uint64_t size;
    int count;
  } kinds[] = {{"IMG_%04d.JPG", 3219456, 38}, {"DSC_%04d.png", 1048576, 6}, {"Trip %d.mp4", 73400320, 3},
               {"Notes %d.docx", 48128, 4},   {"Report %d.pdf", 262144, 2}, {"Backup %d.zip", 5242880, 1},
               {"FILE%04d.CHK", 32768, 5}};
  std::vector<FoundItemRecord> records;
  int index = 0;
  for (const auto& kind : kinds) {
    for (int n = 0; n < kind.count; ++n) {
      FoundItemRecord r = EmptyRecord();
      // snprintf cuts a name that does not fit the record's fixed buffer.
      std::snprintf(r.name, sizeof r.name, kind.name, 2041 + n);
      // Sizes grow by 4099 bytes per record, so records of one kind differ in size.
      r.fileSize = kind.size + static_cast<uint64_t>(n) * 4099;
      r.writeTime = 133338325250000000ull + static_cast<uint64_t>(n) * 600000000ull;  // 2023-7-14 18:22:05
      r.creationTime = r.writeTime;
      r.isDeleted = 1;
      r.isIntact = 1;
      // Record indexes run from 1 to 59 in table order; CardEngine and CardResults depend on this
      // numbering.
      r.recordIndex = ++index;
      r.engineKind = static_cast<int32_t>(EngineKind::FileType);
      records.push_back(r);
    }
  }
  return records;
}

// A stand-in photo, so the preview window shows what it is for.
QImage SamplePhoto() {
  // Drawn with fixed shapes and colours so every run gives the same picture.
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

// The main window driven through its own steps; the media page lists the
// disks of the machine it runs on, and a sample image file.
void MainWindowPages() {
  SampleFolder scratch;
  const QString image = scratch.SampleImage();
  CMainWnd window;
  window.resize(CMainWnd::kWidth, CMainWnd::kHeight);
  // The window's pages are driven in order, and each Save captures the page the clicks before it
  // led to.
  Save(window, QStringLiteral("main-1-categories"));

  Find<QAbstractButton>(window, "BtnStart")->click();
  // The sample image file is added as a source and selected before the media page is saved.
  window.SelectEntryRow(window.AddImageEntry(image.toStdString()));
  Save(window, QStringLiteral("main-2-media"));

  const QString partitioned = scratch.PartitionedImage();
  if (partitioned.isEmpty()) {
    std::fprintf(stderr, "main-2-media-partitioned skipped: needs sfdisk and mkfs.fat\n");
  } else {
    window.Media().LoadImage(partitioned.toStdString());
    Save(window, QStringLiteral("main-2-media-partitioned"));
  }

  Find<QAbstractButton>(window, "BtnNext")->click();
  Save(window, QStringLiteral("main-3-file-types"));

  // The results are placed in the session before the finished event is sent, so the handler of
  // that event finds them.
  window.Session().results = SampleResults();
  QEvent searchFinished(kSearchFinishedEvent);
  QCoreApplication::sendEvent(&window, &searchFinished);
  auto* tree = Find<CFileTreeUI>(window, "TypeTree");
  tree->FindNode(QStringLiteral("NodePhoto"))->setExpanded(true);
  tree->setCurrentItem(tree->FindNode(QStringLiteral("jpg")));
  auto* list = Find<QTreeWidget>(window, "FileList");
  // Ticks the first three rows of the list, which needs at least three rows to be shown.
  for (int row = 0; row < 3; ++row) list->topLevelItem(row)->setCheckState(0, Qt::Checked);
  auto* pane = Find<QTextEdit>(window, "PreviewEdit");
  // The picture is registered under the URL "sample" in the document, so the HTML's img tag
  // resolves to it without any file.
  pane->document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("sample")),
                                SamplePhoto().scaledToWidth(148, Qt::SmoothTransformation));
  pane->setHtml(QStringLiteral("<img src='sample'>"));
  Save(window, QStringLiteral("main-4-results"));

  QMenu* menu = window.AssistMenu();
  // The menu is sized to its items before it is shown and grabbed on its own.
  menu->adjustSize();
  Save(*menu, QStringLiteral("menu-assist"));
}

void Popup(const char* layout, const char* section, QSize size, const char* file,
           const QList<QPair<const char*, QString>>& texts, int percent) {
  CPopUpWnd window(nullptr, QString::fromLatin1(layout), section, size);
  // Each pair names a control and its text, applied through SetText.
  for (const auto& [name, text] : texts) SetText(window, name, text);
  // A progress bar named "progress" gets the given percent, if the layout has one.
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

// An engine that keeps reporting the same progress until it is told to stop,
// so the real progress windows can be shown in the middle of their work.
class SteadyEngine : public IFileRecoveryParse {
 public:
  Result OpenImageSource(const std::string&, uint16_t) override { return 0; }
  Result OpenDiskPartition(int32_t, uint64_t, uint64_t, uint16_t) override { return 0; }
  Result SetCallbacks(ScanProgressCallback scan, CopyProgressCallback copy, void* user, int32_t) override {
    scan_ = scan;
    copy_ = copy;
    user_ = user;
    return 0;
  }
  Result Scan(std::string_view) override {
    // Keeps reporting the same scan progress; a nonzero return from the window's callback ends the
    // loop and is returned as the scan's result.
    return Repeat([this] { return scan_ ? scan_(user_, 42, 100, 192, 26214400, 62333952, 1284) : 1; });
  }
  Result ListChildren(const FoundItemRecord*, int32_t, std::vector<FoundItemRecord>&) override { return 0; }
  Result CountFiles(const FoundItemRecord*, int32_t, uint32_t& count) override {
    count = 0;
    return 0;
  }
  uint64_t GetFoundCount() override { return 1284; }
  Result GetFolderPath(const FoundItemRecord*, std::string& out) override {
    out = "DCIM/100CANON/";
    return 0;
  }
  // A file takes a second; a cancel lets the current file finish.
  Result Recover(const FoundItemRecord*, const std::string& destination, int32_t) override {
    int reports = 0;
    const Result r =
        Repeat([&] { return ++reports > 50 ? 2 : copy_(user_, 35, 100, 0, destination.c_str()); });
    return r == 2 ? copy_(user_, 100, 100, 0, destination.c_str()) : r;
  }
  int32_t NextFreeExtent(uint64_t&, uint64_t&) override { return 0; }
  Result SetSearchCallback(SearchProgressCallback callback, void* user) override {
    search_ = callback;
    user_ = user;
    return 0;
  }
  int32_t Search(std::string_view, std::vector<FoundItemRecord>&) override {
    Repeat([this] { return search_ ? search_(user_, 67, 0) : 1; });
    // The search reports until stopped and then always returns 1, whatever the callback answered.
    return 1;
  }
  Result BuildAllocationMap() override { return 1; }
  Result ExtractForPreview(const FoundItemRecord*, std::string&, uint8_t*, uint32_t& bytes,
                           PreviewProgressCallback, void*) override {
    bytes = 0;
    return 1;
  }

 protected:
  template <class Report>
  static Result Repeat(Report report) {
    // Returns the first nonzero result of `report`; after 1000 rounds of 20 ms with none, it
    // returns 0.
    for (int i = 0; i < 1000; ++i) {  // 20 s at most
      if (const Result r = report(); r != 0) return r;
      QThread::msleep(20);
    }
    return 0;
  }

  ScanProgressCallback scan_ = nullptr;
  CopyProgressCallback copy_ = nullptr;
  SearchProgressCallback search_ = nullptr;
  void* user_ = nullptr;
};

// Saves the progress window that opens next once it has shown some progress,
// then cancels it (its question is answered with OK).
class RunningWindowShot {
 public:
  RunningWindowShot(const QMetaObject& kind, const char* file, const char* cancelButton)
      : file_(QString::fromLatin1(file)) {
    // The timer polls the modal window every 50 ms; `kind` is a class's static meta-object, so the
    // captured reference stays valid.
    QObject::connect(&timer_, &QTimer::timeout, [this, &kind, cancelButton] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || done_ || !kind.cast(modal)) return;
      // Eight matching ticks, about 400 ms, pass before the picture is taken.
      if (++ticks_ < 8) return;  // let the worker's first reports arrive
      // Set before the grab and the cancel click, so later ticks, even with a question box still
      // open, do nothing more.
      done_ = true;
      const QString path = g_out.filePath(file_ + QStringLiteral(".png"));
      if (!modal->grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      if (auto* cancel = modal->findChild<QAbstractButton*>(QString::fromLatin1(cancelButton)))
        cancel->click();
    });
    // The watch lasts as long as this object, because the timer is a member; the object's scope
    // bounds which windows it can catch.
    timer_.start(50);
  }
  bool Done() const { return done_; }

 private:
  QString file_;
  QTimer timer_;
  int ticks_ = 0;
  bool done_ = false;
};

void RunUntil(const std::function<bool()>& done) {
  // At most 400 rounds of up to 50 ms each, about 20 seconds, before giving up whether or not
  // `done` became true.
  for (int i = 0; i < 400 && !done(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The scan, search and recover windows of a real run, caught mid-way.
void RunningProgressWindows() {
  SampleFolder scratch;
  const QString image = scratch.SampleImage();
  // Every message box is answered with OK, the engine maker returns a SteadyEngine, and folder
  // choice returns the scratch folder; the three hooks are cleared again once the window is gone.
  CMessageBox::SetAnswerHookForTesting(
      [](CMessageBox::Kind, const QString&) { return CPopUpWnd::kResultOk; });
  CScanProcessWnd::SetEngineMakerForTesting(
      [](const SourceEntry&, bool) { return std::make_unique<SteadyEngine>(); });
  UserDialogs dialogs;
  dialogs.chooseFolder = [&scratch](QWidget*, const QString&) { return scratch.path(); };
  SetDialogsForTesting(dialogs);
  {
    CMainWnd window;
    window.resize(CMainWnd::kWidth, CMainWnd::kHeight);
    window.show();
    Find<QAbstractButton>(window, "BtnStart")->click();
    SourceEntry* entry = window.AddImageEntry(image.toStdString());
    window.SelectEntryRow(entry);
    {
      // Both watchers exist before the scan starts, so each catches its window when that window
      // becomes the modal one; they are destroyed once the search window has been captured.
      RunningWindowShot scan(CScanProcessWnd::staticMetaObject, "window-scan", "cancelbtn");
      RunningWindowShot search(CSearchProcessWnd::staticMetaObject, "window-search", "cancelbtn");
      Find<QAbstractButton>(window, "BtnScan")->click();
      RunUntil([&] { return search.Done(); });
    }
    // Waits until no modal window is left before filling the results page.
    RunUntil([] { return QApplication::activeModalWidget() == nullptr; });
    std::vector<FoundItemRecord> results = SampleResults();
    // The records are given the entry's source id so they belong to the selected source.
    for (FoundItemRecord& record : results) record.driveLetter = entry->sourceId;
    window.Session().results = results;
    QEvent searchFinished(kSearchFinishedEvent);
    QCoreApplication::sendEvent(&window, &searchFinished);
    auto* tree = Find<CFileTreeUI>(window, "TypeTree");
    tree->setCurrentItem(tree->FindNode(QStringLiteral("jpg")));
    auto* list = Find<QTreeWidget>(window, "FileList");
    for (int row = 0; row < 3; ++row) list->topLevelItem(row)->setCheckState(0, Qt::Checked);
    // Set up before the click so that it is watching by the time the recover window opens.
    RunningWindowShot recover(CRecoverProcessWnd::staticMetaObject, "window-recover", "CancelBtn");
    Find<QAbstractButton>(window, "BtnRecover")->click();
  }
  // The hooks are cleared after the window is destroyed, so later sections use whatever they set
  // for themselves.
  CScanProcessWnd::SetEngineMakerForTesting(nullptr);
  CMessageBox::SetAnswerHookForTesting(nullptr);
  ResetDialogs();
}

// An engine of a laptop's card that was deleted from, reformatted and carved:
// folders by name, and a recovery that fails for every other file because the
// destination fills up.
class CardEngine : public SteadyEngine {
 public:
  Result GetFolderPath(const FoundItemRecord* record, std::string& out) override {
    const std::string_view name = record->Name();
    // The comparison is by text, so IMG_2041 to IMG_2059 go to 100CANON and IMG_2060 to IMG_2078
    // go to 101CANON.
    out = name.starts_with("IMG_20")   ? (name < "IMG_2060" ? "DCIM/100CANON/" : "DCIM/101CANON/")
          : name.starts_with("DSC_")   ? "Pictures/Holiday 2023/"
          : name.starts_with("Trip")   ? "DCIM/100CANON/"
          : name.starts_with("Notes")  ? "Documents/School/"
          : name.starts_with("Report") ? "Documents/"
                                       : "";
    return 0;
  }
  Result Recover(const FoundItemRecord* record, const std::string& destination, int32_t) override {
    // Records with an even index fail with a full disk; with indexes 1 to 59 that is 29 failures.
    // Each success creates an empty file at the destination.
    const Result result = record->recordIndex % 2 == 0 ? kErrorDiskFull : kSuccess;
    if (result == kSuccess) QFile(QString::fromStdString(destination)).open(QIODevice::WriteOnly);
    // Exactly one report of 100% is made per file, carrying that file's result.
    copy_(user_, 100, 100, result, destination.c_str());
    return result;
  }
};

// Records of every state: live, deleted, formatted and found by content,
// some of them damaged.
std::vector<FoundItemRecord> CardResults(uint16_t sourceId) {
  std::vector<FoundItemRecord> records = SampleResults();
  for (size_t i = 0; i < records.size(); ++i) {
    FoundItemRecord& r = records[i];
    r.driveLetter = sourceId;
    const std::string_view name = r.Name();
    if (name.starts_with("IMG_") || name.starts_with("Trip")) {
      r.engineKind = static_cast<int32_t>(EngineKind::FastFat);
    } else if (name.starts_with("DSC_") || name.starts_with("Notes")) {
      r.engineKind = static_cast<int32_t>(EngineKind::ProfessionalFat);
      r.isDeleted = 0;
    } else if (name.starts_with("Report")) {
      r.engineKind = static_cast<int32_t>(EngineKind::FastFat);
      r.isFolder = 0;
    }
    // Records 3, 10, 17, 24, 31, 38, 45 and 52 of the 59 are marked as not intact.
    if (i % 7 == 3) r.isIntact = 0;
  }
  return records;
}

// A deleted JPEG whose middle was overwritten: what the preview can still show.
std::string DamagedPhotoFile(const QString& folder) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  SamplePhoto().save(&buffer, "JPG", 90);
  // Everything from 55% onward is replaced: of 10000 bytes, the first 5500 are kept and the last
  // 4500 become filler. The file keeps its length, and a fixed four-byte marker opens the filler.
  const qsizetype at = bytes.size() * 55 / 100;
  bytes.replace(at, bytes.size() - at,
                QByteArray(bytes.size() - at, '\x5A').replace(0, 4, "\xFF\xD8\xFF\xE0"));
  const QString path = QDir(folder).filePath(QStringLiteral("IMG_2044.JPG"));
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  return path.toStdString();
}

// The window with a pop-up drawn over its middle, as the screen shows them.
void SaveWithPopup(QWidget& window, QWidget& popup, const QString& name) {
  QImage picture = window.grab().toImage();
  const QImage over = popup.grab().toImage();
  QPainter painter(&picture);
  // The window is darkened by black at alpha 60 out of 255, then the pop-up is drawn centred on
  // it, with integer division rounding its position down.
  painter.fillRect(picture.rect(), QColor(0, 0, 0, 60));
  painter.drawImage((picture.width() - over.width()) / 2, (picture.height() - over.height()) / 2, over);
  painter.end();
  const QString path = g_out.filePath(name + QStringLiteral(".png"));
  if (!picture.save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// The results page on a laptop's 1366 x 768 screen: the state column, a
// filter in use, a damaged picture's partial preview, the folder view, and a
// recovery in which files failed.
void ResultsAtLaptopSize() {
  SampleFolder scratch;
  const QString image = scratch.SampleImage();
  CMessageBox::SetAnswerHookForTesting(
      [](CMessageBox::Kind, const QString&) { return CPopUpWnd::kResultOk; });
  UserDialogs dialogs;
  dialogs.chooseFolder = [&scratch](QWidget*, const QString&) { return scratch.path(); };
  SetDialogsForTesting(dialogs);
  {
    CMainWnd window;
    window.resize(1366, 768);
    window.show();
    Find<QAbstractButton>(window, "BtnStart")->click();
    SourceEntry* entry = window.AddImageEntry(image.toStdString());
    window.SelectEntryRow(entry);
    // The entry's engine is replaced, so folder paths and the recovery come from CardEngine.
    entry->engine = std::make_unique<CardEngine>();
    window.Session().results = CardResults(entry->sourceId);
    QEvent searchFinished(kSearchFinishedEvent);
    QCoreApplication::sendEvent(&window, &searchFinished);
    auto* tree = Find<CFileTreeUI>(window, "TypeTree");
    tree->FindNode(QStringLiteral("NodePhoto"))->setExpanded(true);
    tree->setCurrentItem(tree->FindNode(QStringLiteral("NodePhoto")));
    Find<QLineEdit>(window, "FilterName")->setText(QStringLiteral("img_20"));
    Find<QLineEdit>(window, "FilterMinSize")->setText(QStringLiteral("3 MB"));
    auto* list = Find<QTreeWidget>(window, "FileList");
    // Emits the header's click signal for column 0, as a click on that column's header would.
    list->header()->sectionClicked(0);
    for (int row = 0; row < 4; ++row) list->topLevelItem(row)->setCheckState(0, Qt::Checked);
    // The fourth row becomes current, the one whose preview is shown next.
    list->setCurrentItem(list->topLevelItem(3));
    PreviewState damaged;
    damaged.tempPath = DamagedPhotoFile(scratch.path());
    damaged.extension = "jpg";
    ShowPreparedPreview(&window, Find<QTextEdit>(window, "PreviewEdit"), damaged, MessageText("MSG0905"));
    Save(window, QStringLiteral("results-1-state-filter-damaged-preview"));

    // Shown again because Save hides the window after each picture.
    window.show();
    Find<QLineEdit>(window, "FilterName")->clear();
    Find<QLineEdit>(window, "FilterMinSize")->clear();
    Find<QAbstractButton>(window, "ViewByFolder")->click();
    auto* folders = Find<CFileTreeUI>(window, "FolderTree");
    folders->expandAll();
    // Folder nodes are looked up by their path, with a leading and a trailing slash.
    folders->setCurrentItem(folders->FindNode(QStringLiteral("/DCIM/100CANON/")));
    Save(window, QStringLiteral("results-2-folder-view"));

    window.show();
    bool shot = false;
    QTimer timer;
    // Waits until the recover window reports a failure, opens its details, composes the picture
    // over the main window and closes it with FinishBtn; `shot` keeps this to a single time.
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* recover = qobject_cast<CRecoverProcessWnd*>(QApplication::activeModalWidget());
      if (recover == nullptr || shot || !recover->ShowsFailure()) return;
      shot = true;
      if (auto* details = recover->findChild<QAbstractButton*>(QStringLiteral("DetailBtn"))) details->click();
      QApplication::processEvents();
      SaveWithPopup(window, *recover, QStringLiteral("results-3-failed-recovery"));
      if (auto* finish = recover->findChild<QAbstractButton*>(QStringLiteral("FinishBtn"))) finish->click();
    });
    timer.start(50);
    // The timer is started before the click so that it can reach the recover window while it is
    // open.
    Find<QAbstractButton>(window, "BtnRecover")->click();
    window.hide();
  }
  CMessageBox::SetAnswerHookForTesting(nullptr);
  ResetDialogs();
}

void ProgressWindows() {
  const auto msg = [](const char* key) { return MessageText(key); };
  // Each pop-up gets texts and a bar value that match, so the percent shown agrees with the bar.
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
  Popup("xml/LostVolumeSearchWnd.xml", "LostVolumeSearchWnd", {450, 220}, "window-search-lost",
        {{"stage", msg("MSG0226") + " /dev/sdb"},
         {"percent", msg("MSG0227") + " 37%"},
         {"sectors", msg("MSG0303") + " 23063162 / 62333952"}},
        37);
  PreviewWindow();
}

void MessageBoxes() {
  const char* files[] = {"msgbox-error", "msgbox-confirm", "msgbox-information", "msgbox-warning",
                         "msgbox-question"};
  const QString texts[] = {MessageText("MSG0504"), MessageText("MSG0805"), MessageText("MSG0505"),
                           MessageText("MSG0221"), MessageText("MSG1206")};
  // The confirmation is the dangerous one: saving onto the scanned medium.
  const MessageBoxButtons buttons[] = {{},
                                       {MessageText("MSG0826"), MessageText("MSG0827"), true},
                                       {},
                                       {},
                                       {MessageText("MSG0830"), MessageText("MSG0831")}};
  // The three arrays are read by the same index, so each must hold exactly five items, one per
  // kind from 0 to 4.
  for (int kind = 0; kind < 5; ++kind) {
    CMessageBox box(kind, nullptr, texts[kind], buttons[kind]);
    Save(box, QString::fromLatin1(files[kind]));
  }
}

}  // namespace
}  // namespace kestrova::ui

int main(int argc, char** argv) {
  // QApplication is built first because it removes the arguments it recognises from argv, so argc
  // counts only those meant for this program.
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    // Exit code 2 means the program was called wrongly; no pictures are made.
    return 2;
  }
  kestrova::ui::g_out = QDir(QString::fromLocal8Bit(argv[1]));
  kestrova::ui::g_out.mkpath(QStringLiteral("."));
  // The skin's style is applied before any window is created, so every picture shows it.
  kestrova::ui::ApplySkinStyle(app);
  kestrova::ui::MainWindowPages();
  kestrova::ui::RunningProgressWindows();
  kestrova::ui::ResultsAtLaptopSize();
  kestrova::ui::ProgressWindows();
  kestrova::ui::MessageBoxes();
  return 0;
}
