#include "ui/windows/ResultsPage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>

#include "core/Format.h"
#include "ui/controls/CFileTreeUI.h"
#include "ui/controls/CPaginationUI.h"
#include "ui/preview/CPreviewWnd.h"
#include "ui/preview/PreviewPane.h"
#include "ui/skin/LanguageTexts.h"
#include "ui/windows/MainWndRoles.h"
#include "ui/windows/ModeBar.h"
#include "ui/workflow/RecoverySession.h"

namespace kestrova::ui {

namespace {

struct Group {
  const char* node;
  const char* options;
  const char* caption;
};

constexpr Group kGroups[] = {
    {"NodePhoto", "FileTypePhoto", "MSG0807"}, {"NodeAudio", "FileTypeAudio", "MSG0808"},
    {"NodeVideo", "FileTypeVideo", "MSG0809"}, {"NodeOffice", "FileTypeOffice", "MSG0810"},
    {"NodeZip", "FileTypeZip", "MSG0811"},     {"NodeOther", "FileTypeOther", "MSG0812"}};

// The list's columns in the order of the layout's "columns" property.
constexpr ListColumn kColumns[] = {ListColumn::kFileName,    ListColumn::kSize, ListColumn::kModifiedTime,
                                   ListColumn::kCreatedTime, ListColumn::kPath, ListColumn::kType};

QString Text(const std::string& text) { return QString::fromStdString(text); }
QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int CountOf(const QTreeWidgetItem* node) { return node->data(0, kFileCountRole).toInt(); }

}  // namespace

ResultsPage::ResultsPage(QWidget* root, RecoverySession& session, const ModeBar& modes)
    : QObject(root), root_(root), session_(session), modes_(modes), controls_(root) {
  typeTree_ = controls_.Need<CFileTreeUI>(QStringLiteral("TypeTree"));
  fileList_ = controls_.Need<QTreeWidget>(QStringLiteral("FileList"));
  chkAllListSel_ = controls_.Need<QCheckBox>(QStringLiteral("ChkAllListSel"));
  filePages_ = controls_.Need<CPaginationUI>(QStringLiteral("FilePages"));
  previewEdit_ = controls_.Need<QTextEdit>(QStringLiteral("PreviewEdit"));
  // Room for a whole date and time; names and paths take what is left.
  const int widths[] = {150, 76, 140, 140, 120};
  for (int column = 0; column < static_cast<int>(std::size(widths)); ++column) {
    fileList_->setColumnWidth(column, widths[column]);
  }
  connect(typeTree_, &QTreeWidget::itemSelectionChanged, this, &ResultsPage::OnTypeNodeSelected);
  connect(typeTree_, &CFileTreeUI::CheckBoxSelectChanged, this, &ResultsPage::OnTypeNodeChecked);
  connect(fileList_, &QTreeWidget::itemChanged, this, &ResultsPage::OnListItemChanged);
  connect(fileList_, &QTreeWidget::itemSelectionChanged, this, &ResultsPage::OnFileRowSelected);
  connect(fileList_, &QTreeWidget::itemDoubleClicked, this, &ResultsPage::OnFileRowActivated);
  connect(chkAllListSel_, &QCheckBox::clicked, this, &ResultsPage::OnAllListRowsClicked);
  connect(fileList_->header(), &QHeaderView::sectionClicked, this, &ResultsPage::OnHeaderClicked);
  connect(filePages_, &CPaginationUI::UpdatePage, this, &ResultsPage::ShowListPage);
}

void ResultsPage::ShowResults() {
  fileList_->clear();
  previewEdit_->clear();
  listed_.clear();
  typeMap_ = BuildTypeMap(session_.results);
  BuildTypeTree();
  ShowListPage(1);
}

void ResultsPage::Clear() {
  typeMap_.clear();
  listed_.clear();
  BuildTypeTree();
  ShowListPage(1);
}

void ResultsPage::OnLanguageChanged() { SetGroupCaptions(); }

void ResultsPage::BuildTypeTree() {
  for (const Group& group : kGroups) {
    QTreeWidgetItem* node = typeTree_->FindNode(QString::fromLatin1(group.node));
    if (node == nullptr) continue;
    qDeleteAll(node->takeChildren());
    node->setHidden(true);
    node->setData(0, kFileCountRole, 0);
    node->setCheckState(0, Qt::Unchecked);
  }
  for (const auto& [key, records] : typeMap_) {
    if (records.empty()) continue;
    QCheckBox* option = modes_.OptionForType(key);
    if (option == nullptr || !option->isChecked()) continue;
    QTreeWidgetItem* groupNode = nullptr;
    for (QWidget* w = option->parentWidget(); w != nullptr && groupNode == nullptr; w = w->parentWidget()) {
      for (const Group& group : kGroups) {
        if (w->objectName() == QLatin1String(group.options)) groupNode = typeTree_->FindNode(group.node);
      }
    }
    if (groupNode == nullptr) continue;
    const int count = static_cast<int>(records.size());
    const QString text =
        option == modes_.OtherOption()
            ? QStringLiteral("%1 Files (%2)").arg(Text(key).toUpper()).arg(count)
            : QStringLiteral("%1 (%2)").arg(Text(TrimOptionText(option->text().toStdString()))).arg(count);
    QTreeWidgetItem* node = typeTree_->AddNode(Text(key), text, option->icon(), groupNode);
    node->setData(0, kTypeKeyRole, Text(key));
    node->setData(0, kFileCountRole, count);
    groupNode->setData(0, kFileCountRole, CountOf(groupNode) + count);
    groupNode->setHidden(false);
  }
  SetGroupCaptions();
  for (const Group& group : kGroups) {
    QTreeWidgetItem* node = typeTree_->FindNode(QString::fromLatin1(group.node));
    if (node != nullptr && !node->isHidden()) {
      typeTree_->setCurrentItem(node);
      break;
    }
  }
}

void ResultsPage::SetGroupCaptions() {
  if (typeTree_ == nullptr) return;
  for (const Group& group : kGroups) {
    QTreeWidgetItem* node = typeTree_->FindNode(QString::fromLatin1(group.node));
    if (node == nullptr) continue;
    const QString caption = MessageText(group.caption);
    node->setText(0, node->isHidden() || node->childCount() == 0
                         ? caption
                         : QStringLiteral("%1 (%2)").arg(caption).arg(CountOf(node)));
  }
}

void ResultsPage::OnTypeNodeSelected() {
  const QList<QTreeWidgetItem*> selected = typeTree_->selectedItems();
  listed_.clear();
  if (!selected.isEmpty()) ListRecordsOf(selected.front());
  // The order the user chose holds for every type they look at.
  if (sorted_) {
    if (sortColumn_ == ListColumn::kPath) {
      for (ListedFile& file : listed_) PathOf(file);
    }
    SortListedFiles(listed_, sortColumn_, sortAscending_);
  }
  ShowListPage(1);
}

void ResultsPage::ListRecordsOf(QTreeWidgetItem* node) {
  if (node->childCount() > 0) {
    for (int i = 0; i < node->childCount(); ++i) ListRecordsOf(node->child(i));
    return;
  }
  auto found = typeMap_.find(node->data(0, kTypeKeyRole).toString().toStdString());
  if (found == typeMap_.end()) return;
  for (const FoundItemRecord& record : found->second) listed_.push_back({record, {}, false});
}

std::string ResultsPage::PathOf(ListedFile& file) {
  if (!file.pathKnown) {
    file.pathKnown = true;
    // Built by appending: assigning a literal here trips a false overlap
    // warning of the optimiser.
    std::string folders;
    file.path.assign(1, '/');
    if (IFileRecoveryParse* engine = session_.EngineOf(file.record);
        engine != nullptr && engine->GetFolderPath(&file.record, folders) == 0) {
      file.path.append(folders);
    }
  }
  return file.path;
}

void ResultsPage::ShowListPage(int page) {
  fillingList_ = true;
  fileList_->clear();
  listPage_ = std::clamp(page, 1, PageCountOf(listed_.size()));
  size_t first = 0, last = 0;
  PageRange(listed_.size(), listPage_, first, last);
  for (size_t i = first; i < last; ++i) {
    ListedFile& file = listed_[i];
    const FoundItemRecord& r = file.record;
    const QString name = Text(r.Name());
    const QString path = Text(PathOf(file));
    auto* row = new QTreeWidgetItem(
        fileList_,
        {name, r.isFolder != 0 ? QString() : Text(FormatSize(static_cast<int64_t>(r.fileSize))),
         Text(FileTimeText(r.writeTime)), Text(FileTimeText(r.creationTime)), path, Text(TypeColumnText(r))});
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(0, session_.IsChecked(r) ? Qt::Checked : Qt::Unchecked);
    row->setData(0, kListIndexRole, static_cast<qulonglong>(i));
    row->setToolTip(0, path + name);
    row->setToolTip(4, path + name);
  }
  filePages_->SetPageCount(PageCountOf(listed_.size()));
  filePages_->SetCurrentPage(listPage_);
  fillingList_ = false;
  RefreshListChecks();
}

void ResultsPage::OnListItemChanged(QTreeWidgetItem* row, int column) {
  if (fillingList_ || column != 0) return;
  const size_t index = row->data(0, kListIndexRole).toULongLong();
  if (index >= listed_.size()) return;
  const FoundItemRecord& record = listed_[index].record;
  if (row->checkState(0) == Qt::Checked) {
    session_.Check(record);
  } else {
    session_.Uncheck(record);
  }
  RefreshListChecks();
  emit CheckedChanged();
}

void ResultsPage::OnTypeNodeChecked(QTreeWidgetItem* node, bool checked) {
  std::vector<ListedFile> affected;
  std::swap(affected, listed_);
  ListRecordsOf(node);
  std::swap(affected, listed_);
  for (const ListedFile& file : affected) {
    checked ? session_.Check(file.record) : session_.Uncheck(file.record);
  }
  ShowListPage(listPage_);
  emit CheckedChanged();
}

void ResultsPage::OnAllListRowsClicked(bool checked) {
  for (const ListedFile& file : listed_)
    checked ? session_.Check(file.record) : session_.Uncheck(file.record);
  ShowListPage(listPage_);
  emit CheckedChanged();
}

// The header box is checked when every file of the list is, whatever page
// shows them.
void ResultsPage::RefreshListChecks() {
  bool all = !listed_.empty();
  for (const ListedFile& file : listed_) all = all && session_.IsChecked(file.record);
  chkAllListSel_->setChecked(all);
}

void ResultsPage::OnHeaderClicked(int section) {
  if (section < 0 || section >= static_cast<int>(std::size(kColumns))) return;
  const ListColumn column = kColumns[section];
  sortAscending_ = sorted_ && column == sortColumn_ ? !sortAscending_ : true;
  sortColumn_ = column;
  sorted_ = true;
  if (column == ListColumn::kPath) {
    for (ListedFile& file : listed_) PathOf(file);
  }
  SortListedFiles(listed_, column, sortAscending_);
  fileList_->header()->setSortIndicatorShown(true);
  fileList_->header()->setSortIndicator(section, sortAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
  ShowListPage(1);
}

void ResultsPage::OnFileRowSelected() {
  const QList<QTreeWidgetItem*> selected = fileList_->selectedItems();
  if (selected.isEmpty()) return;
  const size_t index = selected.front()->data(0, kListIndexRole).toULongLong();
  if (index < listed_.size()) PreviewInPane(root_, previewEdit_, session_, listed_[index].record);
}

void ResultsPage::OnFileRowActivated(QTreeWidgetItem* row) {
  const size_t index = row->data(0, kListIndexRole).toULongLong();
  if (index >= listed_.size()) return;
  std::vector<FoundItemRecord> records;
  records.reserve(listed_.size());
  for (const ListedFile& file : listed_) records.push_back(file.record);
  emit ModalStarted();
  {
    CPreviewWnd window(root_, session_, std::move(records), listed_[index].record);
    window.exec();
  }
  emit ModalEnded();
}

}  // namespace kestrova::ui
