/*
 * Turns the session's found records into the results page. BuildFiles pairs each record with its
 * rebuilt folder path in files_, then keeps the indexes of those whose type option is checked in
 * shown_ and byType_; BuildTypeTree and BuildFolderTree build both views from those indexes.
 * Selecting a node gathers its files into nodeFiles_, ApplyFilterAndOrder filters and sorts them
 * into listed_, and ShowListPage renders one page of listed_. Checks live in the session rather
 * than in the widgets: each check change is written to the session, and then the list and
 * SyncTreeChecks re-read it.
 */
#include "ui/windows/ResultsPage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTextEdit>
#include <QTreeWidget>
#include <set>

#include "core/Format.h"
#include "core/RecordState.h"
#include "ui/controls/CFileTreeUI.h"
#include "ui/controls/CPaginationUI.h"
#include "ui/preview/CPreviewWnd.h"
#include "ui/preview/PreviewPane.h"
#include "ui/skin/LanguageTexts.h"
#include "ui/skin/SkinPackage.h"
#include "ui/windows/MainWndRoles.h"
#include "ui/windows/ModeBar.h"
#include "ui/workflow/LocaleText.h"
#include "ui/workflow/MessageFormat.h"
#include "ui/workflow/RecordStateText.h"
#include "ui/workflow/RecoverySession.h"

namespace kestrova::ui {

namespace {

// Ties a type-tree node's name to the ModeBar group box holding its options and to the message key
// of its caption.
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
constexpr ListColumn kColumns[] = {ListColumn::kFileName,     ListColumn::kState,       ListColumn::kSize,
                                   ListColumn::kModifiedTime, ListColumn::kCreatedTime, ListColumn::kPath,
                                   ListColumn::kType};
// These are indexes into kColumns and must stay on kState and kPath if the columns are reordered.
constexpr int kStateColumn = 1;
constexpr int kPathColumn = 5;

// The folder node of the files that never had one: found by their content.
const QString kNoFolder = QStringLiteral("\x01");

QString Text(const std::string& text) { return QString::fromStdString(text); }
QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// An item with no stored count reads as 0.
int CountOf(const QTreeWidgetItem* node) { return node->data(0, kFileCountRole).toInt(); }

// Marks a filter field whose text is neither empty nor readable.
void MarkInvalid(QLineEdit* field, bool invalid) {
  // Returning early avoids a needless restyle. When the property does change, unpolish and polish
  // make the style sheet re-evaluate rules keyed on it.
  if (field->property("invalid").toBool() == invalid) return;
  field->setProperty("invalid", invalid);
  field->style()->unpolish(field);
  field->style()->polish(field);
}

}  // namespace

ResultsPage::ResultsPage(QWidget* root, RecoverySession& session, const ModeBar& modes)
    : QObject(root), root_(root), session_(session), modes_(modes), controls_(root) {
  viewByType_ = controls_.Need<QPushButton>(QStringLiteral("ViewByType"));
  viewByFolder_ = controls_.Need<QPushButton>(QStringLiteral("ViewByFolder"));
  views_ = controls_.Need<QStackedWidget>(QStringLiteral("ResultViews"));
  typeTree_ = controls_.Need<CFileTreeUI>(QStringLiteral("TypeTree"));
  folderTree_ = controls_.Need<CFileTreeUI>(QStringLiteral("FolderTree"));
  filterName_ = controls_.Need<QLineEdit>(QStringLiteral("FilterName"));
  filterMinSize_ = controls_.Need<QLineEdit>(QStringLiteral("FilterMinSize"));
  filterMaxSize_ = controls_.Need<QLineEdit>(QStringLiteral("FilterMaxSize"));
  filterFrom_ = controls_.Need<QLineEdit>(QStringLiteral("FilterFrom"));
  filterTo_ = controls_.Need<QLineEdit>(QStringLiteral("FilterTo"));
  filterCount_ = controls_.Need<QLabel>(QStringLiteral("FilterCount"));
  fileList_ = controls_.Need<QTreeWidget>(QStringLiteral("FileList"));
  chkAllListSel_ = controls_.Need<QCheckBox>(QStringLiteral("ChkAllListSel"));
  filePages_ = controls_.Need<CPaginationUI>(QStringLiteral("FilePages"));
  previewEdit_ = controls_.Need<QTextEdit>(QStringLiteral("PreviewEdit"));
  // The list takes what the window gains; the side column keeps its width
  // until the user drags it. Sizes the user chose come back with the window.
  if (auto* split = controls_.Need<QSplitter>(QStringLiteral("ResultSplitter"))) {
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 1000});
  }
  if (auto* side = controls_.Need<QSplitter>(QStringLiteral("SideSplitter"))) {
    // Half for the preview: a picture and the note under it need the height.
    side->setStretchFactor(0, 1);
    side->setStretchFactor(1, 1);
    side->setSizes({250, 250});
  }
  // Room for a whole date and time; names and paths take what is left.
  const int widths[] = {170, 150, 76, 140, 140, 150};
  for (int column = 0; column < static_cast<int>(std::size(widths)); ++column) {
    fileList_->setColumnWidth(column, widths[column]);
  }
  // A click on a column's header sorts by it; the arrow shows the order.
  fileList_->header()->setSectionsClickable(true);
  // The indicator stays hidden until the first header click turns it on in OnHeaderClicked.
  fileList_->header()->setSortIndicatorShown(false);
  // Lets eventFilter catch Space before the list handles it.
  fileList_->installEventFilter(this);

  connect(viewByType_, &QAbstractButton::clicked, this, [this] { ShowView(false); });
  connect(viewByFolder_, &QAbstractButton::clicked, this, [this] { ShowView(true); });
  for (CFileTreeUI* tree : {typeTree_, folderTree_}) {
    // Both builds change the selection of both trees, so only the visible tree's changes may
    // refill the list.
    connect(tree, &QTreeWidget::itemSelectionChanged, this, [this, tree] {
      if (tree == CurrentTree()) OnNodeSelected();
    });
    connect(tree, &CFileTreeUI::CheckBoxSelectChanged, this, &ResultsPage::OnNodeChecked);
  }
  for (QLineEdit* field : {filterName_, filterMinSize_, filterMaxSize_, filterFrom_, filterTo_})
    connect(field, &QLineEdit::textChanged, this, &ResultsPage::OnFilterEdited);
  connect(fileList_, &QTreeWidget::itemChanged, this, &ResultsPage::OnListItemChanged);
  connect(fileList_, &QTreeWidget::itemSelectionChanged, this, &ResultsPage::OnFileRowSelected);
  connect(fileList_, &QTreeWidget::itemDoubleClicked, this, &ResultsPage::OnFileRowActivated);
  connect(chkAllListSel_, &QCheckBox::clicked, this, &ResultsPage::OnAllListRowsClicked);
  connect(fileList_->header(), &QHeaderView::sectionClicked, this, &ResultsPage::OnHeaderClicked);
  // A page change re-renders listed_ without filtering or sorting again.
  connect(filePages_, &CPaginationUI::UpdatePage, this, &ResultsPage::ShowListPage);
}

