/*
 * Checks the message box: for each kind number it checks the layout file, the title, the buttons
 * and the fixed size it builds; it checks which code exec returns for each way of closing, the
 * custom button texts and default-button choice, and the static Show helper. The closing checks
 * queue their action on a zero-delay timer so it runs inside the modal loop that exec starts. The
 * expected codes are 1 for okbtn and 2 for every other way out.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "TestLanguage.h"
#include "ui/windows/CMessageBox.h"

namespace kestrova::ui {
namespace {

// Runs `act` on the box once its modal loop is running.
int ExecWhile(CPopUpWnd& box, const std::function<void(CPopUpWnd&)>& act) {
  // A zero-delay single shot fires only once exec has entered its event loop, so `act` meets a
  // running modal box. `act` is captured by value into the queued lambda.
  QTimer::singleShot(0, &box, [&box, act] { act(box); });
  return box.exec();
}

// ASSERT_NE in a void helper returns from the helper only: the calling test records the failure
// and goes on.
void Click(CPopUpWnd& box, const char* name) {
  auto* button = box.findChild<QPushButton*>(QString::fromLatin1(name));
  ASSERT_NE(button, nullptr) << name;
  button->click();
}

TEST(CMessageBox, KindsPickTheirLayoutTitleAndButtons) {
  test::TestLanguage language;
  struct Case {
    int kind;
    const char* layout;
    const char* titleKey;
    bool hasCancel;
    const char* cancelText;
  };
  // Kinds 5, 7 and -1 lie outside 0 to 4 and are expected to get the error layout and title, like
  // kind 0. Only kinds 1 and 4 have a cancel button, labelled Cancel and No respectively.
  const Case cases[] = {
      {0, "xml/MessageBox_Error.xml", "MSG0401", false, ""},
      {1, "xml/MessageBox_Confirm.xml", "MSG0402", true, "Cancel"},
      {2, "xml/MessageBox_Information.xml", "MSG0403", false, ""},
      {3, "xml/MessageBox_Warning.xml", "MSG0405", false, ""},
      {4, "xml/MessageBox_Question.xml", "MSG0404", true, "No"},
      {5, "xml/MessageBox_Error.xml", "MSG0401", false, ""},
      {7, "xml/MessageBox_Error.xml", "MSG0401", false, ""},
      {-1, "xml/MessageBox_Error.xml", "MSG0401", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CMessageBox box(c.kind, nullptr, QStringLiteral("Some text"));
    // Problems collects what went wrong while building the box; they are joined into the failure
    // message.
    EXPECT_TRUE(box.Problems().isEmpty()) << box.Problems().join(QLatin1Char('\n')).toStdString();
    // The layout is checked through the kind the box reports, so an out-of-range kind must already
    // map to the error layout there.
    EXPECT_EQ(CMessageBox::LayoutOf(box.BoxKind()), QString::fromLatin1(c.layout));
    const QString title = language.Text("Messages", c.titleKey);
    // An empty title would let the label comparison below pass without testing anything, so the
    // lookup itself is checked first.
    EXPECT_FALSE(title.isEmpty());
    EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("title"))->text(), title);
    EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("message"))->text(), QStringLiteral("Some text"));
    EXPECT_EQ(box.findChild<QPushButton*>(QStringLiteral("okbtn"))->text(), QStringLiteral("OK"));
    auto* cancel = box.findChild<QPushButton*>(QStringLiteral("cancelbtn"));
    EXPECT_EQ(cancel != nullptr, c.hasCancel);
    if (cancel != nullptr) {
      EXPECT_EQ(cancel->text(), QString::fromLatin1(c.cancelText));
    }
    // Every kind, including the out-of-range ones, is expected at the same 400 by 160 size.
    EXPECT_EQ(box.size(), QSize(400, 160));
  }
}

TEST(CMessageBox, ResultTellsWhichButtonClosedTheBox) {
  test::TestLanguage language;
  struct Case {
    const char* how;
    std::function<void(CPopUpWnd&)> close;
    int result;
  };
  const Case cases[] = {
      {"okbtn", [](CPopUpWnd& box) { Click(box, "okbtn"); }, 1},
      {"closebtn", [](CPopUpWnd& box) { Click(box, "closebtn"); }, 2},
      {"Escape",
       [](CPopUpWnd& box) {
         // The Escape press goes straight to the box with sendEvent and is expected to give code
         // 2, like closebtn.
         QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(&box, &escape);
       },
       2},
      {"window closed from outside", [](CPopUpWnd& box) { box.close(); }, 2},
  };
  // Each of the four ways of closing is tried on each kind from 0 to 4, so 20 boxes run modally.
  for (int kind = 0; kind <= 4; ++kind) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << c.how);
      CMessageBox box(kind, nullptr, QStringLiteral("text"));
      EXPECT_EQ(ExecWhile(box, c.close), c.result);
    }
  }
  // Only kinds 1 and 4 have a cancelbtn, so the cancel route is tried on those alone.
  for (int kind : {1, 4}) {
    CMessageBox box(kind, nullptr, QStringLiteral("text"));
    EXPECT_EQ(ExecWhile(box, [](CPopUpWnd& b) { Click(b, "cancelbtn"); }), 2) << kind;
  }
}

// Buttons name their action; a dangerous OK is not what Enter chooses.
TEST(CMessageBox, NamedButtonsAndADangerousChoiceThatIsNotTheDefault) {
  test::TestLanguage language;
  // Two texts rename OK and Cancel; with no third value, OK stays the default button.
  CMessageBox plain(CMessageBox::kQuestion, nullptr, QStringLiteral("Stop?"),
                    {QStringLiteral("Stop scan"), QStringLiteral("Continue")});
  auto* ok = plain.findChild<QPushButton*>(QStringLiteral("okbtn"));
  auto* cancel = plain.findChild<QPushButton*>(QStringLiteral("cancelbtn"));
  ASSERT_TRUE(ok != nullptr && cancel != nullptr);
  EXPECT_EQ(ok->text(), QStringLiteral("Stop scan"));
  EXPECT_EQ(cancel->text(), QStringLiteral("Continue"));
  EXPECT_TRUE(ok->isDefault());

  // The trailing true marks OK as the dangerous choice: the default then moves to the cancel
  // button, and an icon is expected.
  CMessageBox risky(CMessageBox::kConfirm, nullptr, QStringLiteral("Save onto the scanned drive?"),
                    {QStringLiteral("Save there anyway"), QStringLiteral("Choose another folder"), true});
  EXPECT_FALSE(risky.findChild<QPushButton*>(QStringLiteral("okbtn"))->isDefault());
  EXPECT_TRUE(risky.findChild<QPushButton*>(QStringLiteral("cancelbtn"))->isDefault());
  EXPECT_FALSE(risky.findChild<QLabel*>(QStringLiteral("icon"))->pixmap().isNull());
}

TEST(CMessageBox, ShowRunsModallyAndReturnsTheCode) {
  test::TestLanguage language;
  // Show blocks in its own modal loop, so the click is queued beforehand and finds the box through
  // activeModalWidget.
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<CPopUpWnd*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    Click(*box, "okbtn");
  });
  EXPECT_EQ(CMessageBox::Show(CMessageBox::kQuestion, nullptr, QStringLiteral("Continue?")), 1);
}

}  // namespace
}  // namespace kestrova::ui
