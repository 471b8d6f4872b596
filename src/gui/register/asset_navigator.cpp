/*
 * Turns the user's picks into a row of the dialog's list and emits chosen, while showRow carries
 * the dialog's answer back into both boxes without emitting anything. setAssets fills the number
 * box in list order, so its index is the row itself. It fills the name box sorted by name, with
 * each item's list row kept in Qt::UserRole and the reverse map kept in nameEntryOfRow_. The
 * previous and next buttons step from current_, which only showRow sets, so they move from the row
 * the dialog last confirmed rather than the last one picked.
 */
#include "gui/register/asset_navigator.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <algorithm>
#include <numeric>

namespace asset8::gui {

AssetNavigator::AssetNavigator(const QString& nameCaption, QWidget* parent)
    : QWidget(parent), byNumber_(new QComboBox(this)), byName_(new QComboBox(this)) {
  byNumber_->setObjectName("LookupAssetNo");
  byName_->setObjectName("LookupAssetName");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(new QLabel("Asset No", this));
  row->addWidget(byNumber_, 1);
  row->addWidget(new QLabel(nameCaption, this));
  row->addWidget(byName_, 2);
  for (const char* caption : {"|<", "<", ">", ">|"}) {
    auto* b = new QPushButton(caption, this);
    // The name is taken from buttons_.size() before the push, so the four buttons are Nav0 to Nav3
    // in first, previous, next, last order.
    b->setObjectName(QString("Nav") + QString::number(buttons_.size()));
    b->setMaximumWidth(36);
    buttons_.push_back(b);
    row->addWidget(b);
  }
  connect(byNumber_, &QComboBox::activated, this, [this](int i) { choose(i); });
  // The name box is sorted by name, so its index is not a row; the row comes from the UserRole
  // data set in setAssets.
  connect(byName_, &QComboBox::activated, this,
          [this](int i) { choose(byName_->itemData(i).toInt()); });
  connect(buttons_[0], &QPushButton::clicked, this, [this] { choose(0); });
  // Previous and next clamp at the ends; before any showRow (current_ is -1) both give row 0, and
  // next on an empty list gives -1, which choose drops.
  connect(buttons_[1], &QPushButton::clicked, this, [this] { choose(std::max(0, current_ - 1)); });
  connect(buttons_[2], &QPushButton::clicked, this,
          [this] { choose(std::min(count_ - 1, current_ + 1)); });
  connect(buttons_[3], &QPushButton::clicked, this, [this] { choose(count_ - 1); });
}

void AssetNavigator::setAssets(const std::vector<std::pair<QString, QString>>& numberAndNameTexts) {
  // Both blockers stay alive until the method ends, so clearing and refilling the boxes emits none
  // of their own signals.
  const QSignalBlocker nb(byNumber_);
  const QSignalBlocker mb(byName_);
  count_ = static_cast<int>(numberAndNameTexts.size());
  // Both look-ups are filled in one go, not entry by entry: a register of a hundred
  // thousand assets fills them at once.
  QStringList numbers;
  numbers.reserve(count_);
  for (const auto& texts : numberAndNameTexts) numbers.push_back(texts.first);
  byNumber_->clear();
  byNumber_->addItems(numbers);
  std::vector<int> byName(numberAndNameTexts.size());
  std::iota(byName.begin(), byName.end(), 0);
  // The stable sort keeps rows with equal names in list order: names B, A, B for rows 0, 1, 2 give
  // entries [1, 0, 2], and the loop below sets nameEntryOfRow_ to [1, 0, 2].
  std::stable_sort(byName.begin(), byName.end(), [&](int a, int b) {
    return numberAndNameTexts[static_cast<size_t>(a)].second <
           numberAndNameTexts[static_cast<size_t>(b)].second;
  });
  auto* names = new QStandardItemModel(count_, 1, byName_);
  nameEntryOfRow_.assign(byName.size(), -1);
  for (int entry = 0; entry < count_; ++entry) {
    const int row = byName[static_cast<size_t>(entry)];
    auto* item = new QStandardItem(numberAndNameTexts[static_cast<size_t>(row)].second);
    item->setData(row, Qt::UserRole);
    names->setItem(entry, item);
    nameEntryOfRow_[static_cast<size_t>(row)] = entry;
  }
  byName_->setModel(names);
  // An empty list disables all four buttons.
  for (QPushButton* b : buttons_) b->setEnabled(count_ > 0);
}

void AssetNavigator::showRow(int row) {
  current_ = row;
  const QSignalBlocker nb(byNumber_);
  byNumber_->setCurrentIndex(row);
  const QSignalBlocker mb(byName_);
  // A row outside the list clears the name box, and the number box takes the same index, so -1
  // clears both.
  byName_->setCurrentIndex(row >= 0 && row < count_ ? nameEntryOfRow_[static_cast<size_t>(row)]
                                                    : -1);
}

void AssetNavigator::choose(int row) {
  // Rows outside the list are dropped silently, so a button pressed on an empty list emits
  // nothing.
  if (row >= 0 && row < count_) emit chosen(row);
}

}  // namespace asset8::gui
