// The results page of the main window: the type tree with its groups and
// counts, the paged and sortable file list, the checked files and the
// selection summary.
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
#include "ui/windows/CMainWnd.h"
#include "ui/windows/MainWndRoles.h"
#include "ui/workflow/MessageFormat.h"

namespace kestrova::ui {

namespace {

// One top-level group of the type tree: its node name, the object name of the group box holding
// its type options, and its caption key.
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

// For a group node this is the sum added up by BuildTypeTree; for a type node, that type's record
// count.
int CountOf(const QTreeWidgetItem* node) { return node->data(0, kFileCountRole).toInt(); }

}  // namespace

// Rebuilds the whole results page from the session's results: type map, tree, first list page and
// summary.
void CMainWnd::ShowResults() {
  fileList_->clear();
  previewEdit_->clear();
  listed_.clear();
  typeMap_ = BuildTypeMap(session_.results);
  tabRecover_->setEnabled(true);
  ShowResultsPage();
  BuildTypeTree();
  ShowListPage(1);
  UpdateSelectionSummary();
}

// Returns the first option whose userdata stands for the key, searching every category and
// skipping otherOption_. When nothing matches it falls back to otherOption_, so unknown types land
// under "other".
QCheckBox* CMainWnd::OptionForType(const std::string& typeKey) const {
  for (const auto& [category, group] : categories_) {
    for (QCheckBox* option : group->findChildren<QCheckBox*>()) {
      if (option != otherOption_ &&
          OptionStandsFor(option->property("userdata").toString().toStdString(), typeKey)) {
        return option;
      }
    }
  }
  return otherOption_;
}

void CMainWnd::BuildTypeTree() {
  // Resets every group: its type nodes are deleted, and it is hidden with a zero count until a
  // type is added below.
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
    QCheckBox* option = OptionForType(key);
    // Types whose option is unchecked get no node, so their records are not listed.
    if (option == nullptr || !option->isChecked()) continue;
    QTreeWidgetItem* groupNode = nullptr;
    // Walks up from the option until an ancestor's object name matches a group's options box; that
    // group's node receives the type.
    for (QWidget* w = option->parentWidget(); w != nullptr && groupNode == nullptr; w = w->parentWidget()) {
      for (const Group& group : kGroups) {
        if (w->objectName() == QLatin1String(group.options)) groupNode = typeTree_->FindNode(group.node);
      }
    }
    if (groupNode == nullptr) continue;
    const int count = static_cast<int>(records.size());
    // Types under "other" show their key in upper case: "xyz" with 3 records gives "XYZ Files
    // (3)".
    const QString text =
        option == otherOption_
            ? QStringLiteral("%1 Files (%2)").arg(Text(key).toUpper()).arg(count)
            : QStringLiteral("%1 (%2)").arg(Text(TrimOptionText(option->text().toStdString()))).arg(count);
    QTreeWidgetItem* node = typeTree_->AddNode(Text(key), text, option->icon(), groupNode);
    node->setData(0, kTypeKeyRole, Text(key));
    node->setData(0, kFileCountRole, count);
    // The group adds up its children's counts and becomes visible with its first type.
    groupNode->setData(0, kFileCountRole, CountOf(groupNode) + count);
    groupNode->setHidden(false);
  }
  SetGroupCaptions();
  // Selects the first visible group in kGroups order, which fills the list through the selection
  // handler.
  for (const Group& group : kGroups) {
    QTreeWidgetItem* node = typeTree_->FindNode(QString::fromLatin1(group.node));
    if (node != nullptr && !node->isHidden()) {
      typeTree_->setCurrentItem(node);
      break;
    }
  }
}

void CMainWnd::SetGroupCaptions() {
  if (typeTree_ == nullptr) return;
  for (const Group& group : kGroups) {
    QTreeWidgetItem* node = typeTree_->FindNode(QString::fromLatin1(group.node));
    if (node == nullptr) continue;
    const QString caption = MessageText(group.caption);
    // Hidden or empty groups show the bare caption; the others show "caption (count)".
    node->setText(0, node->isHidden() || node->childCount() == 0
                         ? caption
                         : QStringLiteral("%1 (%2)").arg(caption).arg(CountOf(node)));
  }
}

void CMainWnd::OnTypeNodeSelected() {
  const QList<QTreeWidgetItem*> selected = typeTree_->selectedItems();
  listed_.clear();
  if (!selected.isEmpty()) ListRecordsOf(selected.front());
  // The order the user chose holds for every type they look at.
  if (sorted_) {
    // Paths are filled in lazily by PathOf, so a path sort has to resolve them all first.
    if (sortColumn_ == ListColumn::kPath) {
      for (ListedFile& file : listed_) PathOf(file);
    }
    SortListedFiles(listed_, sortColumn_, sortAscending_);
  }
  ShowListPage(1);
}

