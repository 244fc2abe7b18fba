#pragma once
// The page selector under the file list: "Prev", two leading page buttons,
// "...", seven middle buttons, "...", two trailing buttons, "Next". With
// more than eleven pages the buttons around the current page are shown and
// the gaps are marked by the "..." labels.
#include <QWidget>
#include <array>

class QButtonGroup;
class QLabel;
class QPushButton;

namespace kestrova::ui {

class CPaginationUI : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxButtons = 11;
  static constexpr int kLeadingButtons = 2;
  static constexpr int kTrailingButtons = 2;
  static constexpr int kMiddleButtons = 7;

  explicit CPaginationUI(QWidget* parent = nullptr);
  static QString GetClass() { return QStringLiteral("PaginationUI"); }

  void SetPageCount(int count);
  int PageCount() const { return pageCount_; }
  // 1-based.
  void SetCurrentPage(int page);
  int CurrentPage() const { return currentPage_; }

  // What the control shows, left to right: "Prev", page numbers, "...",
  // "Next"; disabled buttons are marked with a leading '-'.
  QStringList VisibleItems() const;

  void ClickPrev();
  void ClickNext();
  void ClickPageButton(int slot);

 signals:
  // "updatepage": the user asked for a page (also when it did not change).
  void UpdatePage(int page);

 private:
  void Refresh();
  void ShowButton(int slot, int number);
  void ShowAllFrom(int firstSlot, int firstNumber, int lastSlot);
  void Changed();

  int pageCount_ = 0;
  int currentPage_ = 1;
  QPushButton* prev_ = nullptr;
  QPushButton* next_ = nullptr;
  QLabel* leftGap_ = nullptr;
  QLabel* rightGap_ = nullptr;
  std::array<QPushButton*, kMaxButtons> pages_{};
  QButtonGroup* group_ = nullptr;
};

}  // namespace kestrova::ui
