#pragma once
// The results page of the main window: the views by type and by original
// folder, the filter bar, the paged and sortable file list with each file's
// state, the preview of the selected file and the checks of the files to
// recover, kept in step between the tree and the list.
#include <QObject>
#include <map>
#include <string>
#include <vector>

#include "ui/skin/ControlMap.h"
#include "ui/workflow/FileListOrder.h"
#include "ui/workflow/ListFilter.h"
#include "ui/workflow/ResultTypes.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace kestrova::ui {

class CFileTreeUI;
class CPaginationUI;
class ModeBar;
class RecoverySession;

class ResultsPage : public QObject {
  Q_OBJECT
 public:
  // Binds the controls found under `root`; the records are those of
  // `session`, grouped as the options of `modes` say.
  ResultsPage(QWidget* root, RecoverySession& session, const ModeBar& modes);

  const QStringList& Missing() const { return controls_.Missing(); }

  // Lists the session's results anew, from the first page of the first group.
  void ShowResults();
  // Empties the views and the list: the results are gone.
  void Clear();
  // Re-reads the captions and the list's texts from the current language.
  void OnLanguageChanged();
  // How many files the views offer (the chosen types of the results).
  size_t ShownCount() const { return shown_.size(); }

 signals:
  // The checked files changed.
  void CheckedChanged();
  // A window that reads the session's entries opens or has closed.
  void ModalStarted();
  void ModalEnded();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildFiles();
  void BuildTypeTree();
  void BuildFolderTree();
  // The group nodes' and type nodes' texts, in the current language.
  void SetGroupCaptions();
  QString TypeCaption(const std::string& key) const;
  void ShowView(bool byFolder);
  void OnNodeSelected();
  // The files (indexes into files_) under a node of the current view.
  void CollectFiles(QTreeWidgetItem* node, std::vector<size_t>& out) const;
  void ApplyFilterAndOrder();
  void OnFilterEdited();
  void ShowListPage(int page);
  void OnListItemChanged(QTreeWidgetItem* row, int column);
  void OnNodeChecked(QTreeWidgetItem* node, bool checked);
  void OnAllListRowsClicked(bool checked);
  void OnHeaderClicked(int section);
  void OnFileRowSelected();
  void OnFileRowActivated(QTreeWidgetItem* row);
  void RefreshListChecks();
  void SyncTreeChecks();
  Qt::CheckState SyncNode(CFileTreeUI* tree, QTreeWidgetItem* node);
  QTreeWidget* CurrentTree() const;

  QWidget* root_;
  RecoverySession& session_;
  const ModeBar& modes_;
  ControlMap controls_;
  QAbstractButton* viewByType_ = nullptr;
  QAbstractButton* viewByFolder_ = nullptr;
  QStackedWidget* views_ = nullptr;
  CFileTreeUI* typeTree_ = nullptr;
  CFileTreeUI* folderTree_ = nullptr;
  QLineEdit* filterName_ = nullptr;
  QLineEdit* filterMinSize_ = nullptr;
  QLineEdit* filterMaxSize_ = nullptr;
  QLineEdit* filterFrom_ = nullptr;
  QLineEdit* filterTo_ = nullptr;
  QLabel* filterCount_ = nullptr;
  QTreeWidget* fileList_ = nullptr;
  QCheckBox* chkAllListSel_ = nullptr;
  CPaginationUI* filePages_ = nullptr;
  QTextEdit* previewEdit_ = nullptr;

  // Every result with its folder path, and the indexes of those of a chosen
  // type (what both views offer).
  std::vector<ListedFile> files_;
  std::vector<size_t> shown_;
  std::map<std::string, std::vector<size_t>> byType_;  // type key -> indexes into files_
  std::vector<size_t> nodeFiles_;                      // the files of the selected node
  std::vector<ListedFile> listed_;                     // those the filter lets through, in order
  ListFilter filter_;
  ListColumn sortColumn_ = ListColumn::kFileName;
  bool sortAscending_ = true;
  bool sorted_ = false;
  int listPage_ = 1;
  bool fillingList_ = false;
};

}  // namespace kestrova::ui