// A group recurses into its type nodes, and a type node lists its records from typeMap_; a key
// missing from the map lists nothing.
void CMainWnd::ListRecordsOf(QTreeWidgetItem* node) {
  if (node->childCount() > 0) {
    for (int i = 0; i < node->childCount(); ++i) ListRecordsOf(node->child(i));
    return;
  }
  auto found = typeMap_.find(node->data(0, kTypeKeyRole).toString().toStdString());
  if (found == typeMap_.end()) return;
  for (const FoundItemRecord& record : found->second) listed_.push_back({record, {}, false});
}

std::string CMainWnd::PathOf(ListedFile& file) {
  // The path is built once per listed file and cached. It is "/" with the engine's folders
  // appended only when the engine is found and GetFolderPath returns 0; otherwise it stays "/".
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

void CMainWnd::ShowListPage(int page) {
  // Set while filling, so the check states set below don't reach OnListItemChanged as user clicks.
  fillingList_ = true;
  fileList_->clear();
  // The page is clamped to 1 through the page count, so ShowListPage(listPage_) stays valid after
  // the list shrinks.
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
    // Each row keeps its index into listed_ so that the handlers find the record whatever page is
    // shown.
    row->setData(0, kListIndexRole, static_cast<qulonglong>(i));
    row->setToolTip(0, path + name);
    row->setToolTip(4, path + name);
  }
  filePages_->SetPageCount(PageCountOf(listed_.size()));
  filePages_->SetCurrentPage(listPage_);
  fillingList_ = false;
  RefreshListChecks();
}

void CMainWnd::OnListItemChanged(QTreeWidgetItem* row, int column) {
  // Only check changes in the first column count, and only outside ShowListPage's filling.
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
  UpdateSelectionSummary();
}

void CMainWnd::OnTypeNodeChecked(QTreeWidgetItem* node, bool checked) {
  std::vector<ListedFile> affected;
  // Lists the node's records into a scratch vector by swapping it with listed_, so the files on
  // show stay as they were.
  std::swap(affected, listed_);
  ListRecordsOf(node);
  std::swap(affected, listed_);
  for (const ListedFile& file : affected) {
    checked ? session_.Check(file.record) : session_.Uncheck(file.record);
  }
  ShowListPage(listPage_);
  UpdateSelectionSummary();
}

void CMainWnd::OnAllListRowsClicked(bool checked) {
  // Checks or unchecks every listed file on all pages, not only the page shown.
  for (const ListedFile& file : listed_)
    checked ? session_.Check(file.record) : session_.Uncheck(file.record);
  ShowListPage(listPage_);
  UpdateSelectionSummary();
}

// The header box is checked when every file of the list is, whatever page
// shows them.
void CMainWnd::RefreshListChecks() {
  // An empty list leaves the header box unchecked.
  bool all = !listed_.empty();
  for (const ListedFile& file : listed_) all = all && session_.IsChecked(file.record);
  chkAllListSel_->setChecked(all);
}

void CMainWnd::OnHeaderClicked(int section) {
  if (section < 0 || section >= static_cast<int>(std::size(kColumns))) return;
  const ListColumn column = kColumns[section];
  // Clicking the sorted column again flips the order, and a new column starts ascending.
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

void CMainWnd::OnFileRowSelected() {
  const QList<QTreeWidgetItem*> selected = fileList_->selectedItems();
  if (selected.isEmpty()) return;
  const size_t index = selected.front()->data(0, kListIndexRole).toULongLong();
  if (index < listed_.size()) PreviewInPane(this, previewEdit_, session_, listed_[index].record);
}

void CMainWnd::OnFileRowActivated(QTreeWidgetItem* row) {
  const size_t index = row->data(0, kListIndexRole).toULongLong();
  if (index >= listed_.size()) return;
  // The preview window gets a copy of every listed record in the current order, together with the
  // record that was activated.
  std::vector<FoundItemRecord> records;
  records.reserve(listed_.size());
  for (const ListedFile& file : listed_) records.push_back(file.record);
  BeginModal();
  {
    CPreviewWnd window(this, session_, std::move(records), listed_[index].record);
    window.exec();
  }
  EndModal();
}

void CMainWnd::UpdateSelectionSummary() {
  // With nothing checked, Recover is disabled and the summary shows the empty text; otherwise it
  // shows the total size and the count of checked files.
  if (session_.checked.empty()) {
    btnRecover_->setEnabled(false);
    selectedFileInfo_->setText(MessageText("MSG0803"));
    return;
  }
  btnRecover_->setEnabled(true);
  const std::string size = FormatSize(static_cast<int64_t>(session_.CheckedBytes()));
  selectedFileInfo_->setText(
      Text(FillIn(MessageText("MSG0804").toStdString(), {size, std::to_string(session_.checked.size())})));
}

}  // namespace kestrova::ui
