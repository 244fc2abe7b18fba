/*
 * Looks up texts in the chosen language store and writes them onto widgets, actions and list
 * headers found by object name under a root.
 */
#include "ui/skin/LanguageTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>

namespace kestrova::ui {

namespace {

// Null means the process-wide instance is used; tests point this at their own store.
LanguageStrings* g_store = nullptr;

// Each control type takes the text in its own slot; objects of any other type are left unchanged.
void SetText(QObject* control, const QString& text) {
  if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    group->setTitle(text);
  } else if (auto* menu = qobject_cast<QMenu*>(control)) {
    menu->setTitle(text);
  } else if (auto* action = qobject_cast<QAction*>(control)) {
    action->setText(text);
  } else if (auto* field = qobject_cast<QLineEdit*>(control)) {
    field->setPlaceholderText(text);  // a field's own text is the user's
  }
}

// Lists name their columns in the dynamic property "columns" ("FileName|Size|...").
void SetColumnTexts(QWidget* root, const LanguageStrings::SectionMap& texts) {
  // A key that names a column is written into that header section, matched by the column's
  // position in the property's list.
  for (QTreeWidget* list : root->findChildren<QTreeWidget*>()) {
    const QStringList columns = list->property("columns").toString().split(QLatin1Char('|'));
    for (int column = 0; column < columns.size(); ++column) {
      const auto it = texts.find(columns[column].toStdString());
      if (it != texts.end()) list->headerItem()->setText(column, QString::fromStdString(it->second));
    }
  }
}

}  // namespace

LanguageStrings& UiLanguage() { return g_store != nullptr ? *g_store : LanguageStrings::Instance(); }

void SetUiLanguage(LanguageStrings* store) { g_store = store; }

QString MessageText(const char* key) { return QString::fromStdString(UiLanguage().Message(key)); }

void ApplyLanguageSection(QWidget* root, const std::string& section) {
  // A copy: applying texts must not hold the store's map while widgets react.
  const LanguageStrings::SectionMap texts = UiLanguage().Section(section);
  for (const auto& [key, value] : texts) {
    const QString name = QString::fromStdString(key);
    const QString text = QString::fromStdString(value);
    if (root->objectName() == name) root->setWindowTitle(text);
    // Every descendant with this object name gets the text, so controls sharing a name all change
    // together.
    for (QObject* control : root->findChildren<QObject*>(name)) SetText(control, text);
  }
  // Columns are matched after all named controls, from the same copied section.
  SetColumnTexts(root, texts);
}

}  // namespace kestrova::ui