// BuildFiles must come first, because both tree builds read shown_ and byType_.
void ResultsPage::ShowResults() {
  previewEdit_->clear();
  BuildFiles();
  BuildTypeTree();
  BuildFolderTree();
  // Listed from the node now current, whether or not the selection changed:
  // a tree rebuilt over the same node raises no selection signal, and the
  // list would keep the files of the last scan.
  OnNodeSelected();
}

// Rebuilding from empty data leaves every type group hidden and the folder tree with no nodes at
// all.
void ResultsPage::Clear() {
  previewEdit_->clear();
  files_.clear();
  shown_.clear();
  byType_.clear();
  BuildTypeTree();
  BuildFolderTree();
  OnNodeSelected();
}

void ResultsPage::OnLanguageChanged() {
  SetGroupCaptions();
  if (QTreeWidgetItem* none = folderTree_->FindNode(kNoFolder)) none->setText(0, MessageText("MSG0820"));
  // Re-renders the current page so the state texts and dates use the new language.
  ShowListPage(listPage_);
}

// Any current widget other than the folder tree counts as the type view.
QTreeWidget* ResultsPage::CurrentTree() const {
  return views_->currentWidget() == folderTree_ ? folderTree_ : typeTree_;
}

void ResultsPage::ShowView(bool byFolder) {
  viewByType_->setChecked(!byFolder);
  viewByFolder_->setChecked(byFolder);
  views_->setCurrentWidget(byFolder ? static_cast<QWidget*>(folderTree_) : typeTree_);
  OnNodeSelected();
}

