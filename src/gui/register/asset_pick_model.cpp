/*
 * A table model over reg::AssetPickList that holds only the rows read so far, adding one page of
 * kPageSize rows each time the view asks through canFetchMore and fetchMore. Each page is read
 * from just after the last row already held, so the order and search given to setQuery must stay
 * fixed until the next reload. reload empties the rows and reads the first page again. A failed
 * read keeps its message in error_ and marks the list ended, so no further reads are tried until
 * the next reload.
 */
#include "gui/register/asset_pick_model.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QTableView>

#include "gui/common/message_prompter.h"

namespace asset8::gui {

AssetPickModel::AssetPickModel(const app::Session& session, QObject* parent)
    : QAbstractTableModel(parent), list_(session) {}

void AssetPickModel::setQuery(reg::PickOrder order, const std::string& search) {
  order_ = order;
  search_ = search;
  reload();
}

void AssetPickModel::reload() {
  // The reset comes before the first read so the view drops its old rows, then sees the new ones
  // arrive as inserted rows.
  beginResetModel();
  rows_.clear();
  atEnd_ = false;
  error_.clear();
  endResetModel();
  fetchMore({});
}

// Each pass scans only the rows the previous read added: with morePages 5 it checks the held rows
// and then at most five more pages, and with 0 it never reads.
int AssetPickModel::rowOf(const reg::AssetKey& key, int morePages) {
  size_t from = 0;
  for (int page = 0;; ++page) {
    for (size_t i = from; i < rows_.size(); ++i)
      if (rows_[i].key == key) return static_cast<int>(i);
    if (atEnd_ || page == morePages) return -1;
    from = rows_.size();
    fetchMore({});
  }
}

int AssetPickModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int AssetPickModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 4;
}

QVariant AssetPickModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const reg::ListedAsset& a = rows_[static_cast<size_t>(index.row())];
  // The code list leads with the number, the description list with the name.
  int column = index.column();
  // In name order the first two columns swap, so column 0 shows the name and column 1 the number,
  // matching the headings below.
  if (order_ == reg::PickOrder::Name && column < 2) column = 1 - column;
  if (role == Qt::DisplayRole) {
    switch (column) {
      case 0:
        return qs(a.key.assetNo);
      case 1:
        return qs(a.name);
      case 2:
        return qs(a.status);
      default:
        // Every column past status is the quantity, shown with no decimals.
        return QString::number(a.quantity, 'f', 0);
    }
  }
  if (role == Qt::TextAlignmentRole && column == 3)
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  if (role == Qt::ForegroundRole) {
    // Disposed assets are greyed and fully depreciated ones shown in blue; any other status keeps
    // the view's colour.
    if (a.status == "DISPOSED") return QBrush(QColor(150, 150, 150));
    if (a.status == "FULL-DEPR") return QBrush(QColor(0, 90, 170));
  }
  return {};
}

QVariant AssetPickModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const byNumber[] = {"Asset No", "Asset Desc", "Status", "Qty"};
  static const char* const byName[] = {"Asset Desc", "Asset No", "Status", "Qty"};
  if (section < 0 || section > 3) return {};
  return QString(order_ == reg::PickOrder::Number ? byNumber[section] : byName[section]);
}

bool AssetPickModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && !atEnd_;
}

void AssetPickModel::fetchMore(const QModelIndex& parent) {
  if (parent.isValid() || atEnd_) return;
  std::vector<reg::ListedAsset> page;
  try {
    // The page is asked for from after the last row held, or from the start when none is held.
    page = list_.page(order_, search_, rows_.empty() ? std::nullopt : std::optional(rows_.back()),
                      kPageSize);
  } catch (const std::exception& e) {
    error_ = e.what();
    atEnd_ = true;
    return;
  }
  // A short page ends the list: 150 rows of 200 stops further reads, while a full last page takes
  // one more empty read to find the end.
  atEnd_ = page.size() < static_cast<size_t>(kPageSize);
  if (page.empty()) return;
  const int first = static_cast<int>(rows_.size());
  beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
  for (auto& a : page) rows_.push_back(std::move(a));
  endInsertRows();
}

void setUpPickView(QTableView* view, AssetPickModel* model, const std::array<int, 4>& widths) {
  view->setObjectName("PickList");
  view->setModel(model);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->verticalHeader()->hide();
  view->verticalHeader()->setDefaultSectionSize(20);
  for (int c = 0; c < 4; ++c) view->setColumnWidth(c, widths[static_cast<size_t>(c)]);
}

}  // namespace asset8::gui
