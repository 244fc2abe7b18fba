// The progress windows with their workers: what they show while an engine
// reports, how a cancel is asked and honoured, what they leave behind.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "FakeEngine.h"
#include "TestLanguage.h"
#include "app/ScanResumeIndex.h"
#include "core/Format.h"
#include "core/RecoverDestination.h"
#include "engines/deep/CProfessionalRecovery.h"
#include "platform/BlockDevices.h"
#include "ui/preview/PreviewState.h"
#include "ui/windows/CCreateImageProcessWnd.h"
#include "ui/windows/CMessageBox.h"
#include "ui/windows/CPreviewProcessWnd.h"
#include "ui/windows/CRecoverProcessWnd.h"
#include "ui/windows/CScanProcessWnd.h"
#include "ui/windows/CSearchProcessWnd.h"
#include "ui/windows/WorkflowEvents.h"
#include "ui/workflow/SearchPattern.h"
#include "unit/FatEngineSupport.h"

namespace kestrova::ui {
namespace {

namespace fs = std::filesystem;
using test::FakeEngine;
using test::ScanStep;

// Scan folders, the resume index and preview files of these tests go to a
// private working folder, never the user's.
struct PrivateHome {
  // The folder lives as long as the test program, because the one PrivateHome object below is
  // never destroyed before exit, so every window built by any test writes below it.
  test::TempDir dir;
  // The third argument 0 to setenv leaves a KESTROVA_HOME already present in the environment in
  // place; only an unset variable is pointed at the temporary folder.
  PrivateHome() { ::setenv("KESTROVA_HOME", dir.path().c_str(), 0); }
};
// A namespace-scope constant is built during static initialisation, before main and so before any
// test creates a window that reads the variable.
const PrivateHome kPrivateHome;

// Counts the events the windows post to the main window.
class Owner : public QWidget {
 public:
  // Raised by event() once for each scan-finished event the owner receives; tests compare it with
  // 0 or 1 after RunToEnd has processed pending events.
  int scanFinished = 0;
  int searchFinished = 0;

 protected:
  // Counts by event type and then hands every event, counted or not, on to QWidget::event, so the
  // widget's normal handling and return value are kept.
  bool event(QEvent* e) override {
    if (e->type() == kScanFinishedEvent) ++scanFinished;
    if (e->type() == kSearchFinishedEvent) ++searchFinished;
    return QWidget::event(e);
  }
};

// Answers every question box with `answer` while it lives.
class Answers {
 public:
  // The hook stays installed until the destructor runs, so every question box opened while this
  // object is in scope goes to the hook instead of a real dialog.
  explicit Answers(CMessageBox::AnswerHook hook) { CMessageBox::SetAnswerHookForTesting(std::move(hook)); }
  // The lambda captures this and appends each question's text to asked at call time, so a test can
  // check afterwards which questions were put and in what order; the same answer is given to all
  // of them.
  explicit Answers(int answer)
      : Answers([this, answer](CMessageBox::Kind, const QString& text) {
          asked << text;
          return answer;
        }) {}
  // Clearing the hook lets the next test, or the next Answers object, start without a leftover
  // answer.
  ~Answers() { CMessageBox::SetAnswerHookForTesting(nullptr); }
  QStringList asked;
};

// Hands fake engines to CScanProcessWnd in the order given: the first medium scanned gets the
// first engine, the second the next, and any call after the queue is empty gets a null engine.
class EngineMaker {
 public:
  // Wrapping the raw pointers in unique_ptr makes the queue their owner; an engine never handed
  // out is deleted with the maker, and one handed out belongs to whoever received it, which the
  // tests check through entry->engine.
  explicit EngineMaker(std::vector<FakeEngine*> engines) {
    for (FakeEngine* e : engines) queue_.emplace_back(e);
    // The lambda ignores both the source entry and the flag, so the order of media in the window's
    // list alone decides which fake engine each one gets.
    CScanProcessWnd::SetEngineMakerForTesting([this](const SourceEntry&, bool) {
      std::unique_ptr<IFileRecoveryParse> next;
      if (!queue_.empty()) {
        // Taking the front and erasing it keeps first-in, first-out order; with the list {first,
        // second} the partition gets first and the image second.
        next = std::move(queue_.front());
        queue_.erase(queue_.begin());
      }
      return next;
    });
  }
  // Removing the maker makes later windows use their normal engine selection again.
  ~EngineMaker() { CScanProcessWnd::SetEngineMakerForTesting(nullptr); }