// Each path starts as "/" and gets the engine's folder string appended only when GetFolderPath
// returns 0. Records whose type has no option, or an unchecked one, stay in files_ but go into
// neither shown_ nor byType_.
void ResultsPage::BuildFiles() {
  files_.clear();
  shown_.clear();
  byType_.clear();
  files_.reserve(session_.results.size());
  for (const FoundItemRecord& record : session_.results) {
    ListedFile file{record, {}, true};
    // Built by appending: assigning a literal here trips a false overlap
    // warning of the optimiser.
    file.path.assign(1, '/');
    std::string folders;
    if (IFileRecoveryParse* engine = session_.EngineOf(record);
        engine != nullptr && engine->GetFolderPath(&file.record, folders) == 0) {
      file.path.append(folders);
    }
    files_.push_back(std::move(file));
  }
  // Indexes are stored instead of copies. shown_ keeps result order, while byType_ is ordered by
  // key because it is a std::map.
  for (size_t i = 0; i < files_.size(); ++i) {
    const std::string key = TypeKeyOf(files_[i].record.Name());
    QCheckBox* option = modes_.OptionForType(key);
    if (option == nullptr || !option->isChecked()) continue;
    shown_.push_back(i);
    byType_[key].push_back(i);
  }
}

// Resets all six groups first: children deleted, hidden, count 0, unchecked. Only groups that
// receive a type node below become visible again.
void ResultsPage::BuildTypeTree() {
  for (const Group& group : kGroups) {
    QTreeWidgetItem* node = typeTree_->FindNode(QString::fromLatin1(group.node));
    if (node == nullptr) continue;
    qDeleteAll(node->takeChildren());
    node->setHidden(true);
    node->setData(0, kFileCountRole, 0);
    typeTree_->ShowCheckState(node, Qt::Unchecked);
  }
  for (const auto& [key, indexes] : byType_) {
    // This is never null, because BuildFiles files a key only when its option exists and is
    // checked.
    QCheckBox* option = modes_.OptionForType(key);
    QTreeWidgetItem* groupNode = nullptr;
    // Walks up the option's ancestors, since the option may sit in frames or layouts inside its
    // group box. The first ancestor named as a group's options box decides the group.
    for (QWidget* w = option->parentWidget(); w != nullptr && groupNode == nullptr; w = w->parentWidget()) {
      for (const Group& group : kGroups) {
        if (w->objectName() == QLatin1String(group.options)) groupNode = typeTree_->FindNode(group.node);
      }
    }
    // A key whose option lies in no known group gets no node. Its files are still in shown_, so
    // the folder view still lists them.
    if (groupNode == nullptr) continue;
    const int count = static_cast<int>(indexes.size());
    // Named with the group captions below.
    QTreeWidgetItem* node = typeTree_->AddNode(Text(key), QString(), option->icon(), groupNode);
    node->setData(0, kTypeKeyRole, Text(key));
    node->setData(0, kFileCountRole, count);
    // Counts add up across keys: for example, 4 files of one type and 2 of another give the group
    // 6.
    groupNode->setData(0, kFileCountRole, CountOf(groupNode) + count);
    groupNode->setHidden(false);
  }
  SetGroupCaptions();
  QTreeWidgetItem* first = nullptr;
  for (const Group& group : kGroups) {
    QTreeWidgetItem* node = typeTree_->FindNode(QString::fromLatin1(group.node));
    if (node != nullptr && !node->isHidden() && first == nullptr) first = node;
  }
  // The first visible group in kGroups order becomes current, and with none visible the selection
  // is cleared.
  typeTree_->setCurrentItem(first);
  if (first == nullptr) typeTree_->clearSelection();
  SyncTreeChecks();
}

