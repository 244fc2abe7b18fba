// The file preview: what the pane and the preview window show for each kind
// of file, the viewers behind them, the players and converters they start,
// and the preview temporaries they leave behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "TestLanguage.h"
#include "app/ScanResumeIndex.h"
#include "app/WorkingFolder.h"
#include "core/Categories.h"
#include "core/Text.h"
#include "engines/EngineFactory.h"
#include "engines/PreviewTempFile.h"
#include "ui/preview/CExcel.h"
#include "ui/preview/CPDF.h"
#include "ui/preview/CPPT.h"
#include "ui/preview/CPreviewWnd.h"
#include "ui/preview/CWord.h"
#include "ui/preview/CZIP.h"
#include "ui/preview/DocumentViews.h"
#include "ui/preview/MediaPlayer.h"
#include "ui/preview/OfficeConverter.h"
#include "ui/preview/PreviewDisplay.h"
#include "ui/preview/PreviewPane.h"
#include "ui/preview/PreviewText.h"
#include "ui/preview/ZipParts.h"
#include "ui/windows/CMessageBox.h"
#include "ui/windows/CRecoverProcessWnd.h"
#include "ui/windows/UserDialogs.h"
#include "unit/TestSupport.h"

namespace kestrova::ui {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The kind flags the preparation worker sets for a record name.
void SetKindFlags(std::string_view name, PreviewState& state) {
  // The extension is lowercased before the list lookups, so "a.JPG" and "a.jpg" get the same
  // flags. Media covers audio or video, and a PDF is flagged apart from the document list.
  state.extension = ToLowerAscii(ExtensionOf(name));
  state.audio = ListHasExtension(kAudioList, state.extension);
  state.media = state.audio || ListHasExtension(kVideoList, state.extension);
  state.document = ListHasExtension(kPreviewDocumentList, state.extension);
  state.pdf = state.extension == "pdf";
}

// What the preparation worker does, for a file standing in for extracted
// data: copied into the working folder under the name the engine gives it,
// replacing the previous preview file.
PreviewState PrepareFromFile(const std::string& source, const std::string& name) {
  PreviewState state;
  CopyToField(state.record.name, sizeof(state.record.name), name);
  SetKindFlags(name, state);
  // The previous preview file is deleted before the new path is chosen and remembered afterwards.
  // The next call then deletes this one, which keeps at most one preview file in the working
  // folder.
  DeleteLastPreviewFile();
  state.tempPath = PreviewTempPathFor(WorkingFolder(), name);
  EXPECT_FALSE(state.tempPath.empty()) << name;
  // Overwriting is needed because successive pictures can map to the same temporary name; the
  // tests below find tmp.jpg each time.
  fs::copy_file(source, state.tempPath, fs::copy_options::overwrite_existing);
  RememberPreviewFile(state.tempPath);
  return state;
}

std::string PreviewFixture(const std::string& name) { return test::FixturePath("preview/" + name); }

// Every picture shown in the pane, top to bottom.
std::vector<QImage> PicturesIn(QTextEdit* pane) {
  // Each image fragment names a resource held by the document. The resource is looked up and
  // converted to a QImage, in block and fragment order.
  std::vector<QImage> pictures;
  for (QTextBlock block = pane->document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      if (!format.isImageFormat()) continue;
      pictures.push_back(pane->document()
                             ->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()))
                             .value<QImage>());
    }
  }
  return pictures;
}

// A PDF of one page per colour (r g b, 0 to 1), each page filled with it.
std::string FilledPagesPdf(const std::vector<std::string>& colours) {
  // Objects are numbered from 1: 1 is the catalog, 2 the page tree, page i is 3+2i and its content
  // 4+2i. With two colours the kids are "3 0 R 5 0 R ", pages 3 and 5, contents 4 and 6.
  const int count = static_cast<int>(colours.size());
  std::vector<std::string> objects;
  std::string kids;
  for (int i = 0; i < count; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
  for (int i = 0; i < count; ++i) {
    // The content sets the fill colour and fills the whole 200 by 200 media box, so the page's
    // middle pixel has that colour.
    const std::string content = colours[i] + " rg 0 0 200 200 re f";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " +
                      std::to_string(4 + 2 * i) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "\nendstream");
  }
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // The offset is taken before each object is appended, so the cross-reference table points at
    // its "N 0 obj" line.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  // The table has one more entry than there are objects: entry 0 is the free head of the list. Two
  // pages give 6 objects and 7 entries.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    // Each entry is 20 bytes: a 10-digit zero-padded offset, the generation, the flag, a space and
    // a newline. The 32-byte buffer holds that.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// The picture shown in the pane (null when there is none).
QImage PictureIn(QTextEdit* pane) {
  // Unlike PicturesIn, this stops at the first image fragment, and it returns a null image when
  // there is none.
  for (QTextBlock block = pane->document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      if (!format.isImageFormat()) continue;
      const QVariant image =
          pane->document()->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
      return image.value<QImage>();
    }
  }
  return {};
}