 private:
  std::vector<std::unique_ptr<IFileRecoveryParse>> queue_;
};

// A missing label yields the text "<no name>" rather than a null dereference, so a comparison
// against it fails with a readable value.
QString Text(QWidget& window, const char* name) {
  auto* label = window.findChild<QLabel*>(QString::fromLatin1(name));
  return label != nullptr ? label->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

// The named child has to exist; callers only pass names the window under test creates.
bool Hidden(QWidget& window, const char* name) {
  return window.findChild<QWidget*>(QString::fromLatin1(name))->isHidden();
}

// ASSERT_NE inside a void helper returns from the helper only, so a missing button fails the test
// without clicking anything.
void Click(QWidget& window, const char* name) {
  auto* button = window.findChild<QPushButton*>(QString::fromLatin1(name));
  ASSERT_NE(button, nullptr) << name;
  button->click();
}

// Shows the window (which starts its worker) and waits for its end code.
int RunToEnd(QDialog& window, int timeoutMs = 30000) {
  // Showing only a window that is hidden and has no result yet keeps a second call, or a call on a
  // window a test already showed, from starting its worker again.
  if (!window.isVisible() && window.result() == 0) window.show();
  (void)QTest::qWaitFor([&] { return window.result() != 0; }, timeoutMs);
  // Processing events here lets Owner count the finish event before the test reads its counters.
  QCoreApplication::processEvents();  // delivers what the window posted to its owner
  return window.result();
}

// Takes the last space-separated word of the totalfile label; a label ending in "42" gives 42, and
// the "<no totalfile>" placeholder gives 0 because toULongLong fails on it.
uint64_t FoundCount(QWidget& window) { return Text(window, "totalfile").section(u' ', -1).toULongLong(); }

// The number is both the volume letter and the source id; PartitionEntry(3) is what the first scan
// test expects to see shown as "Scanning partition 3".
std::unique_ptr<SourceEntry> PartitionEntry(uint16_t number) {
  auto entry = std::make_unique<SourceEntry>();
  entry->volume.letter = number;
  entry->sourceId = number;
  return entry;
}

std::unique_ptr<SourceEntry> ImageEntry(const std::string& path) {
  auto entry = std::make_unique<SourceEntry>();
  entry->kind = SourceEntry::Kind::kImage;
  entry->imagePath = path;
  entry->sourceId = SourceEntry::kFirstImageId;
  return entry;
}

// Two media are scanned in turn by two fake engines; the first is held mid-scan so the window's
// progress labels can be read while the worker waits.
TEST(CScanProcessWnd, ShowsProgressAndTheGrowingFoundCountThenPostsTheScanEvent) {
  test::TestLanguage language;
  auto* first = new FakeEngine;
  // Of the three steps, the second is the one held: the checks below read it back as 50%, 125
  // seconds left, 500 of 1000 sectors and 42 found.
  first->scanSteps = {{10, -1, 100, 1000, 3}, {50, 125, 500, 1000, 42}, {100, -1, 0, 0, 0}};
  // Holding after step index 1 stops the first engine at its gate right after the 50% report,
  // which WaitArrived below waits for.
  first->holdAfterStep = 1;
  auto* second = new FakeEngine;
  second->scanSteps = {{100, -1, 0, 0, 0}};
  EngineMaker maker({first, second});
  Owner owner;
  auto partition = PartitionEntry(3);
  auto image = ImageEntry("/media/card.img");
  // The flag true gives a scan that is not quick, as the saved-scan test checks through
  // lastScanQuick; EngineMaker ignores it, so both fakes are used either way.
  CScanProcessWnd window(&owner, {partition.get(), image.get()}, true);
  EXPECT_TRUE(window.Problems().isEmpty()) << window.Problems().join(u',').toStdString();
  window.show();
  ASSERT_TRUE(first->gate.WaitArrived());
  // The labels update through the event loop, so the test waits for the count to show at least the
  // 42 of the held step before reading any label.
  ASSERT_TRUE(QTest::qWaitFor([&] { return FoundCount(window) >= 42; }));
  EXPECT_EQ(Text(window, "stage"), QStringLiteral("Scanning partition 3"));
  EXPECT_EQ(Text(window, "percent"), QStringLiteral("Scanned: 50%"));
  EXPECT_EQ(window.findChild<QProgressBar*>(QStringLiteral("progress"))->value(), 50);
  // The time left, then the time spent (the medium's size is unknown here: no speed).
  EXPECT_TRUE(Text(window, "time")
                  .startsWith(QStringLiteral("Time remaining: ") +
                              QString::fromStdString(FormatDuration(125)) + QStringLiteral("   Elapsed: ")))
      << Text(window, "time").toStdString();
  EXPECT_EQ(Text(window, "sectors"), QStringLiteral("Sectors: 500 / 1000"));
  EXPECT_FALSE(Hidden(window, "totalfile"));
  const uint64_t seen = FoundCount(window);
  // The count has to rise past the held step's value while the gate is still closed, so the
  // displayed number keeps changing between step reports.
  EXPECT_TRUE(QTest::qWaitFor([&] { return FoundCount(window) > seen; })) << "the found count does not grow";
  EXPECT_EQ(owner.scanFinished, 0);

  // Opening the gate lets the first engine send its last step and return, after which the window
  // moves on to the image with the second engine.
  first->gate.Open();
  EXPECT_EQ(RunToEnd(window), CPopUpWnd::kResultOk);
  EXPECT_EQ(owner.scanFinished, 1);
  // After the run the stage names the last medium scanned, the image, not the held partition.
  EXPECT_EQ(Text(window, "stage"), QStringLiteral("Scanning image file /media/card.img"));
  EXPECT_EQ(Text(window, "percent"), QStringLiteral("Scanned: 100%"));
  EXPECT_TRUE(Text(window, "time").startsWith(language.Text("Messages", "MSG0705")));
  // A total of 0 sectors hides the counts.
  EXPECT_TRUE(Hidden(window, "sectors"));
  EXPECT_TRUE(Hidden(window, "totalfile"));
  // Each entry keeps the engine that scanned it, in list order: first for the partition, second
  // for the image.
  EXPECT_EQ(partition->engine.get(), first);
  EXPECT_EQ(image->engine.get(), second);
}

// No EngineMaker is installed, so the window's own engine selection runs and finds no file at this
// path.
TEST(CScanProcessWnd, NoEngineForTheMediumEndsWithFailureAndPostsNothing) {
  test::TestLanguage language;
  Owner owner;
  auto image = ImageEntry("/nonexistent/kestrova-missing.img");
  CScanProcessWnd window(&owner, {image.get()}, true);
  EXPECT_EQ(RunToEnd(window), CPopUpWnd::kResultFailed);
  EXPECT_EQ(owner.scanFinished, 0);
  // Failing to make an engine leaves the entry's engine empty rather than holding a partial one.
  EXPECT_EQ(image->engine, nullptr);
}

// The scan is cancelled while the first of two media is held at its gate; the run still ends OK
// and posts the finish event, but the second engine is never asked to scan.
TEST(CScanProcessWnd, ConfirmedCancelStopsTheScanKeepsItsEngineAndStillPostsTheEvent) {
  test::TestLanguage language;
  auto* first = new FakeEngine;
  first->scanSteps = {{20, -1, 10, 100, 5}};
  // Index 0 holds the engine right after its only step, so the cancel arrives while it waits.
  first->holdAfterStep = 0;
  auto* second = new FakeEngine;
  EngineMaker maker({first, second});
  Owner owner;
  auto a = PartitionEntry(1);
  auto b = PartitionEntry(2);
  CScanProcessWnd window(&owner, {a.get(), b.get()}, true);
  // OK confirms the cancel question that the click opens.
  Answers answers(CPopUpWnd::kResultOk);
  window.show();
  ASSERT_TRUE(first->gate.WaitArrived());
  Click(window, "cancelbtn");
  // Exactly one question is put, and its text is the one looked up in the test language.
  EXPECT_EQ(answers.asked, QStringList{language.Text("Messages", "MSG0709")});
  EXPECT_EQ(RunToEnd(window), CPopUpWnd::kResultOk);
  EXPECT_EQ(owner.scanFinished, 1);
  EXPECT_EQ(a->engine.get(), first);
  EXPECT_EQ(second->scans, 0) << "the scan went on to the next medium";
  // Opening the gate after the checks releases the fake engine, which stayed held while the window
  // ended its run.
  first->gate.Open();
}

// While the question is open the worker waits at its next report; after
// "No" it goes on.
TEST(CScanProcessWnd, OpenCancelQuestionHoldsTheWorkerAndDecliningLetsItGoOn) {
  // The hook runs inside Click, on the main thread, so the whole question, including the 300 ms
  // pause, happens before Click returns.
  test::TestLanguage language;
  auto* engine = new FakeEngine;
  engine->scanSteps = {{20, -1, 10, 100, 5}};
  engine->holdAfterStep = 0;
  EngineMaker maker({engine});
  Owner owner;
  auto entry = PartitionEntry(1);
  CScanProcessWnd window(&owner, {entry.get()}, true);
  QString before;
  QString during;
  // Both readings are taken inside the hook: the first after delivering reports made before the
  // question, the second after a 300 ms sleep and another event round, so a worker still reporting
  // would change the second.
  Answers answers([&](CMessageBox::Kind, const QString&) {
    QCoreApplication::processEvents();  // what was reported before the question
    before = Text(window, "totalfile");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QCoreApplication::processEvents();
    during = Text(window, "totalfile");
    // Cancel is the declining answer; the window must then let the worker go on rather than stop
    // it.
    return CPopUpWnd::kResultCancel;
  });
  window.show();
  ASSERT_TRUE(engine->gate.WaitArrived());
  // Waiting for a count above the step's 5 makes sure reports are arriving before the question is
  // opened.
  ASSERT_TRUE(QTest::qWaitFor([&] { return FoundCount(window) > 5; }));
  Click(window, "cancelbtn");
  EXPECT_FALSE(before.isEmpty());
  EXPECT_EQ(during, before) << "progress went on while the question was open";
  const uint64_t after = FoundCount(window);
  EXPECT_TRUE(QTest::qWaitFor([&] { return FoundCount(window) > after; })) << "the scan did not go on";
  // A result of 0 means the window has not ended after the declined cancel.
  EXPECT_EQ(window.result(), 0);
  engine->gate.Open();
  EXPECT_EQ(RunToEnd(window), CPopUpWnd::kResultOk);
  EXPECT_EQ(owner.scanFinished, 1);
}

// A deep scan of a medium with a saved scan asks whether to continue it: OK
// continues in the saved folder, any other answer deletes it and starts over.
TEST(CScanProcessWnd, SavedDeepScanIsContinuedOnOkAndDeletedOtherwise) {
  // The fixture is copied to a fresh path so the first run finds no saved scan, which the empty
  // question list after it checks.
  KESTROVA_REQUIRE_FIXTURE(fixture, "fat12-deleted.img");
  test::TestLanguage language;
  test::TempDir copy;
  const std::string image = copy / "medium.img";
  fs::copy_file(fixture, image);
  auto entry = ImageEntry(image);
  // Each call builds its own Answers, Owner and window, so questions from one run never count in
  // another; it returns the deep engine's scan folder, or an empty string when the entry's engine
  // is of another type.
  auto scan = [&](int answer, QStringList& asked) {
    Answers answers(answer);
    Owner owner;
    CScanProcessWnd window(&owner, {entry.get()}, true);
    // The real engine scans the image here, so the wait is longer than RunToEnd's default.
    EXPECT_EQ(RunToEnd(window, 120000), CPopUpWnd::kResultOk);
    asked = answers.asked;
    auto* deep = dynamic_cast<CProfessionalRecovery*>(entry->engine.get());
    EXPECT_NE(deep, nullptr);
    EXPECT_FALSE(entry->lastScanQuick);
    return deep != nullptr ? deep->ScanFolder() : std::string();
  };
  QStringList asked;
  // First run: nothing is saved yet, so no question and a new folder.
  const std::string first = scan(CPopUpWnd::kResultOk, asked);
  EXPECT_TRUE(asked.isEmpty());
  ASSERT_FALSE(first.empty());
  // Second run with OK: the one question is asked and the saved folder is reused unchanged.
  EXPECT_EQ(scan(CPopUpWnd::kResultOk, asked), first);
  EXPECT_EQ(asked, QStringList{language.Text("Messages", "MSG1206")});
  entry->engine.reset();  // the scan logs are closed before their folder goes

  // Third run with Cancel: one question, a different folder, and the earlier folder is gone from
  // disk.
  const std::string second = scan(CPopUpWnd::kResultCancel, asked);
  EXPECT_EQ(asked.size(), 1);
  EXPECT_NE(second, first);
  EXPECT_FALSE(fs::exists(first)) << "the saved scan was not deleted";
  EXPECT_TRUE(fs::exists(second));
  EXPECT_GT(entry->engine->GetFoundCount(), 0u);
}

// A quick scan writes into a new scan folder of its own, which the entry
// remembers so that the next scan of it can drop the folder.
TEST(CScanProcessWnd, QuickScanGetsANewScanFolderThatTheEntryRemembers) {
  // Two quick scans of one entry must land in two different folders, each holding a log whose name
  // starts with "Fast_".
  KESTROVA_REQUIRE_FIXTURE(image, "fat12-deleted.img");
  test::TestLanguage language;
  auto entry = ImageEntry(image);
  std::string folders[2];
  for (std::string& folder : folders) {
    Owner owner;
    CScanProcessWnd window(&owner, {entry.get()}, false);
    EXPECT_EQ(RunToEnd(window), CPopUpWnd::kResultOk);
    EXPECT_EQ(owner.scanFinished, 1);
    EXPECT_TRUE(entry->lastScanQuick);
    folder = entry->quickScanFolder;
    ASSERT_FALSE(folder.empty());
    std::string log;
    // FindFileWithPrefix searches the folder and writes the name it finds into log; kSuccess means
    // such a file exists.
    EXPECT_EQ(ScanResumeIndex::FindFileWithPrefix("Fast_", log, folder), kSuccess) << folder;
    EXPECT_GT(entry->engine->GetFoundCount(), 0u);
  }
  EXPECT_NE(folders[0], folders[1]);
}

// Each chosen extension becomes ".\.ext", joined by "|"; in the third case + and brackets gain a
// backslash and x\*y comes out as x\y.
TEST(SearchPattern, ChosenTypesOrAllCategoriesBecomeTheEnginesPattern) {
  struct Case {
    std::vector<std::string> chosen;
    std::string pattern;
  };
  const Case cases[] = {
      {{"jpg", "jpeg"}, R"(.\.jpg|.\.jpeg)"},
      {{"other"}, R"(.\.other)"},
      {{"a+b", "x\\*y", "[z]"}, R"(.\.a\+b|.\.x\y|.\.\[z\])"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildSearchPattern(c.chosen), c.pattern);
  // An empty choice stands for every category; instead of listing all extensions, the checks test
  // the start, each seam between two categories and the end.
  const std::string all = BuildSearchPattern({});
  EXPECT_EQ(all.rfind(R"(.\.bmp|.\.gif|)", 0), 0u);
  EXPECT_NE(all.find(R"(|.\.thm|.\.mp3|)"), std::string::npos);    // photo, then audio
  EXPECT_NE(all.find(R"(|.\.snd|.\.rmvb|)"), std::string::npos);   // then video
  EXPECT_NE(all.find(R"(|.\.lrv|.\.doc|)"), std::string::npos);    // then document
  EXPECT_NE(all.find(R"(|.\.accdb|.\.zip|)"), std::string::npos);  // then archive
  // The last 6 characters are exactly ".\.iso": dot, backslash, dot and the three letters.
  EXPECT_EQ(all.substr(all.size() - 6), R"(.\.iso)");
}

// With no engines there is nothing to collect: the run ends OK but the owner is not sent the
// search event.
TEST(CSearchProcessWnd, WithoutScannedEnginesEndsAtOnceAndPostsNothing) {
  test::TestLanguage language;
  Owner owner;
  std::vector<FoundItemRecord> results;
  CSearchProcessWnd window(&owner, {}, BuildSearchPattern({}), &results);
  EXPECT_EQ(RunToEnd(window), CPopUpWnd::kResultOk);
  EXPECT_EQ(owner.searchFinished, 0);
}

// Records of both engines are gathered in engine order, a's two then b's one, which puts c.jpg at
// index 2.
TEST(CSearchProcessWnd, CollectsEveryEnginesRecordsThenPostsTheSearchEvent) {
  test::TestLanguage language;
  FakeEngine a;
  a.records = {test::NamedRecord("a.jpg", 1, 1), test::NamedRecord("b.jpg", 1, 2)};
  FakeEngine b;
  b.records = {test::NamedRecord("c.jpg", 2, 1)};
  auto image = ImageEntry("/media/card.img");
  Owner owner;
  std::vector<FoundItemRecord> results;
  const std::string pattern = BuildSearchPattern({"jpg"});
  CSearchProcessWnd window(&owner, {&a, &b}, pattern, &results);
  // Sources pair with engines by position: a gets none and b the image, whose path the final stage
  // text names.
  window.SetSources({nullptr, image.get()});
  EXPECT_TRUE(window.Problems().isEmpty());
  EXPECT_EQ(RunToEnd(window), CPopUpWnd::kResultOk);
  EXPECT_EQ(owner.searchFinished, 1);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[2].Name(), "c.jpg");
  // The engine receives the pattern exactly as BuildSearchPattern produced it.
  EXPECT_EQ(a.lastPattern, pattern);
  EXPECT_EQ(Text(window, "percent"), QStringLiteral("Collected: 100%"));
  EXPECT_EQ(Text(window, "stage"),
            QStringLiteral("Collecting the files found in image file /media/card.img"));
}

// Each row joins the item's first two columns with "|"; the recovery tests read them as
// destination path and status.
QStringList Rows(QWidget& window) {
  QStringList rows;
  auto* list = window.findChild<QTreeWidget*>(QStringLiteral("DetailList"));
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    rows << list->topLevelItem(i)->text(0) + u'|' + list->topLevelItem(i)->text(1);
  return rows;
}

// Waits for the batch to finish (the finish button shows) and closes the window with it.
int FinishBatch(CRecoverProcessWnd& window) {
  window.show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Hidden(window, "FinishBtn"); }, 60000));
  EXPECT_TRUE(Hidden(window, "CancelBtn"));
  Click(window, "FinishBtn");
  return window.result();
}

