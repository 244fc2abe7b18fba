#include "ui/preview/PreviewDisplay.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <atomic>
#include <filesystem>
#include <system_error>

#include "ui/preview/CPDF.h"
#include "ui/preview/DocumentViews.h"
#include "ui/preview/MediaPlayer.h"
#include "ui/preview/PreviewText.h"
#include "ui/skin/LanguageTexts.h"
#include "ui/windows/CPreviewProcessWnd.h"

namespace kestrova::ui {

namespace {

PreviewPreparer& PreparerOverride() {
  static PreviewPreparer preparer;
  return preparer;
}

void ShowText(QTextEdit* pane, const QString& text) { pane->setPlainText(text); }

void InsertImage(QTextEdit* pane, QImage image);

// The PDF's pages one under the other, each fitted to the pane, or its first
// bytes as text when it cannot be rendered.
PreviewShown ShowPdf(QTextEdit* pane, const PreviewState& state, const QString& cannotShow) {
  CPDF viewer;
  QString unused;
  if (viewer.Convert(state.tempPath, unused) != 0) {
    ShowText(pane, ReadFileHeadAsText(state.tempPath));
    return PreviewShown::kFallbackText;
  }
  const std::vector<QImage> later = CPDF::LaterPages(state.tempPath, kPdfMaxShownPages);
  const int pageCount = CPDF::PageCount(state.tempPath);
  // The page picture is now the one preview file: the document goes.
  std::error_code ignored;
  std::filesystem::remove(state.tempPath, ignored);
  RememberPreviewFile(CPDF::PageImagePath());
  if (!InsertPicture(pane, CPDF::PageImagePath())) {
    ShowText(pane, cannotShow);
    return PreviewShown::kCannotShow;
  }
  for (const QImage& page : later) {
    QTextCursor cursor(pane->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    if (page.isNull()) {
      cursor.insertText(cannotShow);
    } else {
      InsertImage(pane, page);
    }
  }
  if (pageCount > kPdfMaxShownPages) {
    // Numbers only, so the note reads the same in every language.
    QTextCursor cursor(pane->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("1\u2013%1 / %2").arg(kPdfMaxShownPages).arg(pageCount));
  }
  return PreviewShown::kPicture;
}

// A damaged picture is read whole into memory only up to this size.
constexpr qint64 kMaxDamagedPictureBytes = 64LL * 1024 * 1024;

QImage DecodeBytes(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return {};
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  return reader.read();
}

}  // namespace

QImage DecodeDamagedPicture(const QByteArray& bytes) {
  // Damage past some point stops the decoder; cut there, the picture ends
  // early and the decoder fills the rest. A bounded number of tries.
  constexpr int kSteps = 16;
  for (int step = kSteps - 1; step >= 1; --step) {
    const qsizetype length = bytes.size() * step / kSteps;
    if (length < 64) break;
    if (QImage image = DecodeBytes(bytes.left(length)); !image.isNull()) return image;
  }
  // The start is overwritten: a JPEG (an embedded preview, or the picture
  // itself after foreign data) may still begin further on.
  const QByteArray jpegStart("\xFF\xD8\xFF", 3);
  qsizetype from = 1;
  for (int tries = 0; tries < 8; ++tries) {
    const qsizetype at = bytes.indexOf(jpegStart, from);
    if (at < 0) break;
    if (QImage image = DecodeBytes(bytes.mid(at)); !image.isNull()) return image;
    from = at + 1;
  }
  return {};
}

bool InsertPicture(QTextEdit* pane, const std::string& path, bool* partial) {
  if (partial != nullptr) *partial = false;
  QImageReader reader(QString::fromStdString(path));
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxDamagedPictureBytes) return false;
    image = DecodeDamagedPicture(file.readAll());
    if (image.isNull()) return false;
    if (partial != nullptr) *partial = true;
  }
  InsertImage(pane, std::move(image));
  return true;
}

namespace {

// Appends the picture, scaled down to fit the pane, centred in the last block.
void InsertImage(QTextEdit* pane, QImage image) {
  const qreal margin = pane->document()->documentMargin();
  const QSize room = pane->viewport()->size() - QSize(int(2 * margin) + 2, int(2 * margin) + 2);
  if (room.width() >= 16 && room.height() >= 16 &&
      (image.width() > room.width() || image.height() > room.height()))
    image = image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  // A new name each time, so the document never shows an earlier picture.
  static std::atomic<unsigned> serial{0};
  const QUrl name(QStringLiteral("preview://picture/%1").arg(++serial));
  pane->document()->addResource(QTextDocument::ImageResource, name, image);
  QTextCursor cursor(pane->document());
  cursor.movePosition(QTextCursor::End);
  QTextBlockFormat centred = cursor.blockFormat();
  centred.setAlignment(Qt::AlignHCenter);
  cursor.setBlockFormat(centred);
  cursor.insertImage(name.toString());
}

}  // namespace

PreviewShown ShowPreparedPreview(QWidget* owner, QTextEdit* pane, const PreviewState& state,
                                 const QString& cannotShow) {
  pane->clear();
  if (state.media && !state.tempPath.empty()) {
    PlayMedia(owner, state.tempPath, state.audio);
    return PreviewShown::kMedia;
  }
  if (state.tempPath.empty() && state.data.empty() && state.result != kSuccess) {
    // Nothing could be read: say so rather than show an empty pane.
    ShowText(pane, cannotShow + QStringLiteral("\n") + QString::fromStdString(ResultMessage(state.result)));
    return PreviewShown::kCannotShow;
  }
  if (state.tempPath.empty()) {
    ShowText(pane, DecodePreviewText(state.data.data(), state.data.size()));
    return PreviewShown::kText;
  }
  if (state.pdf || state.extension == "pdf") return ShowPdf(pane, state, cannotShow);
  if (state.document) {
    if (std::unique_ptr<IDocumentView> viewer = CreateDocumentView(state.extension)) {
      QString text;
      if (viewer->Convert(state.tempPath, text) == 0) {
        ShowText(pane, text);
        return PreviewShown::kText;
      }
      ShowText(pane, ReadFileHeadAsText(state.tempPath));
      return PreviewShown::kFallbackText;
    }
  }
  bool partial = false;
  if (InsertPicture(pane, state.tempPath, &partial)) {
    if (!partial) return PreviewShown::kPicture;
    QTextCursor cursor(pane->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertText(MessageText("MSG0906"));
    return PreviewShown::kPartialPicture;
  }
  ShowText(pane, cannotShow);
  return PreviewShown::kCannotShow;
}

int PreparePreview(QWidget* owner, const FoundItemRecord& record, IFileRecoveryParse* engine,
                   PreviewState& state) {
  if (PreparerOverride()) return PreparerOverride()(owner, record, engine, state);
  CPreviewProcessWnd window(owner, record, engine, state);
  return window.exec();
}

void SetPreviewPreparerForTesting(PreviewPreparer preparer) { PreparerOverride() = std::move(preparer); }

}  // namespace kestrova::ui
