#pragma once
// Shows what the preparation step extracted, by the kind of file: a picture
// scaled into the pane, a document's or archive's text (a PDF's pages
// one under the other as pictures), audio and video in a player, anything else as text.
// Kept apart from the windows so that it can be driven with a state alone.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <string>

#include "engines/IFileRecoveryParse.h"
#include "ui/preview/PreviewState.h"

class QTextEdit;
class QWidget;

namespace kestrova::ui {

// kPartialPicture: a damaged picture of which only a part could be decoded,
// shown with a note that says so.
enum class PreviewShown { kPicture, kPartialPicture, kText, kFallbackText, kMedia, kCannotShow };

// `cannotShow` is shown for a picture that cannot be shown.
PreviewShown ShowPreparedPreview(QWidget* owner, QTextEdit* pane, const PreviewState& state,
                                 const QString& cannotShow);

// Inserts the picture file scaled to fit the pane. False when it cannot be
// read. A picture that does not decode whole is shown as far as it decodes
// (`partial` then says so).
bool InsertPicture(QTextEdit* pane, const std::string& path, bool* partial = nullptr);

// What can be decoded of a damaged picture's bytes: the longest leading part
// that decodes (a JPEG decoder fills what is missing), else a picture that
// starts later in the data (an embedded preview). Null when nothing decodes.
QImage DecodeDamagedPicture(const QByteArray& bytes);

// Runs the preparation window for the record: 1 when the state was filled,
// 2 when the user cancelled.
int PreparePreview(QWidget* owner, const FoundItemRecord& record, IFileRecoveryParse* engine,
                   PreviewState& state);
using PreviewPreparer = std::function<int(QWidget* owner, const FoundItemRecord& record,
                                          IFileRecoveryParse* engine, PreviewState& state)>;
// Replaces the preparation window (tests); an empty function restores it.
void SetPreviewPreparerForTesting(PreviewPreparer preparer);

}  // namespace kestrova::ui
