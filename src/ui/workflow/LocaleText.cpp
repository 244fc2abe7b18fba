/*
 * Writes sizes and FILETIMEs with the language file's Locale section: the '.' of FormatSize's
 * number becomes the locale's decimal point, and a DateTime pattern, when set, formats the
 * calendar time through QLocale.
 */
#include "ui/workflow/LocaleText.h"

#include <QDateTime>
#include <QLocale>

#include "core/FileTime.h"
#include "core/Format.h"
#include "ui/skin/LanguageTexts.h"
#include "ui/workflow/ResultTypes.h"

namespace kestrova::ui {

namespace {

QString LocaleSetting(const char* key) {
  LanguageStrings& store = UiLanguage();
  // Reads one key of the Locale section; an empty result means the language sets nothing for it.
  return QString::fromStdString(store.Text(store.Section("Locale"), key));
}

}  // namespace

QString SizeText(int64_t bytes) {
  QString text = QString::fromStdString(FormatSize(bytes));
  const QString name = LocaleSetting("Name");
  if (name.isEmpty()) return text;
  // The units hold no '.', so the only one is the number's.
  return text.replace(QLatin1Char('.'), QLocale(name).decimalPoint());
}

QString DateTimeText(uint64_t fileTime) {
  const QString pattern = LocaleSetting("DateTime");
  CalendarTime t;
  if (pattern.isEmpty() || !FileTimeToCalendar(fileTime, t))
    return QString::fromStdString(FileTimeText(fileTime));
  const QDateTime time(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
  return QLocale(LocaleSetting("Name")).toString(time, pattern);
}

}  // namespace kestrova::ui
