/*
 * Builds the skinned message box from a table with one row per kind, giving its layout file, the
 * message key of its title and whether it has a cancel button. The constructor fills the title,
 * the text and the button labels from that row and picks the default button. Show first offers the
 * box to a test hook and returns a non-zero answer from it; otherwise it runs the box modally and
 * returns the exec code.
 */
#include "ui/windows/CMessageBox.h"

#include <QLabel>
#include <QPushButton>

#include "ui/skin/LanguageTexts.h"
#include "ui/skin/SkinPackage.h"

namespace kestrova::ui {

namespace {

// kKinds is indexed by the Kind value, so its rows must stay in the order of the enum.
struct KindInfo {
  const char* layout;
  const char* titleKey;
  bool hasCancel;
};

constexpr KindInfo kKinds[] = {
    {"xml/MessageBox_Error.xml", "MSG0401", false},       {"xml/MessageBox_Confirm.xml", "MSG0402", true},
    {"xml/MessageBox_Information.xml", "MSG0403", false}, {"xml/MessageBox_Warning.xml", "MSG0405", false},
    {"xml/MessageBox_Question.xml", "MSG0404", true},
};

// A function-local static, so the hook exists on first use; it stays empty until a test sets one.
CMessageBox::AnswerHook& Hook() {
  static CMessageBox::AnswerHook hook;
  return hook;
}

}  // namespace

void CMessageBox::SetAnswerHookForTesting(AnswerHook hook) { Hook() = std::move(hook); }

// Example: KindOf(7) and KindOf(-1) both give kError, and KindOf(3) gives kWarning.
CMessageBox::Kind CMessageBox::KindOf(int kind) {
  // Unknown kinds fall back to the Error box (negative ones too, which would
  // otherwise pick no layout at all).
  return kind >= kError && kind <= kQuestion ? static_cast<Kind>(kind) : kError;
}

// Takes an already checked kind, since it indexes kKinds directly.
QString CMessageBox::LayoutOf(Kind kind) { return QString::fromLatin1(kKinds[kind].layout); }

CMessageBox::CMessageBox(int kind, QWidget* owner, const QString& text, const Buttons& buttons)
    : CPopUpWnd(owner, LayoutOf(KindOf(kind)), "MessageBox", QSize(400, 160)), kind_(KindOf(kind)) {
  // kind_ is the checked kind, so this index stays in range even when the int argument was not.
  const KindInfo& info = kKinds[kind_];
  const QString title = MessageText(info.titleKey);
  Controls().Need<QLabel>(QStringLiteral("title"))->setText(title);
  Controls().Need<QLabel>(QStringLiteral("message"))->setText(text);
  // Asked for only so that a missing close button is reported by Problems; CPopUpWnd handles its
  // click.
  Controls().Need<QPushButton>(QStringLiteral("closebtn"));
  auto* ok = Controls().Need<QPushButton>(QStringLiteral("okbtn"));
  if (!buttons.ok.isEmpty()) ok->setText(buttons.ok);
  QPushButton* cancel = info.hasCancel ? Controls().Need<QPushButton>(QStringLiteral("cancelbtn")) : nullptr;
  if (cancel != nullptr && !buttons.cancel.isEmpty()) cancel->setText(buttons.cancel);
  auto* icon = Controls().Need<QLabel>(QStringLiteral("icon"));
  // Only boxes with a cancel button can swap; the others keep OK as the default.
  if (buttons.okIsDangerous && cancel != nullptr) {
    // The safe answer looks like the main one and is what Enter chooses.
    const QVariant okRole = ok->property("role");
    ok->setProperty("role", cancel->property("role"));
    cancel->setProperty("role", okRole);
    ok->setAutoDefault(false);
    cancel->setDefault(true);
    cancel->setFocus();
    icon->setPixmap(SkinPackage::Embedded().Pixmap(QStringLiteral("MessageBox/warning.png")));
  } else {
    ok->setDefault(true);
  }
  setWindowTitle(title);
}

int CMessageBox::Show(int kind, QWidget* owner, const QString& text, const Buttons& buttons) {
  if (Hook()) {
    // An answer of 0 falls through to the real box.
    if (const int answer = Hook()(KindOf(kind), text); answer != 0) return answer;
  }
  CMessageBox box(kind, owner, text, buttons);
  // exec returns the code that CPopUpWnd::Click passed to done: 1 for "okbtn", 2 for "cancelbtn"
  // or "closebtn".
  return box.exec();
}

}  // namespace kestrova::ui
