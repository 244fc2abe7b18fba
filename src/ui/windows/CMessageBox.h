#pragma once
// The program's one message box: a skinned modal pop-up of one of five kinds
// whose title comes from the language's "Messages" section.
#include <functional>

#include "ui/windows/CPopUpWnd.h"

namespace kestrova::ui {

// Buttons that name their action ("Stop scan" / "Continue") instead of OK
// and Cancel; empty texts keep the layout's. A dangerous OK (saving onto the
// scanned medium) is not the default and the box shows a warning.
struct MessageBoxButtons {
  QString ok;
  QString cancel;
  bool okIsDangerous = false;
};

class CMessageBox : public CPopUpWnd {
  Q_OBJECT
 public:
  enum Kind { kError = 0, kConfirm = 1, kInformation = 2, kWarning = 3, kQuestion = 4 };

  using Buttons = MessageBoxButtons;

  // Shows the box modally; 1 when "okbtn" closed it, 2 for "cancelbtn" or
  // "closebtn". A kind outside 0..4 shows an Error box.
  static int Show(int kind, QWidget* owner, const QString& text, const Buttons& buttons = {});

  // Tests answer boxes without a modal loop: while a hook is set, Show asks
  // it (with the kind and the text) and returns its answer; an answer of 0
  // shows the box as usual. The hook runs on the thread that called Show.
  using AnswerHook = std::function<int(Kind kind, const QString& text)>;
  static void SetAnswerHookForTesting(AnswerHook hook);

  CMessageBox(int kind, QWidget* owner, const QString& text, const Buttons& buttons = {});
  Kind BoxKind() const { return kind_; }
  static Kind KindOf(int kind);
  static QString LayoutOf(Kind kind);

 private:
  Kind kind_;
};

}  // namespace kestrova::ui
