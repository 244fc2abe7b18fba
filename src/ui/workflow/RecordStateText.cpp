/*
 * Builds the state column's text, icon path and tooltip from a record's origin and condition,
 * taking every text from the current language by its message key.
 */
#include "ui/workflow/RecordStateText.h"

#include "ui/skin/LanguageTexts.h"

namespace kestrova::ui {

namespace {

const char* OriginKey(RecordOrigin origin) {
  switch (origin) {
    case RecordOrigin::kLive: return "MSG0813";
    case RecordOrigin::kDeleted: return "MSG0814";
    case RecordOrigin::kFormatted: return "MSG0815";
    case RecordOrigin::kCarved: return "MSG0816";
  }
  // Reached only for an origin outside the enum, which then shows the live record's text.
  return "MSG0813";
}

}  // namespace

QString StateText(const RecordState& state) {
  const QString origin = MessageText(OriginKey(state.origin));
  return state.condition == RecordCondition::kDamaged ? origin + QStringLiteral(", ") + MessageText("MSG0817")
                                                      : origin;
}

QString StateIconName(const RecordState& state) {
  if (state.condition == RecordCondition::kDamaged) return QStringLiteral("State/damaged.png");
  return QStringLiteral("State/%1.png")
      .arg(state.origin == RecordOrigin::kCarved
               ? QStringLiteral("carved")
               : QString::fromLatin1(OriginKeyword(state.origin).data(),
                                     static_cast<qsizetype>(OriginKeyword(state.origin).size())));
}

QString StateExplanation(const RecordState& state) {
  return state.condition == RecordCondition::kDamaged ? MessageText("MSG0818") : StateText(state);
}

}  // namespace kestrova::ui