// The files a preview left in the working folder (scan folders and the
// resume index are not preview files).
std::vector<std::string> PreviewFiles() {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(WorkingFolder(), error)) {
    const std::string name = entry.path().filename().string();
    // Only regular files at the top of the working folder count. Folders are skipped, and so are
    // the two config names.
    if (entry.is_regular_file() && name != "config" && name != "config.tmp") files.push_back(name);
  }
  return files;
}

void WriteScript(const std::string& path, const std::string& body) {
  // The temporary stream is flushed and closed at the end of the full expression, before chmod.
  // The 0755 mode lets the script be started as a program.
  std::ofstream(path) << "#!/bin/sh\n" << body;
  ::chmod(path.c_str(), 0755);
}

class PreviewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The suite runs under a fresh temporary KESTROVA_HOME. The previous value, if any, is kept so
    // that TearDownTestSuite can put it back.
    home_ = new TempDir;
    const char* old = std::getenv("KESTROVA_HOME");
    oldHome_ = old ? new std::string(old) : nullptr;
    ::setenv("KESTROVA_HOME", home_->path().c_str(), 1);
  }
  static void TearDownTestSuite() {
    // The old value is restored if there was one and unset otherwise; the temporary home is
    // removed last.
    if (oldHome_)
      ::setenv("KESTROVA_HOME", oldHome_->c_str(), 1);
    else
      ::unsetenv("KESTROVA_HOME");
    delete oldHome_;
    delete home_;
  }
  void SetUp() override {
    // The working folder is made and any leftover preview file is removed, so PreviewFiles sees
    // only what this test leaves.
    fs::create_directories(WorkingFolder());
    DeleteLastPreviewFile();
    // The pane is sized and shown so that its viewport has a real width, which the scaling check
    // compares against.
    pane_.resize(420, 320);
    pane_.show();
    // Every box asked for is recorded with its kind and text and answered OK, so no test waits on
    // a modal box.
    CMessageBox::SetAnswerHookForTesting([this](CMessageBox::Kind kind, const QString& text) {
      boxes_.push_back({kind, text});
      return CPopUpWnd::kResultOk;
    });
  }
  void TearDown() override {
    // Each testing hook is reset and started players are stopped, so the next test begins with the
    // defaults.
    CMessageBox::SetAnswerHookForTesting(nullptr);
    SetPreviewPreparerForTesting(nullptr);
    SetOfficeConverterForTesting("");
    SetPlayerForTesting(nullptr);
    StopStartedPlayers();
    ResetDialogs();
    DeleteLastPreviewFile();
  }

  // Waits (handling events) until a message box was asked for, or `ms` pass.
  bool WaitForBox(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (boxes_.empty() && timer.elapsed() < ms) QTest::qWait(20);
    return !boxes_.empty();
  }

  // These are static because the suite-level setup runs without a test instance.
  static TempDir* home_;
  static std::string* oldHome_;
  test::TestLanguage language_;
  QTextEdit pane_;
  RecoverySession session_;
  std::vector<std::pair<CMessageBox::Kind, QString>> boxes_;
};

TempDir* PreviewTest::home_ = nullptr;
std::string* PreviewTest::oldHome_ = nullptr;

// A quick scan of an image, entered in the session like the scan window does.
FoundItemRecord ScanForRecord(RecoverySession& session, const std::string& image, std::string_view suffix) {
  auto entry = std::make_unique<SourceEntry>();
  entry->kind = SourceEntry::Kind::kImage;
  entry->imagePath = image;
  // The id is offset by the number of entries already in the session, so each scanned image gets
  // its own source id.
  entry->sourceId = static_cast<uint16_t>(SourceEntry::kFirstImageId + session.entries.size());
  entry->engine = CreateEngineForImage(image, entry->sourceId, false);
  EXPECT_NE(entry->engine, nullptr);
  // When no engine is made, a failure is recorded and an empty record is returned, so the caller
  // goes on with that record.
  if (!entry->engine) return EmptyRecord();
  // BeginNewScan is called so that the scan starts afresh and does not continue an earlier one.
  ScanResumeIndex::Instance().BeginNewScan();
  EXPECT_EQ(entry->engine->Scan(), 0);
  std::vector<FoundItemRecord> found;
  entry->engine->Search("*.jpg", found);
  // Moving the entry into the session hands over the engine; the record returned below stays
  // usable while the session lives.
  session.entries.push_back(std::move(entry));
  session.scanned.push_back(session.entries.back().get());
  for (const FoundItemRecord& record : found) {
    const std::string name = ToLowerAscii(record.Name());
    // The name is lowercased before matching, so the suffix must be given in lowercase.
    if (name.ends_with(suffix)) return record;
  }
  ADD_FAILURE() << "no " << suffix << " in " << image;
  return EmptyRecord();
}