// A real scan of a FAT16 fixture feeds the recovery; every checked file must come out with the
// manifest's SHA-256 in its category folder, and a name already used must move to a free numbered
// one.
TEST(CRecoverProcessWnd, RecoversCheckedFilesByteIdenticalIntoCategoryFoldersWithFreeNames) {
  KESTROVA_REQUIRE_FIXTURE(image, "fat16-deleted.img");
  test::TestLanguage language;
  auto volume = test::ScanImage(image);
  ASSERT_EQ(volume->scanResult, kSuccess);
  RecoverySession session;
  auto entry = ImageEntry(image);
  entry->sourceId = 7;  // what ScanImage opened the engine with
  entry->engine = std::move(volume->engine);
  session.entries.push_back(std::move(entry));
  test::TempDir out;
  session.outputFolder = out.path();
  std::map<std::string, std::string> expected;  // file name -> sha256
  for (const test::ManifestLine& m : test::ReadManifest(image + ".manifest")) {
    // Only manifest lines of kind contiguous whose path the scan found are checked, and their
    // sha256 becomes the expected content.
    if (m.kind != "contiguous" || !volume->Has(m.path)) continue;
    session.Check(volume->At(m.path));
    // The key is the base name after the last '/'; "/live/!one.txt" becomes "!one.txt".
    expected[m.path.substr(m.path.rfind('/') + 1)] = m.sha256;
  }
  ASSERT_GE(expected.size(), 5u);
  // Two names are taken already: the copy moves on to "(2)".
  const std::string taken = BuildRecoverDestination(out.path(), "!one.txt");
  ASSERT_TRUE(expected.count("!one.txt"));
  fs::create_directories(fs::path(taken).parent_path());
  // 'x' and 'y' take the plain name and its number 1, leaving number 2 as the first free one.
  test::WriteWholeFile(taken, {'x'});
  test::WriteWholeFile(NumberedPath(taken, 1), {'y'});

  CRecoverProcessWnd window(nullptr, session);
  EXPECT_TRUE(window.Problems().isEmpty());
  EXPECT_EQ(FinishBatch(window), CPopUpWnd::kResultOk);
  const QStringList rows = Rows(window);
  // One row per checked file, each with status Success.
  ASSERT_EQ(rows.size(), static_cast<int>(expected.size()));
  for (const QString& row : rows) EXPECT_TRUE(row.endsWith(QStringLiteral("|Success"))) << row.toStdString();
  const int n = static_cast<int>(expected.size());
  EXPECT_EQ(Text(window, "recovered"),
            QStringLiteral("Processed %1 of %1 files: %1 recovered, 0 failed").arg(n));
  for (const auto& [name, sha] : expected) {
    // Only !one.txt is looked for under the numbered name; all other files keep their plain
    // destination.
    const std::string path =
        name == "!one.txt" ? NumberedPath(taken, 2) : BuildRecoverDestination(out.path(), name);
    EXPECT_EQ(test::Sha256OfFile(path), sha) << path;
  }
  // A name with non-ASCII letters is written unchanged into the document folder.
  EXPECT_TRUE(fs::exists(out / "document/Långt namn på fil.txt"));
  // The file that held the name already keeps its single 'x'; recovery did not overwrite it.
  EXPECT_EQ(test::ReadWholeFile(taken), std::vector<uint8_t>{'x'});
}

