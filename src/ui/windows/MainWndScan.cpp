// Scanning the chosen medium, collecting what was found, and recovering the
// checked files: the main window runs the progress windows and reacts to
// their results.
#include <QPushButton>
#include <QTextEdit>

#include "app/ScanResumeIndex.h"
#include "platform/BlockDevices.h"
#include "platform/FileHandle.h"
#include "ui/skin/LanguageTexts.h"
#include "ui/windows/CMainWnd.h"
#include "ui/windows/CMessageBox.h"
#include "ui/windows/CRecoverProcessWnd.h"
#include "ui/windows/CScanProcessWnd.h"
#include "ui/windows/CSearchProcessWnd.h"
#include "ui/windows/MediaPage.h"
#include "ui/windows/ModeBar.h"
#include "ui/windows/ResultsPage.h"
#include "ui/workflow/MessageFormat.h"
#include "ui/workflow/RecoverFolder.h"
#include "ui/workflow/SearchPattern.h"

namespace kestrova::ui {

namespace {

// What an engine for the entry opens: the whole disk for a partition (it
// reads at the partition's offset), or the image file.
std::string DeviceOf(const SourceEntry& entry) {
  return entry.IsImage() ? entry.imagePath : platform::DiskPath(entry.volume.diskNumber);
}

}  // namespace

// Reading a disk takes rights an ordinary user lacks on most systems; the
// scan would only fail with "could not be scanned", so say what is missing
// and how to get it.
bool CMainWnd::ReportMissingAccess(const std::vector<SourceEntry*>& entries) {
  for (const SourceEntry* entry : entries) {
    const std::string device = DeviceOf(*entry);
    platform::FileHandle probe;
    if (device.empty() || probe.OpenReadOnly(device) != kErrorAccessDenied) continue;
    CMessageBox::Show(CMessageBox::kWarning, this,
                      QString::fromStdString(FillIn(MessageText("MSG0506").toStdString(), {device})));
    return true;
  }
  return false;
}

void CMainWnd::ReleaseLastScan() {
  for (SourceEntry* entry : session_.scanned) {
    entry->engine.reset();
    if (entry->lastScanQuick && !entry->quickScanFolder.empty()) {
      ScanResumeIndex::Instance().DeleteScan(entry->quickScanFolder);
    }
    entry->lastScanQuick = false;
    entry->quickScanFolder.clear();
  }
  session_.scanned.clear();
}

void CMainWnd::OnScan() {
  std::vector<SourceEntry*> entries = media_->EntriesOfSelectedRow();
  if (entries.empty()) {
    CMessageBox::Show(CMessageBox::kInformation, this, MessageText("MSG0505"));
    return;
  }
  if (ReportMissingAccess(entries)) return;
  scanStartedFromFileTypes_ = CurrentPage() == kPageFileTypes;
  ReleaseLastScan();
  session_.scanned = entries;
  BeginModal();
  int result = 0;
  {
    CScanProcessWnd window(this, entries, IsDeep(modes_->Depth()));
    result = window.exec();
    scanStopped_ = window.Stopped();
    filesCounted_ = window.FilesCounted();
  }
  EndModal();  // the scan window noted each quick scan's folder in its entry
  if (result == CPopUpWnd::kResultFailed) {
    ForgetResults();
    if (!ReportMissingAccess(entries)) CMessageBox::Show(CMessageBox::kWarning, this, MessageText("MSG0504"));
  }
}

// The results of an earlier scan went with its engines when the new scan
// began; they can be neither shown nor recovered any more.
void CMainWnd::ForgetResults() {
  session_.results.clear();
  session_.checked.clear();
  results_->Clear();
  UpdateSelectionSummary();
  tabRecover_->setEnabled(false);
}

void CMainWnd::ShowResults() {
  results_->ShowResults();
  tabRecover_->setEnabled(true);
  ShowResultsPage();
  UpdateSelectionSummary();
}

void CMainWnd::RunSearchStep() {
  session_.checked.clear();
  UpdateSelectionSummary();
  session_.results.clear();
  std::vector<IFileRecoveryParse*> engines;
  std::vector<const SourceEntry*> sources;  // what the window names while it collects
  for (SourceEntry* entry : session_.scanned) {
    if (!entry->engine) continue;
    engines.push_back(entry->engine.get());
    sources.push_back(entry);
  }
  // Nothing was scanned (a scan cancelled before it began): nothing to show.
  if (engines.empty()) ForgetResults();
  BeginModal();
  {
    CSearchProcessWnd window(this, engines, BuildSearchPattern(modes_->ChosenExtensions()),
                             &session_.results);
    window.SetSources(std::move(sources));
    window.exec();
  }
  EndModal();
}

void CMainWnd::OnRecover() {
  if (session_.checked.empty()) return;
  if (!ChooseRecoverFolder(this, session_, session_.CheckedBytes())) return;
  BeginModal();
  {
    CRecoverProcessWnd window(this, session_);
    window.exec();
  }
  EndModal();
}

}  // namespace kestrova::ui