TEST_F(PreviewTest, FolderShowsItsNoteAndExtractsNothing) {
  int extractions = 0;
  // The preparer counts its calls; a count of 0 below shows that a folder never reaches
  // extraction.
  SetPreviewPreparerForTesting([&](QWidget*, const FoundItemRecord&, IFileRecoveryParse*, PreviewState&) {
    ++extractions;
    return CPopUpWnd::kResultOk;
  });
  FoundItemRecord folder = EmptyRecord();
  folder.isFolder = 1;
  CopyToField(folder.name, sizeof(folder.name), "Pictures");
  pane_.setPlainText("earlier preview");
  PreviewInPane(nullptr, &pane_, session_, folder);
  EXPECT_EQ(pane_.toPlainText(), language_.Text("Messages", "MSG0904"));
  EXPECT_EQ(extractions, 0);
}

// A picture whose middle was overwritten is shown as far as it decodes,
// with a note, instead of "cannot be previewed".
TEST_F(PreviewTest, ADamagedPictureShowsWhatDecodesWithANote) {
  const std::string photo = PreviewFixture("photo.jpg");
  if (photo.empty()) GTEST_SKIP() << "tests/fixtures/make_preview.sh makes the preview fixtures";
  QFile file(QString::fromStdString(photo));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray bytes = file.readAll();
  const QImage original = QImage::fromData(bytes);
  ASSERT_FALSE(original.isNull());
  // A second start-of-image marker in the picture's data: decoders give up there.
  const qsizetype at = bytes.size() * 6 / 10;
  bytes.replace(at, 1024, QByteArray(1024, '\0').replace(0, 4, QByteArray("\xFF\xD8\xFF\xE0", 4)));
  ASSERT_TRUE(QImage::fromData(bytes).isNull()) << "the damage must stop a plain decode";
  TempDir scratch;
  const std::string damaged = scratch / "damaged.jpg";
  QFile out(QString::fromStdString(damaged));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(bytes);
  out.close();

  const QImage partial = DecodeDamagedPicture(bytes);
  ASSERT_FALSE(partial.isNull());
  // The partial decode is expected at the original's full size, not cut at the damage.
  EXPECT_EQ(partial.size(), original.size());
  PreviewState state = PrepareFromFile(damaged, "damaged.jpg");
  // "cannot" is the text shown when nothing can be previewed; here kPartialPicture is expected
  // instead.
  EXPECT_EQ(ShowPreparedPreview(nullptr, &pane_, state, "cannot"), PreviewShown::kPartialPicture);
  EXPECT_FALSE(PictureIn(&pane_).isNull());
  EXPECT_TRUE(pane_.toPlainText().contains(MessageText("MSG0906")));

  // Bytes that hold no picture at all stay unshown.
  EXPECT_TRUE(DecodeDamagedPicture(QByteArray(4096, 'x')).isNull());
}

TEST_F(PreviewTest, DeletedJpegFromFatAndNtfsAppearsInThePane) {
  const std::string expected = PreviewFixture("photo.jpg");
  if (expected.empty()) GTEST_SKIP() << "tests/fixtures/make_preview.sh makes the preview fixtures";
  const QImage original(QString::fromStdString(expected));
  for (const char* image : {"preview-fat.img", "preview-ntfs.img"}) {
    SCOPED_TRACE(image);
    const std::string path = PreviewFixture(image);
    // The NTFS image needs root to be made; the FAT one has been checked by then.
    if (path.empty()) GTEST_SKIP() << image << " is missing (make_preview.sh makes it as root)";
    const FoundItemRecord record = ScanForRecord(session_, path, "hoto.jpg");
    PreviewInPane(nullptr, &pane_, session_, record);
    const QImage shown = PictureIn(&pane_);
    ASSERT_FALSE(shown.isNull()) << pane_.toPlainText().toStdString();
    EXPECT_EQ(shown.size(), original.size());
    // After each image the working folder holds exactly one preview file, named tmp.jpg.
    EXPECT_EQ(PreviewFiles(), std::vector<std::string>{"tmp.jpg"});
  }
}

TEST_F(PreviewTest, RecoveringFromThePreviewWindowWritesTheFile) {
  KESTROVA_REQUIRE_FIXTURE(image, "preview/preview-fat.img");
  const std::vector<uint8_t> expected = test::ReadWholeFile(PreviewFixture("photo.jpg"));
  const FoundItemRecord record = ScanForRecord(session_, image, "hoto.jpg");
  TempDir out;
  UserDialogs dialogs;
  // The chosen folder is the output path with a trailing separator; outputFolder is later expected
  // to equal the path without it.
  dialogs.chooseFolder = [&](QWidget*, const QString&) { return QString::fromStdString(out / ""); };
  SetDialogsForTesting(dialogs);
  CPreviewWnd window(nullptr, session_, {record}, record);
  window.show();
  // The preview is prepared after the window is shown, so the check is retried until a picture
  // appears.
  QTRY_VERIFY(!PictureIn(window.findChild<QTextEdit*>("PreviewEdit")).isNull());
  // The recover window runs modally: finish it once its file is done.
  QTimer finisher;
  // The click below does not return while the modal recover window runs, so this timer polls the
  // top-level windows every 50 ms and finishes the first recover window whose FinishBtn is
  // visible.
  QObject::connect(&finisher, &QTimer::timeout, [] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* recover = qobject_cast<CRecoverProcessWnd*>(top);
      auto* finish = recover ? recover->findChild<QPushButton*>("FinishBtn") : nullptr;
      if (finish && finish->isVisible()) finish->click();
    }
  });
  finisher.start(50);
  QTest::mouseClick(window.findChild<QPushButton*>("RecoveryBtn"), Qt::LeftButton);
  finisher.stop();
  EXPECT_EQ(session_.outputFolder, out.path());
  std::vector<std::vector<uint8_t>> written;
  for (const auto& entry : fs::recursive_directory_iterator(out.path()))
    if (entry.is_regular_file()) written.push_back(test::ReadWholeFile(entry.path().string()));
  // Exactly one file is expected anywhere under the output folder, byte for byte equal to the
  // photo fixture.
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0], expected);
}