// One fake engine gives three successes, one reported error and one thrown exception; every row
// must show its category path and status, and the totals must count 2 failed.
TEST(CRecoverProcessWnd, EveryFileGetsItsCategoryAndStatusAndFailuresAreCounted) {
  test::TestLanguage language;
  RecoverySession session;
  auto entry = PartitionEntry(1);
  auto* engine = new FakeEngine;
  engine->failures["bad.jpg"] = kErrorReadFault;
  engine->throwing = {"throws.doc"};
  entry->engine.reset(engine);
  session.entries.push_back(std::move(entry));
  test::TempDir out;
  session.outputFolder = out.path();
  struct Case {
    const char* name;
    const char* path;  // under the output folder
    QString status;
  };
  const Case cases[] = {
      {"README", "others/README", QStringLiteral("Success")},
      {"song.rm", "audio/song.rm", QStringLiteral("Success")},
      {"clip.RMVB", "video/clip.RMVB", QStringLiteral("Success")},
      {"bad.jpg", "photo/bad.jpg", MessageText("MSG1114")},  // plain words, not the system's
      {"throws.doc", "document/throws.doc", QStringLiteral("fake engine failure")},
  };
  int index = 0;
  // All records carry 1, like the entry made by PartitionEntry(1), and a rising index from 1 to 5.
  for (const Case& c : cases) session.Check(test::NamedRecord(c.name, 1, ++index));
  CRecoverProcessWnd window(nullptr, session);
  EXPECT_EQ(FinishBatch(window), CPopUpWnd::kResultOk);
  const QStringList rows = Rows(window);
  ASSERT_EQ(rows.size(), 5);
  for (int i = 0; i < 5; ++i) {
    const Case& c = cases[i];
    // Rows appear in the order the files were checked, each with its full destination path.
    EXPECT_EQ(rows[i], QString::fromStdString(out / c.path) + u'|' + c.status);
    if (c.status == QStringLiteral("Success")) {
      // For a successful file the fake's output is as long as the file name, so "song.rm" yields 7
      // bytes.
      EXPECT_EQ(test::ReadWholeFile(out / c.path).size(), std::string(c.name).size()) << c.name;
    }
  }
  // The two failures are bad.jpg and throws.doc; the other three count as recovered.
  EXPECT_EQ(Text(window, "recovered"), QStringLiteral("Processed 5 of 5 files: 3 recovered, 2 failed"));
}

