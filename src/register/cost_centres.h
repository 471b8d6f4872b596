#pragma once

// The split of an asset's depreciation over cost centres (COSTCTR): one row per period
// and cost centre with the percentage that cost centre bears. The register keeps the
// split in step with the asset on every post; the allocation screen edits it.

#include <string>
#include <string_view>
#include <vector>

#include "db/record.h"
#include "db/store.h"
#include "register/rows.h"

namespace asset8::reg {

struct SplitEntry {
  std::string costCentre;
  double percent = 0;
  friend bool operator==(const SplitEntry&, const SplitEntry&) = default;
};
using SplitList = std::vector<SplitEntry>;

// The COSTCTR rows of one asset record (asset code and disposal date), read once in key
// order and kept in step with what is written.
class CostCentreRows {
 public:
  // `ahead`: the rows as read ahead, taken instead of reading them.
  CostCentreRows(db::Store& store, AssetKey key, AheadRows* ahead = nullptr);

  const AssetKey& key() const { return key_; }
  bool empty() const { return rows_.empty(); }
  bool hasPeriod(std::string_view period) const;
  // The split of one period, in key order.
  SplitList splitOf(std::string_view period) const;
  // The lowest and the highest period on file; empty without rows.
  std::string firstPeriod() const;
  std::string latestPeriod() const;
  std::vector<std::string> periods() const;

  // Updates the row (period, cost centre) or appends it.
  void put(std::string_view period, const SplitEntry& entry);
  // Deletes the rows of one period, of the periods after one, or in a range.
  void removePeriod(std::string_view period);
  void removeAfter(std::string_view period);
  void removeRange(std::string_view from, std::string_view to);
  void removeAll();
  // Whether anything was written: a row found as it would be written is left alone.
  bool written() const { return written_; }

 private:
  db::Store& store_;
  AssetKey key_;
  std::vector<db::Record> rows_;  // in PERIOD;COST_CENTER order
  bool written_ = false;
  // Where COSTCTR keeps the period and the cost centre: every row is compared by them.
  size_t periodAt_ = 0, centreAt_ = 0;
};

// Seeding of a new asset: every month of every year from `firstYear` to `lastYear` gets
// one row of 100 % to the asset's cost centre.
void seedSplit(CostCentreRows& rows, std::string_view costCentre, int firstYear, int lastYear);

// The run over the register: the split of the asset's first period on file copied into
// every period of `year` up to the retirement period `retire` (not after it: the post
// would take those away again).
void spreadFirstSplit(CostCentreRows& rows, std::string_view year, std::string_view retire);

// Following the retirement period of a stored asset from `oldRetire` to `newRetire`:
// the working year gets its split when it has none, a longer life carries the split of
// the old last period forward, a shorter one loses the periods after the new last
// period. Nothing is done when the old retirement period is empty.
void followRetirement(CostCentreRows& rows, std::string_view oldRetire, std::string_view newRetire,
                      std::string_view workingYear, std::string_view costCentre);

// "Cost Centre" changed on a stored asset: the first row of the working period takes the
// asset's new cost centre.
void costCentreChanged(CostCentreRows& rows, std::string_view workingPeriod,
                       std::string_view costCentre);

}  // namespace asset8::reg
