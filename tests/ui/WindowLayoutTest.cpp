// The main window's size, place and splitters come back in the next run, and
// its first size shows every column of the results on a 1366 x 768 screen.
#include <QFile>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeWidget>

#include "MainWndTestSupport.h"
#include "ui/windows/WindowLayoutMemory.h"

namespace kestrova::ui {
namespace {

using test::Control;

// Shows the window and waits up to two seconds for it to be visible, then runs pending events so
// that layout and any restored geometry are applied before a test measures sizes.
void ShowAndSettle(CMainWnd& window) {
  window.show();
  test::WaitFor([&] { return window.isVisible(); }, 2000);
  QApplication::processEvents();
}

TEST(WindowLayout, FirstSizeShowsEveryResultColumnOn1366x768) {
  test::TestLanguage language;
  // Deleting the saved layout makes the window open at its first-run size rather than at one left
  // by an earlier test.
  QFile::remove(WindowLayoutFile());
  CMainWnd window;
  window.ShowPage(CMainWnd::kPageResults);
  ShowAndSettle(window);
  EXPECT_LE(window.width(), 1366);
  EXPECT_LE(window.height(), 768 - 40);  // room for a panel
  auto* list = Control<QTreeWidget>(window, "FileList");
  ASSERT_NE(list, nullptr);
  const QHeaderView* header = list->header();
  const int last = header->count() - 1;
  // The last header section's right edge, in viewport coordinates, must not pass the viewport's
  // width; otherwise the rightmost column is clipped.
  EXPECT_LE(header->sectionViewportPosition(last) + header->sectionSize(last), list->viewport()->width())
      << "the last column is cut";
  // Removed again so that no later test starts from this window's layout.
  QFile::remove(WindowLayoutFile());
}

TEST(WindowLayout, GeometryAndSplittersComeBackInTheNextWindow) {
  test::TestLanguage language;
  QFile::remove(WindowLayoutFile());
  QList<int> across;
  QList<int> side;
  QSize size(1100, 640);
  {
    CMainWnd window;
    window.ShowPage(CMainWnd::kPageResults);
    ShowAndSettle(window);
    window.resize(size);
    QApplication::processEvents();
    auto* split = Control<QSplitter>(window, "ResultSplitter");
    auto* sideSplit = Control<QSplitter>(window, "SideSplitter");
    ASSERT_TRUE(split != nullptr && sideSplit != nullptr);
    // The two sizes exclude the splitter handle, so the first pane gets exactly 340 and the rest
    // fills the splitter.
    split->setSizes({340, split->width() - 340 - split->handleWidth()});
    sideSplit->setSizes({150, sideSplit->height() - 150 - sideSplit->handleWidth()});
    QApplication::processEvents();
    across = split->sizes();
    side = sideSplit->sizes();
    // These checks make sure the sizes really took effect before they are used as the values the
    // next window must restore.
    ASSERT_EQ(across.value(0), 340);
    ASSERT_EQ(side.value(0), 150);
    // Closing the window and leaving the scope destroys it, which writes the layout file read by
    // the window below.
    window.close();
  }
  CMainWnd next;
  next.ShowPage(CMainWnd::kPageResults);
  ShowAndSettle(next);
  EXPECT_EQ(next.size(), size);
  EXPECT_EQ(Control<QSplitter>(next, "ResultSplitter")->sizes(), across);
  EXPECT_EQ(Control<QSplitter>(next, "SideSplitter")->sizes(), side);
  next.close();
  QFile::remove(WindowLayoutFile());
}

}  // namespace
}  // namespace kestrova::ui