// The folders the engines rebuilt, each node listing the files in it and
// below it; files found by their content have a node of their own.
void ResultsPage::BuildFolderTree() {
  folderTree_->clear();
  // With nothing shown, the tree stays empty, without even a root node.
  if (shown_.empty()) return;
  const QIcon folderIcon(SkinPackage::Embedded().Pixmap(QStringLiteral("FileIcon/folder.png")));
  QTreeWidgetItem* rootNode = folderTree_->AddNode(QStringLiteral("/"), QStringLiteral("/"), folderIcon);
  rootNode->setData(0, kFolderPathRole, QStringLiteral("/"));
  // Maps each folder path with a trailing '/' to its node, so that shared prefixes reuse one node.
  std::map<QString, QTreeWidgetItem*> nodes{{QStringLiteral("/"), rootNode}};
  std::map<QTreeWidgetItem*, int> counts;
  QTreeWidgetItem* noFolder = nullptr;
  for (const size_t index : shown_) {
    const ListedFile& file = files_[index];
    // Carved files go only under their own node and are not counted under the root.
    if (StateOf(file.record).origin == RecordOrigin::kCarved) {
      if (noFolder == nullptr) {
        noFolder =
            folderTree_->AddNode(kNoFolder, MessageText("MSG0820"),
                                 QIcon(SkinPackage::Embedded().Pixmap(QStringLiteral("State/carved.png"))));
        noFolder->setData(0, kFolderPathRole, kNoFolder);
      }
      ++counts[noFolder];
      continue;
    }
    QString path = QStringLiteral("/");
    QTreeWidgetItem* parent = rootNode;
    ++counts[rootNode];
    // For example, "/DCIM/Camera" splits into "DCIM" and "Camera". That creates or reuses "/DCIM/"
    // and "/DCIM/Camera/", and each of those nodes plus the root counts the file once.
    for (const QString& part : Text(file.path).split(u'/', Qt::SkipEmptyParts)) {
      path += part + u'/';
      // The reference inserts a null entry for a new path, which is then filled in place.
      QTreeWidgetItem*& node = nodes[path];
      if (node == nullptr) {
        node = folderTree_->AddNode(path, part, folderIcon, parent);
        node->setData(0, kFolderPathRole, path);
        node->setToolTip(0, path);
      }
      ++counts[node];
      parent = node;
    }
  }
  for (auto& [node, count] : counts) {
    node->setData(0, kFileCountRole, count);
    const QString name = node == rootNode ? QStringLiteral("/") : node->text(0);
    // Each node's count covers its own files and all files below it.
    node->setText(0, QStringLiteral("%1 (%2)").arg(name).arg(count));
  }
  rootNode->setExpanded(true);
  folderTree_->setCurrentItem(rootNode);
  SyncTreeChecks();
}

// Types with a real option take its trimmed text. Types that fell back to the "other" option are
// named from their key instead.
QString ResultsPage::TypeCaption(const std::string& key) const {
  QCheckBox* option = modes_.OptionForType(key);
  if (option == nullptr) return Text(key);
  if (option != modes_.OtherOption()) return Text(TrimOptionText(option->text().toStdString()));
  // Names without an extension are filed under the key "unknow"; the tree
  // says what they are.
  if (key == "unknow") return MessageText("MSG0832");
  return Text(TypeNameText("ExtensionFiles", "%1 Files")).arg(Text(key).toUpper());
}

void ResultsPage::SetGroupCaptions() {
  for (const Group& group : kGroups) {
    QTreeWidgetItem* node = typeTree_->FindNode(QString::fromLatin1(group.node));
    if (node == nullptr) continue;
    for (int i = 0; i < node->childCount(); ++i) {
      QTreeWidgetItem* type = node->child(i);
      const QString text = QStringLiteral("%1 (%2)")
                               .arg(TypeCaption(type->data(0, kTypeKeyRole).toString().toStdString()))
                               .arg(CountOf(type));
      type->setText(0, text);
      type->setToolTip(0, text);
    }
    const QString caption = MessageText(group.caption);
    node->setText(0, node->isHidden() || node->childCount() == 0
                         ? caption
                         : QStringLiteral("%1 (%2)").arg(caption).arg(CountOf(node)));
  }
}

// Folder nodes match by prefix of the file path. The trailing '/' of each node path keeps "/A/"
// from matching "/AB", and the root "/" matches every non-carved file. Group nodes recurse into
// their type children, and leaf type nodes look up their key in byType_.
void ResultsPage::CollectFiles(QTreeWidgetItem* node, std::vector<size_t>& out) const {
  if (node == nullptr) return;
  if (node->treeWidget() == folderTree_) {
    const QString folder = node->data(0, kFolderPathRole).toString();
    for (const size_t index : shown_) {
      const ListedFile& file = files_[index];
      const bool carved = StateOf(file.record).origin == RecordOrigin::kCarved;
      if (folder == kNoFolder ? carved : (!carved && Text(file.path).startsWith(folder)))
        out.push_back(index);
    }
    return;
  }
  if (node->childCount() > 0) {
    for (int i = 0; i < node->childCount(); ++i) CollectFiles(node->child(i), out);
    return;
  }
  const auto found = byType_.find(node->data(0, kTypeKeyRole).toString().toStdString());
  if (found != byType_.end()) out.insert(out.end(), found->second.begin(), found->second.end());
}

