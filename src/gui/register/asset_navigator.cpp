#include "gui/register/asset_navigator.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>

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
    b->setObjectName(QString("Nav") + QString::number(buttons_.size()));
    b->setMaximumWidth(36);
    buttons_.push_back(b);
    row->addWidget(b);
  }
  connect(byNumber_, &QComboBox::activated, this, [this](int i) { choose(i); });
  connect(byName_, &QComboBox::activated, this,
          [this](int i) { choose(byName_->itemData(i).toInt()); });
  connect(buttons_[0], &QPushButton::clicked, this, [this] { choose(0); });
  connect(buttons_[1], &QPushButton::clicked, this, [this] { choose(std::max(0, current_ - 1)); });
  connect(buttons_[2], &QPushButton::clicked, this,
          [this] { choose(std::min(count_ - 1, current_ + 1)); });
  connect(buttons_[3], &QPushButton::clicked, this, [this] { choose(count_ - 1); });
}

void AssetNavigator::setAssets(const std::vector<std::pair<QString, QString>>& numberAndNameTexts) {
  const QSignalBlocker nb(byNumber_);
  const QSignalBlocker mb(byName_);
  byNumber_->clear();
  byName_->clear();
  count_ = static_cast<int>(numberAndNameTexts.size());
  for (int i = 0; i < count_; ++i) {
    const auto& [number, name] = numberAndNameTexts[static_cast<size_t>(i)];
    byNumber_->addItem(number);
    byName_->addItem(name, i);
  }
  byName_->model()->sort(0);
  for (QPushButton* b : buttons_) b->setEnabled(count_ > 0);
}

void AssetNavigator::showRow(int row) {
  current_ = row;
  const QSignalBlocker nb(byNumber_);
  byNumber_->setCurrentIndex(row);
  const QSignalBlocker mb(byName_);
  byName_->setCurrentIndex(byName_->findData(row));
}

void AssetNavigator::choose(int row) {
  if (row >= 0 && row < count_) emit chosen(row);
}

}  // namespace asset8::gui
