/*
 * Lays out a fixed row of eleven checkable page buttons between Prev and Next, with the two "..."
 * labels placed before slots 2 and 9. Refresh decides which slots show which page numbers. Every
 * change of count or page ends in Refresh, and clicks emit UpdatePage first. Each shown button
 * keeps its number in the "page" property, which a click reads back.
 */
#include "ui/controls/CPaginationUI.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace kestrova::ui {

namespace {

// With eleven slots kHalf is 5. Pages 1 to 6 keep the start of the row unbroken, and the last five
// pages keep its end unbroken.
constexpr int kHalf = (CPaginationUI::kMaxButtons - 1) / 2;
// Slot 2 starts the middle group and slot 9 the trailing group; the gap labels are inserted just
// before them.
constexpr int kFirstMiddleSlot = CPaginationUI::kLeadingButtons;
constexpr int kFirstTrailingSlot = CPaginationUI::kLeadingButtons + CPaginationUI::kMiddleButtons;

QPushButton* MakeButton(QWidget* parent, const QString& text, const char* role, int width) {
  auto* button = new QPushButton(text, parent);
  button->setProperty("role", role);
  button->setMinimumWidth(width);
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

QLabel* MakeGap(QWidget* parent) {
  auto* label = new QLabel(QStringLiteral("..."), parent);
  label->setProperty("role", "pageGap");
  label->setFixedWidth(16);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace

CPaginationUI::CPaginationUI(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 2, 0, 2);
  row->setSpacing(4);
  row->addStretch();
  group_ = new QButtonGroup(this);
  group_->setObjectName(QStringLiteral("PAGINATION"));
  // The checked button follows the current page, set by Refresh alone.
  group_->setExclusive(false);
  prev_ = MakeButton(this, QStringLiteral("Prev"), "pageNav", 30);
  next_ = MakeButton(this, QStringLiteral("Next"), "pageNav", 30);
  leftGap_ = MakeGap(this);
  rightGap_ = MakeGap(this);
  row->addWidget(prev_);
  for (int slot = 0; slot < kMaxButtons; ++slot) {
    if (slot == kFirstMiddleSlot) row->addWidget(leftGap_);
    if (slot == kFirstTrailingSlot) row->addWidget(rightGap_);
    pages_[slot] = MakeButton(this, QString(), "page", 32);
    pages_[slot]->setFixedWidth(32);
    pages_[slot]->setCheckable(true);
    group_->addButton(pages_[slot], slot);
    row->addWidget(pages_[slot]);
  }
  row->addWidget(next_);
  row->addStretch();
  connect(prev_, &QPushButton::clicked, this, &CPaginationUI::ClickPrev);
  connect(next_, &QPushButton::clicked, this, &CPaginationUI::ClickNext);
  connect(group_, &QButtonGroup::idClicked, this, &CPaginationUI::ClickPageButton);
  // Starts with no pages, so every button is hidden and both arrows are disabled.
  Refresh();
}

void CPaginationUI::SetPageCount(int count) {
  // Negative counts are treated as zero.
  pageCount_ = count < 0 ? 0 : count;
  Refresh();
}

void CPaginationUI::SetCurrentPage(int page) {
  currentPage_ = page;
  Refresh();
}

void CPaginationUI::ShowButton(int slot, int number) {
  pages_[slot]->setText(QString::number(number));
  pages_[slot]->setProperty("page", number);
  // Only the current page's button ends up checked, because every shown button has its check set
  // here.
  pages_[slot]->setChecked(number == currentPage_);
  pages_[slot]->show();
}

void CPaginationUI::ShowAllFrom(int firstSlot, int firstNumber, int lastSlot) {
  for (int slot = firstSlot; slot <= lastSlot; ++slot) ShowButton(slot, firstNumber + (slot - firstSlot));
}

void CPaginationUI::Refresh() {
  // An empty list has no pages to offer; leaving the previous list's buttons
  // would let the user ask for pages that do not exist.
  if (pageCount_ == 0) {
    for (QPushButton* page : pages_) page->hide();
    leftGap_->hide();
    rightGap_->hide();
    prev_->setEnabled(false);
    next_->setEnabled(false);
    return;
  }
  // A current page beyond the count leaves every button as it was, until a valid page or count
  // arrives.
  if (currentPage_ > pageCount_) return;
  prev_->setEnabled(currentPage_ != 1);
  next_->setEnabled(currentPage_ != pageCount_);
  for (QPushButton* page : pages_) page->hide();
  leftGap_->hide();
  rightGap_->hide();
  // Up to eleven pages fit without gaps; for example, 8 pages show in slots 0 to 7.
  if (pageCount_ <= kMaxButtons) {
    ShowAllFrom(0, 1, pageCount_ - 1);
    return;
  }
  // Near the start, for example current 6 of 20, slots 0 to 8 show pages 1 to 9, followed by
  // "...", 19 and 20.
  if (currentPage_ <= kHalf + 1) {
    ShowAllFrom(0, 1, kFirstTrailingSlot - 1);
    rightGap_->show();
  } else {
    ShowAllFrom(0, 1, kLeadingButtons - 1);
    leftGap_->show();
    // In the middle, for example current 10 of 20, the row shows 1 2 ... 7 to 13 ... 19 20, with
    // the current page centred among the seven.
    if (currentPage_ < pageCount_ - kHalf) {
      ShowAllFrom(kFirstMiddleSlot, currentPage_ - kMiddleButtons / 2, kFirstTrailingSlot - 1);
      rightGap_->show();
    } else {
      // Near the end, for example current 15 of 20, the row shows 1 2 ..., then slots 2 to 10 show
      // pages 12 to 20, so no trailing group follows.
      ShowAllFrom(kFirstMiddleSlot, pageCount_ - (kMaxButtons - kLeadingButtons) + 1, kMaxButtons - 1);
      return;
    }
  }
  // Shows the last two pages, which are 19 and 20 when there are 20.
  ShowAllFrom(kFirstTrailingSlot, pageCount_ - kTrailingButtons + 1, kMaxButtons - 1);
}

void CPaginationUI::Changed() {
  emit UpdatePage(currentPage_);
  Refresh();
}

void CPaginationUI::ClickPrev() {
  // On page 1 the page stays the same, but UpdatePage is still emitted.
  if (currentPage_ != 1) --currentPage_;
  Changed();
}

void CPaginationUI::ClickNext() {
  if (currentPage_ < pageCount_) ++currentPage_;
  Changed();
}

void CPaginationUI::ClickPageButton(int slot) {
  // Ids outside the slots are ignored, and no signal is sent.
  if (slot < 0 || slot >= kMaxButtons) return;
  currentPage_ = pages_[slot]->property("page").toInt();
  Changed();
}

QStringList CPaginationUI::VisibleItems() const {
  QStringList items;
  const auto add = [&](const QWidget* widget, const QString& text) {
    // Skips hidden widgets. isVisibleTo also reports correctly while the control itself is not yet
    // on screen.
    if (widget->isVisibleTo(this)) items << (widget->isEnabled() ? text : QLatin1Char('-') + text);
  };
  add(prev_, prev_->text());
  for (int slot = 0; slot < kMaxButtons; ++slot) {
    if (slot == kFirstMiddleSlot) add(leftGap_, leftGap_->text());
    if (slot == kFirstTrailingSlot) add(rightGap_, rightGap_->text());
    add(pages_[slot], pages_[slot]->text());
  }
  add(next_, next_->text());
  return items;
}

}  // namespace kestrova::ui