// The fake engine stops at its gate while writing two.txt; the cancel is confirmed there, so
// two.txt is finished and three.txt is never started.
TEST(CRecoverProcessWnd, ConfirmedCancelStopsAfterTheCurrentFile) {
  test::TestLanguage language;
  RecoverySession session;
  auto entry = PartitionEntry(1);
  auto* engine = new FakeEngine;
  engine->holdName = "two.txt";
  entry->engine.reset(engine);
  session.entries.push_back(std::move(entry));
  test::TempDir out;
  session.outputFolder = out.path();
  int index = 0;
  for (const char* name : {"one.txt", "two.txt", "three.txt"})
    session.Check(test::NamedRecord(name, 1, ++index));
  CRecoverProcessWnd window(nullptr, session);
  Answers answers(CPopUpWnd::kResultOk);
  window.show();
  ASSERT_TRUE(engine->gate.WaitArrived());
  Click(window, "CancelBtn");
  EXPECT_EQ(answers.asked, QStringList{language.Text("Messages", "MSG1103")});
  // The gate opens only after the question is answered, so the cancel is already recorded when the
  // current file completes.
  engine->gate.Open();
  EXPECT_EQ(RunToEnd(window), CPopUpWnd::kResultCancel);
  EXPECT_EQ(Rows(window).size(), 2);
  // 7 bytes is the length of "two.txt", the full output the fake writes for it.
  EXPECT_EQ(test::ReadWholeFile(out / "document/two.txt").size(), 7u) << "the current file was cut short";
  EXPECT_FALSE(fs::exists(out / "document/three.txt"));
}

