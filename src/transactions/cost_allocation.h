#pragma once

// Cost centre allocation ("Cost Centre Allocation"): the split of one asset's
// depreciation over cost centres, edited period by period and spread over the rest of
// the year. The split being edited is kept in the work table WKCOST under the user's ID,
// so that users allocating at the same time keep their own grids.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "core/prompter.h"
#include "db/record.h"
#include "register/cost_centres.h"
#include "register/rows.h"

namespace asset8::transactions {

inline constexpr std::string_view kCostAllocationCaption = "Cost Centre Allocation";
inline constexpr std::string_view kMustBe100 = "Must be 100 Percentage ?";
inline constexpr std::string_view kSaveBeforeAllocate =
    "Please save the changes before perform allocation.";
inline constexpr std::string_view kDeleteCostCentreQuestion =
    "Are you sure to delete this cost centre ?";
inline constexpr std::string_view kGridHint = "Press F4 to delete";
// The control centre's button whose rights the screen follows.
inline constexpr std::string_view kRightMenu = "TTCostCentres";
inline constexpr std::string_view kWriteCaption = "Cost Allocate";
inline constexpr std::string_view kDeleteCaption = "Cost Centre Delete";

class CostAllocation {
 public:
  // Showing the screen: the period is the working period and the audit entry "Cost
  // Allocate Log in" is written.
  CostAllocation(app::Session& session, Prompter& prompter);
  // Closing empties the user's grid.
  ~CostAllocation();
  CostAllocation(const CostAllocation&) = delete;
  CostAllocation& operator=(const CostAllocation&) = delete;

  // The grid is read-only and Save and Allocate are off for a view-only user and for a
  // user without the write right on the "Cost Allocate" button.
  bool readOnly() const;

  // The assets of the session's selection, by number.
  std::vector<reg::AssetKey> assets() const;

  // Selecting an asset, or a period (the period box, the spin buttons): the split of that
  // period is loaded into the grid.
  void select(const reg::AssetKey& key);
  void setPeriod(std::string_view period);
  // +1 / -1: one month up or down, across the year end.
  void stepPeriod(int direction);
  const std::string& period() const { return period_; }
  const std::optional<db::Record>& asset() const { return asset_; }

  // The grid: the split being edited, by cost centre.
  reg::SplitList grid() const;
  // A row keyed in the grid: a cost centre of the list (code category COS) with its
  // percent. A cost centre already in the grid is refused by the work table's key.
  void addRow(std::string_view costCentre, double percent);
  void setPercent(std::string_view costCentre, double percent);
  // F4: asks, and deletes the row after the delete right; the last row stays.
  bool removeRow(std::string_view costCentre);

  // "&Save" is offered for a period before the disposal of a disposed asset, and for a
  // period up to the retirement of any other.
  bool saveEnabled() const;
  // "&Allocate" is offered after a successful save until the grid changes.
  bool allocateEnabled() const { return allocateEnabled_ && !gridChanged_; }

  // "&Save": the grid, adding up to exactly 100 %, becomes the split of the period.
  void save();
  // "&Allocate": the saved split goes to every following period of the year that the
  // asset still depreciates in.
  void allocate();

  // Empties the user's grid (also done on destruction).
  void close();

 private:
  void requireWritable() const;
  void loadGrid();
  std::vector<db::Condition> mine() const;

  app::Session& session_;
  Prompter& prompter_;
  // The user who opened the screen: the grid's rows carry that ID.
  std::string user_;
  std::string period_;
  std::optional<db::Record> asset_;
  bool allocateEnabled_ = false;
  bool gridChanged_ = false;
};

}  // namespace asset8::transactions
