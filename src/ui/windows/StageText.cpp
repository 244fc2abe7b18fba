/*
 * Builds status texts from message keys. StageText names the medium, using the image key followed
 * by the path or the partition message with its number filled in, and PercentText appends a
 * percentage.
 */
#include "ui/windows/StageText.h"

#include "ui/skin/LanguageTexts.h"
#include "ui/workflow/MessageFormat.h"

namespace kestrova::ui {

QString StageText(const SourceEntry& entry, const char* partitionKey, const char* imageKey) {
  if (entry.IsImage()) return MessageText(imageKey) + u' ' + QString::fromStdString(entry.imagePath);
  const std::string format = MessageText(partitionKey).toStdString();
  return QString::fromStdString(FillIn(format, {std::to_string(entry.volume.letter)}));
}

QString PercentText(const char* key, int percent) {
  return QStringLiteral("%1 %2%").arg(MessageText(key)).arg(percent);
}

}  // namespace kestrova::ui