// The preview window recovers the file it shows, whatever else is checked.
TEST(CRecoverProcessWnd, SingleModeRecoversOnlyTheGivenFile) {
  // The record given to the constructor is recovered alone; checked.txt, though checked in the
  // session, is not.
  test::TestLanguage language;
  RecoverySession session;
  auto entry = PartitionEntry(1);
  auto* engine = new FakeEngine;
  entry->engine.reset(engine);
  session.entries.push_back(std::move(entry));
  test::TempDir out;
  session.outputFolder = out.path();
  session.Check(test::NamedRecord("checked.txt", 1, 1));
  CRecoverProcessWnd window(nullptr, session, test::NamedRecord("shown.png", 1, 2));
  EXPECT_EQ(FinishBatch(window), CPopUpWnd::kResultOk);
  EXPECT_EQ(Rows(window),
            QStringList{QString::fromStdString(out / "photo/shown.png") + QStringLiteral("|Success")});
  // The engine's list of recovered names shows checked.txt was never asked for.
  EXPECT_EQ(engine->recovered, std::vector<std::string>{"shown.png"});
  EXPECT_EQ(Text(window, "recovered"), QStringLiteral("Processed 1 of 1 files: 1 recovered, 0 failed"));
}

TEST(CRecoverProcessWnd, DetailButtonGrowsAndRestoresTheWindow) {
  test::TestLanguage language;
  RecoverySession session;
  // An empty session is enough: the detail button works on a window that is never shown.
  CRecoverProcessWnd window(nullptr, session);
  auto* list = window.findChild<QTreeWidget*>(QStringLiteral("DetailList"));
  EXPECT_TRUE(list->isHidden());
  Click(window, "DetailBtn");
  EXPECT_FALSE(list->isHidden());
  // Showing the list grows the window to 650×550; hiding it again restores 500×250.
  EXPECT_EQ(window.size(), QSize(650, 550));
  Click(window, "DetailBtn");
  EXPECT_TRUE(list->isHidden());
  EXPECT_EQ(window.size(), QSize(500, 250));
}