void ResultsPage::OnNodeSelected() {
  nodeFiles_.clear();
  const QList<QTreeWidgetItem*> selected = CurrentTree()->selectedItems();
  // Only the first selected node is listed, and with none selected the list becomes empty.
  if (!selected.isEmpty()) CollectFiles(selected.front(), nodeFiles_);
  ApplyFilterAndOrder();
}

void ResultsPage::OnFilterEdited() {
  ListFilter filter;
  filter.name = filterName_->text().trimmed().toStdString();
  const auto size = [](QLineEdit* field, std::optional<uint64_t>& out) {
    MarkInvalid(field, !ParseSizeText(field->text().toStdString(), out));
  };
  const auto date = [](QLineEdit* field, bool endOfDay, std::optional<uint64_t>& out) {
    MarkInvalid(field, !ParseDateText(field->text().toStdString(), endOfDay, out));
  };
  size(filterMinSize_, filter.minBytes);
  size(filterMaxSize_, filter.maxBytes);
  date(filterFrom_, false, filter.fromTime);
  date(filterTo_, true, filter.toTime);
  // The new filter replaces the old one whole, even when some fields were marked invalid.
  filter_ = std::move(filter);
  ApplyFilterAndOrder();
}

// The list shows the selected node's files that pass the filter, in the
// order the user chose; the order holds for every node they look at.
void ResultsPage::ApplyFilterAndOrder() {
  listed_.clear();
  for (const size_t index : nodeFiles_) {
    // Whole ListedFile values are copied, so listed_ stays valid on its own until the next call.
    if (filter_.Matches(files_[index].record)) listed_.push_back(files_[index]);
  }
  // Until the first header click, files keep the order CollectFiles produced.
  if (sorted_) SortListedFiles(listed_, sortColumn_, sortAscending_);
  // The count label stays blank without a filter. With one, the message is filled with the number
  // passed and the number under the node.
  filterCount_->setText(
      filter_.Empty() ? QString()
                      : Text(FillIn(MessageText("MSG0819").toStdString(),
                                    {std::to_string(listed_.size()), std::to_string(nodeFiles_.size())})));
  // Any change of node, filter or order goes back to page 1.
  ShowListPage(1);
}

void ResultsPage::ShowListPage(int page) {
  // setCheckState below raises itemChanged. This flag keeps OnListItemChanged from writing those
  // initial states back into the session.
  fillingList_ = true;
  fileList_->clear();
  listPage_ = std::clamp(page, 1, PageCountOf(listed_.size()));
  size_t first = 0, last = 0;
  PageRange(listed_.size(), listPage_, first, last);
  const SkinPackage& skin = SkinPackage::Embedded();
  for (size_t i = first; i < last; ++i) {
    const ListedFile& file = listed_[i];
    const FoundItemRecord& r = file.record;
    const RecordState state = StateOf(r);
    const QString name = Text(r.Name());
    const QString path = Text(file.path);
    auto* row = new QTreeWidgetItem(
        fileList_,
        {name, StateText(state), r.isFolder != 0 ? QString() : SizeText(static_cast<int64_t>(r.fileSize)),
         DateTimeText(r.writeTime), DateTimeText(r.creationTime), path, Text(TypeColumnText(r))});
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(0, session_.IsChecked(r) ? Qt::Checked : Qt::Unchecked);
    // Rows store their index into listed_ rather than into files_, so each row finds its record on
    // any page.
    row->setData(0, kListIndexRole, static_cast<qulonglong>(i));
    row->setIcon(kStateColumn, QIcon(skin.Pixmap(StateIconName(state))));
    row->setToolTip(kStateColumn, StateExplanation(state));
    row->setToolTip(0, path + name);
    row->setToolTip(kPathColumn, path + name);
  }
  filePages_->SetPageCount(PageCountOf(listed_.size()));
  filePages_->SetCurrentPage(listPage_);
  fillingList_ = false;
  RefreshListChecks();
}

void ResultsPage::OnListItemChanged(QTreeWidgetItem* row, int column) {
  // Only the check column, and only changes made by the user or by eventFilter, are stored.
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
  SyncTreeChecks();
  emit CheckedChanged();
}

void ResultsPage::OnNodeChecked(QTreeWidgetItem* node, bool checked) {
  std::vector<size_t> affected;
  CollectFiles(node, affected);
  for (const size_t index : affected) {
    // This covers every file under the node, including those the filter currently hides.
    checked ? session_.Check(files_[index].record) : session_.Uncheck(files_[index].record);
  }
  ShowListPage(listPage_);
  SyncTreeChecks();
  emit CheckedChanged();
}