TEST_F(PreviewTest, DocumentsAndArchivesShowTheirContent) {
  struct Case {
    const char* fixture;
    const char* name;
    PreviewShown shown;
    QString exact;                // the whole text, when given
    std::vector<QString> within;  // parts of the text
  };
  // When exact is set the whole pane text must match; otherwise each string in within must appear
  // somewhere in it. The PDF is shown as a picture.
  const std::vector<Case> cases = {
      {"text.docx", "letter.docx", PreviewShown::kText, "Hello from Kestrova\nSecond\tline\n", {}},
      {"cells.xlsx", "sums.xlsx", PreviewShown::kText, "Name\tCount\nApples\t\t42\n", {}},
      {"slides.pptx", "talk.pptx", PreviewShown::kText, "Second slide\n\nTenth slide\n", {}},
      {"text.odt", "letter.odt", PreviewShown::kText, "Title\nHello open world\ttabbed   spaced\n", {}},
      {"slides.odp", "talk.odp", PreviewShown::kText, "First page\nSecond page\n", {}},
      {"listing.zip",
       "bundle.zip",
       PreviewShown::kText,
       {},
       {"notes/readme.txt\n", "1024  data.bin\n", "2020-01-01"}},
      {"page.pdf", "paper.pdf", PreviewShown::kPicture, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = PreviewFixture(c.fixture);
    if (source.empty()) GTEST_SKIP() << "tests/fixtures/make_preview.sh makes the preview fixtures";
    const PreviewState state = PrepareFromFile(source, c.name);
    EXPECT_EQ(ShowPreparedPreview(nullptr, &pane_, state, "cannot"), c.shown);
    if (!c.exact.isEmpty()) {
      EXPECT_EQ(pane_.toPlainText(), c.exact);
    }
    for (const QString& text : c.within)
      EXPECT_TRUE(pane_.toPlainText().contains(text)) << text.toStdString();
    // One preview file at a time: the PDF's page picture replaces the PDF.
    EXPECT_EQ(PreviewFiles().size(), 1u);
  }
  // After the loop the pane still shows the last case, the PDF page.
  const QImage page = PictureIn(&pane_);
  ASSERT_FALSE(page.isNull());
  // The square drawn on the page is dark blue; its corner is white paper.
  EXPECT_LT(page.pixelColor(page.width() / 2, page.height() / 2).lightness(), 100);
  EXPECT_GT(page.pixelColor(2, 2).lightness(), 200);
  EXPECT_EQ(PreviewFiles(), std::vector<std::string>{"tmp.jpg"});
}

TEST_F(PreviewTest, EveryPageOfAPdfIsShownInOrder) {
  TempDir scratch;
  const std::string source = scratch.path() + "/pages.pdf";
  {
    std::ofstream out(source, std::ios::binary);
    out << FilledPagesPdf({"0 0 1", "1 0 0"});
  }
  // The two pages are filled blue and then red, so the test can tell their order.
  const PreviewState state = PrepareFromFile(source, "pages.pdf");
  ASSERT_EQ(ShowPreparedPreview(nullptr, &pane_, state, "cannot"), PreviewShown::kPicture);
  const std::vector<QImage> pages = PicturesIn(&pane_);
  ASSERT_EQ(pages.size(), 2u);
  // The middle pixel of each page picture must show the page's fill colour.
  const QColor first = pages[0].pixelColor(pages[0].width() / 2, pages[0].height() / 2);
  const QColor second = pages[1].pixelColor(pages[1].width() / 2, pages[1].height() / 2);
  EXPECT_GT(first.blue(), 200);
  EXPECT_LT(first.red(), 60);
  EXPECT_GT(second.red(), 200);
  EXPECT_LT(second.blue(), 60);
  // The second page is reached by scrolling down the pane.
  EXPECT_GT(pane_.verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(PreviewFiles(), std::vector<std::string>{"tmp.jpg"});
}

TEST_F(PreviewTest, DamagedFilesShowTheirFirstBytes) {
  struct Case {
    const char* fixture;
    const char* name;
    // With keep 0 every byte becomes 'A' + (i*7 % 26): i=0 gives 'A', i=1 'H', i=4 'C'. The file
    // is letters only, so its text decodes unchanged.
    size_t keep;  // bytes of the fixture kept; 0: garbage instead
  };
  const std::vector<Case> cases = {
      {"text.docx", "cut.docx", 200}, {"cells.xlsx", "cut.xlsx", 700}, {"slides.pptx", "cut.pptx", 300},
      {"page.pdf", "cut.pdf", 120},   {"listing.zip", "junk.zip", 0},  {"photo.jpg", "junk.docx", 0},
  };
  TempDir scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = PreviewFixture(c.fixture);
    if (source.empty()) GTEST_SKIP() << "tests/fixtures/make_preview.sh makes the preview fixtures";
    std::vector<uint8_t> bytes = test::ReadWholeFile(source);
    if (c.keep == 0) {
      for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>('A' + i * 7 % 26);
    } else {
      bytes.resize(c.keep);
    }
    test::WriteWholeFile(scratch / c.name, bytes);
    const PreviewState state = PrepareFromFile(scratch / c.name, c.name);
    EXPECT_EQ(ShowPreparedPreview(nullptr, &pane_, state, "cannot"), PreviewShown::kFallbackText);
    // The pane gives a carriage return as a line break and a no-break space as a space.
    const QString head = DecodePreviewText(bytes.data(), std::min(bytes.size(), size_t{8192}));
    EXPECT_EQ(pane_.toPlainText(), QString(head)
                                       .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                       .replace(u'\r', u'\n')
                                       .replace(QChar(0xA0), u' '));
  }
}

TEST_F(PreviewTest, InflatingArchivesAreReadWithinBounds) {
  KESTROVA_REQUIRE_FIXTURE(bomb, "preview/bomb.docx");
  std::map<std::string, std::string> parts;
  ZipPartLimits limits;
  // The per-part limit is 1 MiB (1048576 bytes). The filter accepts every part, and the document
  // part is expected to be cut exactly at that limit.
  limits.perPart = 1 << 20;
  ASSERT_TRUE(ReadZipParts(
      bomb, [](const std::string&) { return true; }, parts, limits));
  EXPECT_EQ(parts["word/document.xml"].size(), limits.perPart);

  QElapsedTimer timer;
  timer.start();
  const PreviewState state = PrepareFromFile(bomb, "bomb.docx");
  EXPECT_EQ(ShowPreparedPreview(nullptr, &pane_, state, "cannot"), PreviewShown::kText);
  // The shown text is expected to hold kWordPreviewCharacters letters and no more, and within 5 s.
  EXPECT_EQ(pane_.toPlainText(), QString(kWordPreviewCharacters, u'A'));
  EXPECT_LT(timer.elapsed(), 5000);

  // Entities nested to expand a thousand million times are refused, not expanded.
  KESTROVA_REQUIRE_FIXTURE(laughs, "preview/laughs.docx");
  timer.restart();
  ShowPreparedPreview(nullptr, &pane_, PrepareFromFile(laughs, "laughs.docx"), "cannot");
  EXPECT_LT(pane_.toPlainText().size(), 100000);
  EXPECT_LT(timer.elapsed(), 5000);
}

TEST_F(PreviewTest, PicturesThatCannotBeShownSayWhy) {
  TempDir scratch;
  // Seven bytes give a header with no picture data, so the caller's "cannot show" text is shown
  // verbatim.
  test::WriteWholeFile(scratch / "broken.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3});
  const PreviewState state = PrepareFromFile(scratch / "broken.jpg", "broken.jpg");
  EXPECT_EQ(ShowPreparedPreview(nullptr, &pane_, state, "cannot show"), PreviewShown::kCannotShow);
  EXPECT_EQ(pane_.toPlainText(), "cannot show");

  // A large picture is scaled down into the pane.
  QImage big(3000, 1000, QImage::Format_RGB32);
  big.fill(Qt::darkGreen);
  ASSERT_TRUE(big.save(QString::fromStdString(scratch / "big.png"), "PNG"));
  const PreviewState large = PrepareFromFile(scratch / "big.png", "big.png");
  EXPECT_EQ(ShowPreparedPreview(nullptr, &pane_, large, "cannot show"), PreviewShown::kPicture);
  const QImage shown = PictureIn(&pane_);
  EXPECT_LE(shown.width(), pane_.viewport()->width());
  EXPECT_NEAR(double(shown.width()) / shown.height(), 3.0, 0.05);
}

TEST_F(PreviewTest, DataInMemoryIsShownAsText) {
  struct Case {
    std::vector<uint8_t> bytes;
    QString text;
  };
  // Bytes that are not valid UTF-8 as a whole are read as Latin-1. Control bytes, DEL and 0x85
  // show as '.', while tab and newline are kept; so in the third case the cut sequence's 0x82
  // shows as '.'.
  const std::vector<Case> cases = {
      {{'a', 'b', '\n', 'c'}, "ab\nc"},
      {{0xC3, 0xBC, 'x'}, QString::fromUtf8("\xC3\xBCx")},           // UTF-8
      {{0xFC, 'x', 0xE2, 0x82}, QString::fromLatin1("\xFCx\xE2.")},  // Latin-1 bytes, a cut sequence
      {{0xED, 0xA0, 0xBF}, QString::fromLatin1("\xED\xA0\xBF")},     // an encoded surrogate is no UTF-8
      {{0xC0, 0xAF}, QString::fromLatin1("\xC0\xAF")},               // nor is an overlong form
      {{0, 7, '\t', 0x7F, 0x85}, "..\t.."},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodePreviewText(c.bytes.data(), c.bytes.size()), c.text);
  PreviewState state;
  // With data set and no file path, the bytes are shown from memory; 0xFC is not valid UTF-8, so
  // they are read as Latin-1.
  state.data = {'a', 'b', '\n', 0xFC};
  EXPECT_EQ(ShowPreparedPreview(nullptr, &pane_, state, "cannot"), PreviewShown::kText);
  EXPECT_EQ(pane_.toPlainText(), QString::fromLatin1("ab\n\xFC"));

  // An extraction that read nothing says so instead of leaving the pane empty.
  PreviewState failed;
  // A failed read with no data gives kCannotShow, and the pane starts with the caller's text.
  failed.result = kErrorReadFault;
  EXPECT_EQ(ShowPreparedPreview(nullptr, &pane_, failed, "cannot"), PreviewShown::kCannotShow);
  EXPECT_TRUE(pane_.toPlainText().startsWith("cannot")) << pane_.toPlainText().toStdString();
}

std::string ViewerName(const IDocumentView* viewer) {
  // The casts are tried in turn; a null viewer or any other type gives the empty name.
  if (dynamic_cast<const CWord*>(viewer)) return "CWord";
  if (dynamic_cast<const CPPT*>(viewer)) return "CPPT";
  if (dynamic_cast<const CExcel*>(viewer)) return "CExcel";
  if (dynamic_cast<const CPDF*>(viewer)) return "CPDF";
  if (dynamic_cast<const CZIP*>(viewer)) return "CZIP";
  return "";
}

TEST_F(PreviewTest, ViewerIsChosenByExtension) {
  // "RTF" checks that the extension is matched without regard to case; an empty name means no
  // viewer is made, as for txt and c.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"docx", "CWord"}, {"RTF", "CWord"},  {"pps", "CPPT"}, {"odp", "CPPT"},
      {"csv", "CExcel"}, {"msg", "CExcel"}, {"pdf", "CPDF"}, {"7z", "CZIP"},
      {"gz", "CZIP"},    {"txt", ""},       {"c", ""},       {"", ""},
  };
  for (const auto& [ext, viewer] : cases) {
    const std::unique_ptr<IDocumentView> made = CreateDocumentView(ext);
    EXPECT_EQ(ViewerName(made.get()), viewer) << ext;
  }
}

TEST_F(PreviewTest, OfficeFilesGoThroughTheConverter) {
  TempDir scratch;
  const std::string slides = PreviewFixture("slides.pptx");
  if (slides.empty()) GTEST_SKIP() << "tests/fixtures/make_preview.sh makes the preview fixtures";
  // The script reads the --outdir and --convert-to option pairs and takes the last argument as the
  // input, exiting 1 if that file is missing. It writes one output for each target format: for
  // pptx, a copy of the slides fixture.
  WriteScript(scratch / "convert", R"(out=""; fmt=""
while [ $# -gt 1 ]; do
  case "$1" in --outdir) out=$2; shift ;; --convert-to) fmt=$2; shift ;; esac
  shift
done
[ -f "$1" ] || exit 1
case "$fmt" in
  pptx) cp ")" + slides + R"(" "$out/converted.pptx" ;;
  csv) printf 'a,b\n1,2\n' >"$out/converted.csv" ;;
  *) printf 'Converted \303\274ber text\n' >"$out/converted.txt" ;;
