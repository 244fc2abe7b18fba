#pragma once
// The results page of the main window: the type tree with its groups and
// counts, the paged and sortable file list, the preview of the selected
// file and the checks of the files to recover.
#include <QObject>
#include <string>
#include <vector>

#include "ui/skin/ControlMap.h"
#include "ui/workflow/FileListOrder.h"
#include "ui/workflow/ResultTypes.h"

class QCheckBox;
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
  // Empties the tree and the list: the results are gone.
  void Clear();
  // Re-reads the group captions from the current language.
  void OnLanguageChanged();

 signals:
  // The checked files changed.
  void CheckedChanged();
  // A window that reads the session's entries opens or has closed.
  void ModalStarted();
  void ModalEnded();

 private:
  void BuildTypeTree();
  void SetGroupCaptions();
  void OnTypeNodeSelected();
  void ListRecordsOf(QTreeWidgetItem* node);
  void ShowListPage(int page);
  void OnListItemChanged(QTreeWidgetItem* row, int column);
  void OnTypeNodeChecked(QTreeWidgetItem* node, bool checked);
  void OnAllListRowsClicked(bool checked);
  void OnHeaderClicked(int section);
  void OnFileRowSelected();
  void OnFileRowActivated(QTreeWidgetItem* row);
  void RefreshListChecks();
  std::string PathOf(ListedFile& file);

  QWidget* root_;
  RecoverySession& session_;
  const ModeBar& modes_;
  ControlMap controls_;
  CFileTreeUI* typeTree_ = nullptr;
  QTreeWidget* fileList_ = nullptr;
  QCheckBox* chkAllListSel_ = nullptr;
  CPaginationUI* filePages_ = nullptr;
  QTextEdit* previewEdit_ = nullptr;

  TypeMap typeMap_;
  std::vector<ListedFile> listed_;  // the files of the selected tree node
  ListColumn sortColumn_ = ListColumn::kFileName;
  bool sortAscending_ = true;
  bool sorted_ = false;
  int listPage_ = 1;
  bool fillingList_ = false;
};

}  // namespace kestrova::ui
