/*
 * Unit tests of the custom list controls. They cover which pagination buttons show around the
 * current page and how clicks move it. They also cover node depth and visibility in the disk list,
 * check cascading and signals in the file tree, and hover signals of the extended button. Each
 * control is built on its own and inspected through its accessors and QSignalSpy.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTreeWidgetItem>

#include "ui/controls/CButtonExUI.h"
#include "ui/controls/CDiskListUI.h"
#include "ui/controls/CFileTreeUI.h"
#include "ui/controls/CPaginationUI.h"

namespace kestrova::ui {
namespace {

// Turns C string literals into a QStringList for the expected pagination rows.
QStringList Items(std::initializer_list<const char*> items) {
  QStringList list;
  for (const char* item : items) list << QString::fromLatin1(item);
  return list;
}

TEST(CPaginationUI, ShowsThePageButtonsAroundTheCurrentPage) {
  struct Case {
    int pages;
    int current;
    QStringList shown;
  };
  // A leading '-' marks a disabled Prev or Next. Up to 11 pages all show. With more pages, the
  // first two and last two stay, and "..." stands for each hidden run. Mid-range shows three pages
  // on each side of the current one. Near an end, the run from that end is nine pages long: 12
  // pages at page 6 show 1 to 9.
  const Case cases[] = {
      {11, 1, Items({"-Prev", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "Next"})},
      {12, 6, Items({"Prev", "1", "2", "3", "4", "5", "6", "7", "8", "9", "...", "11", "12", "Next"})},
      {12, 7, Items({"Prev", "1", "2", "...", "4", "5", "6", "7", "8", "9", "10", "11", "12", "Next"})},
      {20, 10,
       Items({"Prev", "1", "2", "...", "7", "8", "9", "10", "11", "12", "13", "...", "19", "20", "Next"})},
      {20, 20,
       Items({"Prev", "1", "2", "...", "12", "13", "14", "15", "16", "17", "18", "19", "20", "-Next"})},
      {3, 2, Items({"Prev", "1", "2", "3", "Next"})},
      {1, 1, Items({"-Prev", "1", "-Next"})},
      {0, 1, Items({"-Prev", "-Next"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pages << " pages, page " << c.current);
    CPaginationUI pages;
    // The current page is set before the count. With 0 pages, no page button shows, only the
    // disabled Prev and Next.
    pages.SetCurrentPage(c.current);
    pages.SetPageCount(c.pages);
    EXPECT_EQ(pages.VisibleItems(), c.shown);
  }
}

TEST(CPaginationUI, CurrentPageBeyondTheCountChangesNothing) {
  CPaginationUI pages;
  pages.SetPageCount(12);
  pages.SetCurrentPage(6);
  const QStringList before = pages.VisibleItems();
  // Page 13 is past the 12-page count, so the request leaves the rows as they were.
  pages.SetCurrentPage(13);
  EXPECT_EQ(pages.VisibleItems(), before);
}

TEST(CPaginationUI, ClicksMoveThePageAndAlwaysAskForAnUpdate) {
  CPaginationUI pages;
  pages.SetPageCount(20);
  pages.SetCurrentPage(1);
  QSignalSpy updates(&pages, &CPaginationUI::UpdatePage);

  pages.ClickPrev();  // on page 1: no change, still an update
  EXPECT_EQ(pages.CurrentPage(), 1);
  pages.ClickNext();
  EXPECT_EQ(pages.CurrentPage(), 2);
  pages.ClickPageButton(10);  // the last trailing button: page 20
  EXPECT_EQ(pages.CurrentPage(), 20);
  pages.ClickNext();  // on the last page: no change
  EXPECT_EQ(pages.CurrentPage(), 20);

  // Every click emits UpdatePage with the resulting page, including the two that left the page
  // unchanged.
  ASSERT_EQ(updates.count(), 4);
  EXPECT_EQ(updates[0][0].toInt(), 1);
  EXPECT_EQ(updates[2][0].toInt(), 20);
  EXPECT_EQ(pages.VisibleItems().last(), QStringLiteral("-Next"));
}

// A row added under a node is one level deeper than that node. Collapsing the parent hides its
// descendants. RemoveAllNodes clears both the widget rows and the node tree under Root.
TEST(CListExUI, NodesKnowTheirDepthAndHideUnderCollapsedParents) {
  CDiskListUI list;
  CListImageTextNodeUI* disk = list.AddRow(nullptr, QPixmap(), {QStringLiteral("Hard Disk 1")});
  CListExUI::Node* diskNode = disk->GetNode();
  CListImageTextNodeUI* partition = list.AddRow(
      diskNode, QPixmap(), {QStringLiteral("sda1"), QStringLiteral("NTFS"), QStringLiteral("1 GB")});
  EXPECT_EQ(diskNode->depth, 0);
  EXPECT_EQ(partition->GetNode()->depth, 1);
  EXPECT_EQ(partition->text(2), QStringLiteral("1 GB"));
  EXPECT_EQ(list.NodeOfRow(partition), partition->GetNode());
  EXPECT_TRUE(list.IsNodeShown(partition->GetNode()));

  list.SetExpanded(diskNode, false);
  EXPECT_FALSE(list.IsNodeShown(partition->GetNode()));
  list.SetExpanded(diskNode, true);
  EXPECT_TRUE(list.IsNodeShown(partition->GetNode()));

  list.RemoveAllNodes();
  EXPECT_EQ(list.topLevelItemCount(), 0);
  EXPECT_TRUE(list.Root()->children.empty());
}

TEST(CFileTreeUI, CheckingANodeChecksItsDescendantsAndReportsIt) {
  CFileTreeUI tree;
  QTreeWidgetItem* group = tree.AddNode(QStringLiteral("NodePhoto"), QStringLiteral("Photos"), QIcon());
  QTreeWidgetItem* jpg = tree.AddNode(QStringLiteral("jpg"), QStringLiteral("JPEG"), QIcon(), group);
  QTreeWidgetItem* png = tree.AddNode(QStringLiteral("png"), QStringLiteral("PNG"), QIcon(), group);
  QSignalSpy checks(&tree, &CFileTreeUI::CheckBoxSelectChanged);
  QSignalSpy expands(&tree, &CFileTreeUI::ItemExpand);

  // Checking a group cascades to its children but emits CheckBoxSelectChanged only once, with the
  // new state as the second argument.
  group->setCheckState(0, Qt::Checked);
  EXPECT_EQ(jpg->checkState(0), Qt::Checked);
  EXPECT_EQ(png->checkState(0), Qt::Checked);
  ASSERT_EQ(checks.count(), 1);
  EXPECT_TRUE(checks[0][1].toBool());

  // A new caption is no click on the check box: the children keep their state.
  png->setCheckState(0, Qt::Unchecked);
  group->setText(0, QStringLiteral("Photos (2)"));
  EXPECT_EQ(png->checkState(0), Qt::Unchecked);
  // The child's own uncheck is the second report; the caption change adds none.
  EXPECT_EQ(checks.count(), 2);

  group->setExpanded(true);
  group->setExpanded(false);
  // Expanding and collapsing each emit ItemExpand.
  EXPECT_EQ(expands.count(), 2);
  // FindNode looks up the name given to AddNode, not the shown caption.
  EXPECT_EQ(tree.FindNode(QStringLiteral("png")), png);
  EXPECT_EQ(tree.FindNode(QStringLiteral("none")), nullptr);
}

TEST(CButtonExUI, ReportsHoverOnlyWhenEnabled) {
  CButtonExUI button;
  QSignalSpy hot(&button, &CButtonExUI::OnHot);
  QSignalSpy off(&button, &CButtonExUI::OffHot);
  // The event carries local, scene and global positions; OnHot is expected to pass on the global
  // one.
  QEnterEvent enter(QPointF(3, 4), QPointF(3, 4), QPointF(103, 104));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&button, &enter);
  QApplication::sendEvent(&button, &leave);
  // While disabled, neither entering nor leaving is reported, so each spy holds only the first
  // pair.
  button.setEnabled(false);
  QApplication::sendEvent(&button, &enter);
  QApplication::sendEvent(&button, &leave);
  ASSERT_EQ(hot.count(), 1);
  EXPECT_EQ(hot[0][0].toPoint(), QPoint(103, 104));
  EXPECT_EQ(off.count(), 1);
}

}  // namespace
}  // namespace kestrova::ui
