#pragma once

#include <QAbstractTableModel>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "register/pick_list.h"

class QTableView;

namespace asset8::gui {

// The register's pick list as a table model: the entries are read a page at a time as
// the view scrolls towards them, so that a register of any size opens at once.
class AssetPickModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kPageSize = 200;

  explicit AssetPickModel(const app::Session& session, QObject* parent = nullptr);

  // The order and what the user has typed; the list starts again from its first entry.
  void setQuery(reg::PickOrder order, const std::string& search);
  // Reads the list again from its first entry (after a save, a removal, a new selection).
  void reload();
  reg::PickOrder order() const { return order_; }
  const std::string& search() const { return search_; }
  // The error of the last read, when it failed ("" when it did not).
  const std::string& error() const { return error_; }

  const reg::ListedAsset& entry(int row) const { return rows_[static_cast<size_t>(row)]; }
  // The row of a key among the entries read so far, reading at most `morePages` further
  // pages to find it; -1 when it is not found there.
  int rowOf(const reg::AssetKey& key, int morePages = 5);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 private:
  reg::AssetPickList list_;
  reg::PickOrder order_ = reg::PickOrder::Number;
  std::string search_;
  std::vector<reg::ListedAsset> rows_;
  bool atEnd_ = false;
  std::string error_;
};

// The table that shows the model: whole rows chosen one at a time, read-only, compact
// rows, and the widths of the number, name, status and quantity columns.
void setUpPickView(QTableView* view, AssetPickModel* model, const std::array<int, 4>& widths);

}  // namespace asset8::gui