esac
)");
  SetOfficeConverterForTesting(scratch / "convert");
  const std::vector<std::pair<const char*, QString>> cases = {
      {"old.doc", QString::fromUtf8("Converted \xC3\xBC"
                                    "ber text\n")},
      {"old.xls", "a,b\n1,2\n"},
      {"old.ppt", "Second slide\n\nTenth slide\n"},
  };
  for (const auto& [name, text] : cases) {
    // Each input holds just three bytes; the script only checks that the file exists.
    test::WriteWholeFile(scratch / name, {'d', 'o', 'c'});
    const PreviewState state = PrepareFromFile(scratch / name, name);
    EXPECT_EQ(ShowPreparedPreview(nullptr, &pane_, state, "cannot"), PreviewShown::kText) << name;
    EXPECT_EQ(pane_.toPlainText(), text);
  }

  // Without a converter the first bytes are shown.
  SetOfficeConverterForTesting(scratch / "missing-converter");
  const PreviewState state = PrepareFromFile(scratch / "old.doc", "old.doc");
  EXPECT_EQ(ShowPreparedPreview(nullptr, &pane_, state, "cannot"), PreviewShown::kFallbackText);
  EXPECT_EQ(pane_.toPlainText(), "doc");
}

TEST_F(PreviewTest, HangingConverterIsEndedByTheWatchdog) {
  TempDir scratch;
  // The converter's own child holds the output pipe open as well.
  WriteScript(scratch / "hang", "sleep 60 &\nsleep 60\n");
  SetOfficeConverterForTesting(scratch / "hang");
  test::WriteWholeFile(scratch / "stuck.doc", {'s', 't', 'u', 'c', 'k'});
  const PreviewState state = PrepareFromFile(scratch / "stuck.doc", "stuck.doc");
  QElapsedTimer timer;
  timer.start();
  // The watchdog is expected to end the converter after about 6 s: no sooner than 5.9 s, and well
  // before the 60 s sleeps end.
  EXPECT_EQ(ShowPreparedPreview(nullptr, &pane_, state, "cannot"), PreviewShown::kFallbackText);
  EXPECT_GE(timer.elapsed(), 5900);
  EXPECT_LT(timer.elapsed(), 9000);
  // After the watchdog, the first bytes of the input are shown as fallback text.
  EXPECT_EQ(pane_.toPlainText(), "stuck");
}