TEST(CPreviewProcessWnd, FillsTheStateFromAFileOrMemoryAndKeepsOnePreviewFile) {
  KESTROVA_REQUIRE_FIXTURE(image, "fat16-deleted.img");
  test::TestLanguage language;
  auto volume = test::ScanImage(image);
  ASSERT_EQ(volume->scanResult, kSuccess);
  const FoundItemRecord& text = volume->At("/live/!one.txt");
  // Unary plus turns the field into a plain value, so EXPECT_EQ, which takes its arguments by
  // reference, does not bind to the field itself.
  ASSERT_EQ(+text.fileSize, 1606u);
  // The same data under a picture's name: pictures are previewed from a file.
  FoundItemRecord picture = text;
  // CopyToField writes the new name into the fixed-size name field, bounded by its size.
  CopyToField(picture.name, sizeof picture.name, "!one.jpg");

  // One state is shared by both preview windows, so the second run sees, and replaces, what the
  // first left in it.
  PreviewState state;
  CPreviewProcessWnd first(nullptr, picture, volume->engine.get(), state);
  EXPECT_TRUE(first.Problems().isEmpty());
  EXPECT_EQ(RunToEnd(first), CPopUpWnd::kResultOk);
  EXPECT_EQ(state.extension, "jpg");
  EXPECT_FALSE(state.media || state.audio || state.document || state.pdf);
  ASSERT_FALSE(state.tempPath.empty());
  // The temporary file holds the whole 1606 bytes, and nothing is kept in memory.
  EXPECT_EQ(fs::file_size(state.tempPath), 1606u);
  EXPECT_TRUE(state.data.empty());
  const std::string pictureFile = state.tempPath;
  EXPECT_EQ(Text(first, "FileName"), QStringLiteral("!one.jpg"));

  // The same record under its text name is previewed into memory: tempPath is cleared and data
  // holds all 1606 bytes.
  CPreviewProcessWnd second(nullptr, text, volume->engine.get(), state);
  EXPECT_EQ(RunToEnd(second), CPopUpWnd::kResultOk);
  EXPECT_TRUE(state.tempPath.empty());
  EXPECT_EQ(state.data.size(), 1606u);
  EXPECT_EQ(state.record.Name(), text.Name());
  EXPECT_FALSE(fs::exists(pictureFile)) << "the previous preview file was left behind";
}

