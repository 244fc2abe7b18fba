/*
 * Shows one found item at a time in a popup and steps through the pictures of the list it was
 * given. ShowCurrent updates the stepping buttons and title, prepares the preview through the
 * session's engine, and displays text or picture. Step moves current_ and calls ShowCurrent again.
 * The first ShowCurrent is queued from the first show event.
 */
#include "ui/preview/CPreviewWnd.h"

#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <cstring>

#include "core/Categories.h"
#include "core/Format.h"
#include "core/Text.h"
#include "ui/preview/PreviewDisplay.h"
#include "ui/skin/LanguageTexts.h"
#include "ui/windows/CRecoverProcessWnd.h"
#include "ui/workflow/LocaleText.h"
#include "ui/workflow/RecoverFolder.h"

namespace kestrova::ui {

namespace {

bool SameRecord(const FoundItemRecord& a, const FoundItemRecord& b) {
  // Records are compared byte for byte, so a match needs every byte of the struct to be equal,
  // padding included.
  return std::memcmp(&a, &b, sizeof(FoundItemRecord)) == 0;
}

bool IsPicture(const FoundItemRecord& record) {
  // Folders never count as pictures, whatever their name.
  return !record.isFolder && IsPhotoExtension(ToLowerAscii(ExtensionOf(record.Name())));
}

}  // namespace

int NextPictureIndex(const std::vector<FoundItemRecord>& list, const FoundItemRecord& current,
                     int direction) {
  const int count = static_cast<int>(list.size());
  int at = -1;
  // The first identical record gives the position.
  for (int i = 0; i < count && at < 0; ++i)
    if (SameRecord(list[i], current)) at = i;
  // A current record missing from the list: every record is a candidate.
  const int start = at >= 0 ? at : (direction > 0 ? -1 : count);
  // Example: with pictures at 2 and 5 and current at 3, direction +1 returns 5 and -1 returns 2.
  // Stepping forward from 5 runs off the end and returns -1.
  for (int index = start + direction; index >= 0 && index < count; index += direction) {
    if (IsPicture(list[index])) return index;
  }
  return -1;
}

CPreviewWnd::CPreviewWnd(QWidget* owner, RecoverySession& session, std::vector<FoundItemRecord> list,
                         const FoundItemRecord& current)
    : CPopUpWnd(owner, QStringLiteral("xml/PreviewWnd.xml"), "PreviewWnd", QSize(600, 500)),
      session_(session),
      list_(std::move(list)),
      current_(current),
      edit_(Controls().Need<QTextEdit>("PreviewEdit")),
      prevBar_(Controls().Need<QWidget>("PrevBar")),
      nextBar_(Controls().Need<QWidget>("NextBar")) {
  prevBtn_ = Controls().Need<QPushButton>("PrevBtn");
  nextBtn_ = Controls().Need<QPushButton>("NextBtn");
  title_ = Controls().Need<QLabel>("title");
  Controls().Need<QPushButton>("RecoveryBtn");
  Controls().Need<QPushButton>("CancelBtn");
}

CPreviewWnd::~CPreviewWnd() = default;

void CPreviewWnd::showEvent(QShowEvent* event) {
  CPopUpWnd::showEvent(event);
  // Only the first show starts loading; later show events do nothing here.
  if (shown_) return;
  shown_ = true;
  // After the window is on screen, so the preparation window has an owner to sit on.
  QMetaObject::invokeMethod(
      this, [this] { ShowCurrent(); }, Qt::QueuedConnection);
}

void CPreviewWnd::ShowCurrent() {
  edit_->clear();
  // Stepping stops at the first and the last picture of the list.
  prevBtn_->setEnabled(NextPictureIndex(list_, current_, -1) >= 0);
  nextBtn_->setEnabled(NextPictureIndex(list_, current_, +1) >= 0);
  ShowTitle(QSize());
  if (current_.isFolder) {
    edit_->setPlainText(MessageText("MSG0904"));
    return;
  }
  // Cleared before each preparation so nothing of the previous item carries over.
  state_ = PreviewState{};
  // If preparation fails, the edit stays empty and the title keeps only the name and size.
  if (PreparePreview(this, current_, session_.EngineOf(current_), state_) != kResultOk) return;
  // An empty temp path means the preview is held in memory, and then the step bars are hidden.
  const bool inMemory = state_.tempPath.empty();
  prevBar_->setVisible(!inMemory);
  nextBar_->setVisible(!inMemory);
  const PreviewShown shown = ShowPreparedPreview(this, edit_, state_, MessageText("MSG0905"));
  // Dimensions are read from the prepared file's header only for picture records, not for other
  // items displayed as an image.
  if ((shown == PreviewShown::kPicture || shown == PreviewShown::kPartialPicture) && IsPicture(current_))
    ShowTitle(QImageReader(QString::fromStdString(state_.tempPath)).size());
}

// "name - 2.5 MB - 1024 x 768": what is shown, how large, and for a picture
// its dimensions.
void CPreviewWnd::ShowTitle(const QSize& pictureSize) {
  // The name is converted from UTF-8 using its explicit length.
  QString text = QString::fromUtf8(current_.Name().data(), static_cast<qsizetype>(current_.Name().size()));
  if (!current_.isFolder)
    text += QStringLiteral(" \u2013 ") + SizeText(static_cast<int64_t>(current_.fileSize));
  // An invalid size, as passed before the preview is prepared, leaves the dimensions out.
  if (pictureSize.isValid())
    text += QStringLiteral(" \u2013 %1 \u00d7 %2").arg(pictureSize.width()).arg(pictureSize.height());
  title_->setText(text);
  setWindowTitle(text);
}

void CPreviewWnd::Step(int direction) {
  const int index = NextPictureIndex(list_, current_, direction);
  // With no picture in that direction, the current item and the display stay as they are.
  if (index < 0) return;
  current_ = list_[index];
  ShowCurrent();
}

void CPreviewWnd::RecoverCurrent() {
  // When ChooseRecoverFolder returns false, nothing is recovered.
  if (!ChooseRecoverFolder(this, session_, current_.fileSize)) return;
  CRecoverProcessWnd recover(this, session_, current_);
  recover.exec();
}

bool CPreviewWnd::OnClick(const QString& name) {
  if (name == u"CancelBtn") {
    done(kResultCancel);
  } else if (name == u"RecoveryBtn") {
    RecoverCurrent();
  } else if (name == u"PrevBtn") {
    Step(-1);
  } else if (name == u"NextBtn") {
    Step(+1);
  } else {
    // Returns false for names this window does not handle.
    return false;
  }
  return true;
}

}  // namespace kestrova::ui