TEST_F(PreviewTest, AtMostOnePreviewFileAfterAnySequence) {
  const std::string photo = PreviewFixture("photo.jpg");
  if (photo.empty()) GTEST_SKIP() << "tests/fixtures/make_preview.sh makes the preview fixtures";
  // The sequence mixes kinds and repeats some, including two PDFs in a row whose page pictures
  // replace each other.
  const std::vector<std::pair<std::string, std::string>> sequence = {
      {"page.pdf", "a.pdf"}, {"photo.jpg", "b.jpg"},   {"text.docx", "c.docx"}, {"page.pdf", "d.pdf"},
      {"page.pdf", "e.pdf"}, {"listing.zip", "f.zip"}, {"photo.jpg", "g.jpg"},  {"cells.xlsx", "h.xlsx"},
  };
  for (const auto& [fixture, name] : sequence) {
    const PreviewState state = PrepareFromFile(PreviewFixture(fixture), name);
    ShowPreparedPreview(nullptr, &pane_, state, "cannot");
    EXPECT_EQ(PreviewFiles().size(), 1u) << name;
  }
  // Deleting the last remembered file leaves the working folder without preview files.
  DeleteLastPreviewFile();
  EXPECT_TRUE(PreviewFiles().empty());
}

TEST_F(PreviewTest, MediaGoesToAPlayerThatMustReportProgress) {
  TempDir scratch;
  // The playing script prints one progress line and then execs sleep, so it keeps running under
  // the same process; silent writes an error and exits.
  WriteScript(scratch / "playing", "echo 'AV: 00:00:01 / 00:00:04 (25%)'\nexec sleep 60\n");
  WriteScript(scratch / "silent", "echo 'cannot open the file' >&2\n");
  std::string player;
  // The hook builds the command line from whichever script `player` names at the moment; the bool
  // is ignored.
  SetPlayerForTesting([&](const std::string& path, bool) { return std::vector<std::string>{player, path}; });
  PreviewState state;
  // The temporary path need not exist, since neither script reads it.
  state.tempPath = scratch / "tmp.avi";
  state.media = true;

  player = scratch / "playing";
  EXPECT_EQ(ShowPreparedPreview(nullptr, &pane_, state, "cannot"), PreviewShown::kMedia);
  // No box within 800 ms means the progress line was taken as playing.
  EXPECT_FALSE(WaitForBox(800));
  EXPECT_EQ(RunningPlayerCount(), 1u);

  // Ending the players ends ours and nothing else that runs.
  QProcess other;
  other.start("sleep", {"60"});
  ASSERT_TRUE(other.waitForStarted());
  StopStartedPlayers();
  EXPECT_EQ(RunningPlayerCount(), 0u);
  EXPECT_EQ(other.state(), QProcess::Running);
  // Signal 0 only checks that the unrelated sleep process still exists after the players were
  // stopped.
  EXPECT_EQ(::kill(static_cast<pid_t>(other.processId()), 0), 0);
  other.kill();
  other.waitForFinished();
  EXPECT_FALSE(WaitForBox(300)) << "a player we ended is no failure to play";

  for (const std::string& which : {scratch / "silent", scratch / "no-such-player"}) {
    SCOPED_TRACE(which);
    boxes_.clear();
    player = which;
    ShowPreparedPreview(nullptr, &pane_, state, "cannot");
    // A player that exits without reporting progress, or one that cannot start, is expected to
    // raise an information box within 5 s.
    ASSERT_TRUE(WaitForBox(5000));
    EXPECT_EQ(boxes_[0].first, CMessageBox::kInformation);
    EXPECT_EQ(boxes_[0].second, language_.Text("Messages", "MSG1207"));
  }
}