void ResultsPage::OnAllListRowsClicked(bool checked) {
  // This covers all of listed_ across every page, not just the page shown.
  for (const ListedFile& file : listed_)
    checked ? session_.Check(file.record) : session_.Uncheck(file.record);
  ShowListPage(listPage_);
  SyncTreeChecks();
  emit CheckedChanged();
}

// The header box is checked when every file of the list is, whatever page
// shows them.
void ResultsPage::RefreshListChecks() {
  // An empty list leaves the header box unchecked.
  bool all = !listed_.empty();
  for (const ListedFile& file : listed_) all = all && session_.IsChecked(file.record);
  chkAllListSel_->setChecked(all);
}

// Each node of both trees shows whether all, some or none of its files are
// checked, however they were checked.
void ResultsPage::SyncTreeChecks() {
  for (CFileTreeUI* tree : {typeTree_, folderTree_}) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i) SyncNode(tree, tree->topLevelItem(i));
  }
}

// In the type tree, a group node's state comes from its children. Leaf nodes and every folder node
// count their own files through CollectFiles: for example, 3 of 5 checked gives PartiallyChecked.
// Folder children are still synced first so the whole tree is updated.
Qt::CheckState ResultsPage::SyncNode(CFileTreeUI* tree, QTreeWidgetItem* node) {
  Qt::CheckState state = Qt::Unchecked;
  if (tree == typeTree_ && node->childCount() > 0) {
    bool all = true, any = false;
    for (int i = 0; i < node->childCount(); ++i) {
      const Qt::CheckState child = SyncNode(tree, node->child(i));
      all = all && child == Qt::Checked;
      any = any || child != Qt::Unchecked;
    }
    state = all ? Qt::Checked : (any ? Qt::PartiallyChecked : Qt::Unchecked);
  } else {
    for (int i = 0; i < node->childCount(); ++i) SyncNode(tree, node->child(i));
    std::vector<size_t> files;
    CollectFiles(node, files);
    size_t checked = 0;
    for (const size_t index : files) checked += session_.IsChecked(files_[index].record) ? 1 : 0;
    state = files.empty() || checked == 0 ? Qt::Unchecked
                                          : (checked == files.size() ? Qt::Checked : Qt::PartiallyChecked);
  }
  // A hidden node always shows unchecked, whatever its files say.
  if (node->isHidden()) state = Qt::Unchecked;
  tree->ShowCheckState(node, state);
  return state;
}

void ResultsPage::OnHeaderClicked(int section) {
  if (section < 0 || section >= static_cast<int>(std::size(kColumns))) return;
  const ListColumn column = kColumns[section];
  // Clicking the same column again flips the direction, and a new column starts ascending. For
  // example, clicking Size twice sorts largest first.
  sortAscending_ = sorted_ && column == sortColumn_ ? !sortAscending_ : true;
  sortColumn_ = column;
  sorted_ = true;
  fileList_->header()->setSortIndicatorShown(true);
  fileList_->header()->setSortIndicator(section, sortAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
  ApplyFilterAndOrder();
}

// Space toggles the check of the current row, as in any list with boxes.
bool ResultsPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fileList_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
    if (QTreeWidgetItem* row = fileList_->currentItem()) {
      // Changing the check raises itemChanged, so OnListItemChanged stores the new state in the
      // session. Returning true stops the list from also handling the key.
      row->setCheckState(0, row->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

void ResultsPage::OnFileRowSelected() {
  const QList<QTreeWidgetItem*> selected = fileList_->selectedItems();
  if (selected.isEmpty()) return;
  const size_t index = selected.front()->data(0, kListIndexRole).toULongLong();
  // The index is checked against listed_, since the row may belong to a list built before the last
  // change.
  if (index < listed_.size()) PreviewInPane(root_, previewEdit_, session_, listed_[index].record);
}

void ResultsPage::OnFileRowActivated(QTreeWidgetItem* row) {
  const size_t index = row->data(0, kListIndexRole).toULongLong();
  if (index >= listed_.size()) return;
  std::vector<FoundItemRecord> records;
  records.reserve(listed_.size());
  // The window receives the whole filtered, ordered list so it can step through it from the
  // activated file.
  for (const ListedFile& file : listed_) records.push_back(file.record);
  emit ModalStarted();
  {
    CPreviewWnd window(root_, session_, std::move(records), listed_[index].record);
    window.exec();
  }
  emit ModalEnded();
}

}  // namespace kestrova::ui