// A disk image of a loop device over a fixture: the whole disk, or its
// partition, byte for byte; cancelling keeps what was copied.
class LoopDisk {
 public:
  // losetup attaches the image read-only (-r) to the first free device (-f) and prints that device
  // (--show); its first output line, trimmed, is the device path, and any failure leaves device_
  // empty.
  explicit LoopDisk(const std::string& image) {
    FILE* p = ::popen(("losetup -r -f --show '" + image + "' 2>/dev/null").c_str(), "r");
    if (p == nullptr) return;
    char line[128] = {};
    if (std::fgets(line, sizeof line, p) != nullptr)
      device_ = QString::fromLatin1(line).trimmed().toStdString();
    ::pclose(p);
  }
  // Only a device that was attached is detached.
  ~LoopDisk() {
    if (!device_.empty()) std::system(("losetup -d " + device_).c_str());
  }
  // -1 stands for no attached device; otherwise DiskNumberOf maps the device path.
  int disk() const { return device_.empty() ? -1 : platform::DiskNumberOf(device_); }

 private:
  std::string device_;
};

// Requires root and an attachable loop device, else the test is skipped; the whole disk is copied
// first, then one partition over a larger existing file.
TEST(CCreateImageProcessWnd, CopiesAWholeDiskOrOnePartitionByteForByte) {
  KESTROVA_REQUIRE_FIXTURE(diskImage, "disk-fat16-deleted.img");
  KESTROVA_REQUIRE_FIXTURE(partitionImage, "fat16-deleted.img");
  if (!test::IsRoot()) GTEST_SKIP() << "attaching a loop device needs root";
  test::TestLanguage language;
  LoopDisk loop(diskImage);
  if (loop.disk() < 0) GTEST_SKIP() << "no loop device could be attached";
  test::TempDir out;
  {
    // std::nullopt with a disk number copies the whole disk; the second window passes a partition
    // and -1 instead.
    CCreateImageProcessWnd window(nullptr, out / "whole.img", std::nullopt, loop.disk());
    EXPECT_TRUE(window.Problems().isEmpty());
    EXPECT_EQ(RunToEnd(window), CPopUpWnd::kResultOk);
    EXPECT_EQ(Text(window, "percent"), QStringLiteral("Copied: 100%"));
    EXPECT_EQ(Text(window, "stage"),
              QStringLiteral("Creating the image file ") + QString::fromStdString(out / "whole.img"));
    EXPECT_TRUE(test::ReadWholeFile(out / "whole.img") == test::ReadWholeFile(diskImage));
  }
  VolumeEntry partition;
  partition.diskNumber = loop.disk();
  // The copy must equal the partition fixture, so this range has to be where that fixture lies
  // inside the disk fixture.
  partition.firstSector = 2048;
  // The sector count is the partition fixture's size divided by 512.
  partition.sectorCount = static_cast<int64_t>(fs::file_size(partitionImage) / 512);
  // An existing, larger file is replaced by exactly the copy.
  test::WriteWholeFile(out / "part.img", std::vector<uint8_t>(fs::file_size(diskImage) + 4096, 0xee));
  // The output already holds the disk's size plus 4096 bytes of 0xee; equality with the partition
  // fixture shows the file is cut to exactly the copy.
  CCreateImageProcessWnd window(nullptr, out / "part.img", partition, -1);
  EXPECT_EQ(RunToEnd(window), CPopUpWnd::kResultOk);
  EXPECT_TRUE(test::ReadWholeFile(out / "part.img") == test::ReadWholeFile(partitionImage));
}

// The copy is cancelled at once; the run ends with the cancel result, and the file written so far
// stays, shorter than the disk.
TEST(CCreateImageProcessWnd, ConfirmedCancelEndsWith2AndKeepsThePartialImage) {
  KESTROVA_REQUIRE_FIXTURE(diskImage, "disk-fat16-deleted.img");
  if (!test::IsRoot()) GTEST_SKIP() << "attaching a loop device needs root";
  test::TestLanguage language;
  LoopDisk loop(diskImage);
  if (loop.disk() < 0) GTEST_SKIP() << "no loop device could be attached";
  test::TempDir out;
  CCreateImageProcessWnd window(nullptr, out / "part.img", std::nullopt, loop.disk());
  Answers answers(CPopUpWnd::kResultOk);
  window.show();
  // Answers confirms the question before Click returns.
  Click(window, "cancelbtn");  // the copy pauses at its first report while asked
  EXPECT_EQ(answers.asked, QStringList{language.Text("Messages", "MSG0306")});
  EXPECT_EQ(RunToEnd(window), CPopUpWnd::kResultCancel);
  ASSERT_TRUE(fs::exists(out / "part.img"));
  EXPECT_LT(fs::file_size(out / "part.img"), fs::file_size(diskImage));
}

TEST(CCreateImageProcessWnd, AMissingDiskEndsWithFailure) {
  test::TestLanguage language;
  test::TempDir out;
  // With no disk of that number, the run ends failed.
  CCreateImageProcessWnd window(nullptr, out / "none.img", std::nullopt, 100000);
  EXPECT_EQ(RunToEnd(window), CPopUpWnd::kResultFailed);
}

}  // namespace
}  // namespace kestrova::ui