FoundItemRecord Named(const char* name, int index, bool folder = false) {
  // A blank record carrying only a name, an index and the folder flag, which is what stepping
  // looks at here.
  FoundItemRecord record = EmptyRecord();
  CopyToField(record.name, sizeof(record.name), name);
  record.recordIndex = index;
  record.isFolder = folder ? 1 : 0;
  return record;
}

TEST_F(PreviewTest, SteppingFindsPicturesAndStopsAtTheEnds) {
  const std::vector<FoundItemRecord> list = {Named("a.JPG", 0), Named("b.txt", 1), Named("c.png", 2),
                                             Named("pics.jpg", 3, true), Named("d.doc", 4)};
  struct Case {
    int from;
    int direction;
    int expected;
  };
  // In the list, 0 and 2 are pictures and 3 is a folder, so it is skipped despite its name. From 0
  // forward gives 2; from 2 forward finds none (-1); from 4 back skips 3 and gives 2; from 1 back
  // gives 0.
  for (const Case& c :
       std::vector<Case>{{0, +1, 2}, {2, +1, -1}, {4, +1, -1}, {0, -1, -1}, {1, -1, 0}, {4, -1, 2}}) {
    EXPECT_EQ(NextPictureIndex(list, list[c.from], c.direction), c.expected) << c.from << " " << c.direction;
  }
  // With one picture there is nothing to step to from it in either direction, but from the text
  // before it, forward finds index 1.
  const std::vector<FoundItemRecord> onePicture = {Named("x.txt", 0), Named("only.gif", 1)};
  EXPECT_EQ(NextPictureIndex(onePicture, onePicture[1], +1), -1);
  EXPECT_EQ(NextPictureIndex(onePicture, onePicture[0], -1), -1);
  EXPECT_EQ(NextPictureIndex(onePicture, onePicture[0], +1), 1);

  // Through the window's buttons; a list without pictures leaves them without effect.
  const std::string photo = PreviewFixture("photo.jpg");
  if (photo.empty()) GTEST_SKIP() << "tests/fixtures/make_preview.sh makes the preview fixtures";
  std::vector<std::string> previewed;
  SetPreviewPreparerForTesting(
      [&](QWidget*, const FoundItemRecord& record, IFileRecoveryParse*, PreviewState& state) {
        previewed.emplace_back(record.Name());
        // Names whose lowercased extension is a photo extension get the photo's file; every other
        // record gets four bytes of text.
        if (IsPhotoExtension(ToLowerAscii(ExtensionOf(record.Name())))) {
          state = PrepareFromFile(photo, std::string(record.Name()));
        } else {
          state.data = {'t', 'e', 'x', 't'};
        }
        return CPopUpWnd::kResultOk;
      });
  CPreviewWnd window(nullptr, session_, list, list[0]);
  EXPECT_TRUE(window.Problems().isEmpty()) << window.Problems().join(", ").toStdString();
  window.show();
  // The first preview runs after show, so the count is retried until it reaches one.
  QTRY_COMPARE(previewed.size(), size_t{1});
  auto* edit = window.findChild<QTextEdit*>("PreviewEdit");
  EXPECT_FALSE(PictureIn(edit).isNull());
  auto* prev = window.findChild<QPushButton*>("PrevBtn");
  auto* next = window.findChild<QPushButton*>("NextBtn");
  EXPECT_FALSE(prev->isEnabled()) << "the first picture";
  EXPECT_TRUE(next->isEnabled());
  // The title names the file, its size and the picture's dimensions.
  const QString title = window.findChild<QLabel*>("title")->text();
  const QSize size = QImageReader(QString::fromStdString(photo)).size();
  // The title is expected as the file name, an en dash, and at the end the picture's width and
  // height joined by a multiplication sign.
  EXPECT_TRUE(title.startsWith(QStringLiteral("a.JPG \u2013 "))) << title.toStdString();
  EXPECT_TRUE(title.endsWith(QStringLiteral("%1 \u00d7 %2").arg(size.width()).arg(size.height())))
      << title.toStdString();
  // Next moves to c.png, the last picture, and disables itself. The second click is ignored, and
  // Prev returns to a.JPG, giving three previews in all.
  QTest::mouseClick(next, Qt::LeftButton);
  EXPECT_FALSE(next->isEnabled()) << "the last picture";
  QTest::mouseClick(next, Qt::LeftButton);  // no effect
  QTest::mouseClick(prev, Qt::LeftButton);
  EXPECT_EQ(previewed, (std::vector<std::string>{"a.JPG", "c.png", "a.JPG"}));
  EXPECT_EQ(std::string(window.Current().Name()), "a.JPG");

  previewed.clear();
  // Without pictures neither button prepares anything: the count stays at the first preview and
  // the current record stays x.txt.
  CPreviewWnd plain(nullptr, session_, {Named("x.txt", 0), Named("y.doc", 1)}, Named("x.txt", 0));
  plain.show();
  QTRY_COMPARE(previewed.size(), size_t{1});
  QTest::mouseClick(plain.findChild<QPushButton*>("NextBtn"), Qt::LeftButton);
  QTest::mouseClick(plain.findChild<QPushButton*>("PrevBtn"), Qt::LeftButton);
  EXPECT_EQ(previewed.size(), 1u);
  EXPECT_EQ(std::string(plain.Current().Name()), "x.txt");
}

}  // namespace
}  // namespace kestrova::ui
