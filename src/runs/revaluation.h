#pragma once

// Revaluation and adjustment of an asset's depreciation beside what its method charges:
// the REVTRANS transactions spread over periods, the opening adjustment of the
// accumulated depreciation ("Adjustment", TFmAccAdjustment) and charges set by hand per
// period ("Depreciation Adjustment", TForm25). Every change ends with a register
// recompute of the asset, in the same transaction, so that the schedule and the stored
// figures follow it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/money.h"
#include "db/record.h"
#include "register/asset_register.h"
#include "setup/common.h"

namespace asset8::runs {

// ---- Charges set by hand ---------------------------------------------------------------

// The rule the register applies to every posting of a schedule: a period flagged
// IS_ADJUSTED charges its ADJUSTED_AMOUNT. Applied here to the asset record's DEPR rows of
// the given years (every year when none is given), for years a save does not post;
// returns the number of rows changed.
std::int64_t applyManualAmounts(db::Store& store, const reg::AssetKey& key,
                                std::span<const std::string> years = {});

// One period of the "Depreciation Adjustment" grid.
struct ManualPeriod {
  std::string PERIOD;
  Money AMOUNT;
  bool IS_ADJUSTED = false;
  Money ADJUSTED_AMOUNT;
};

// The grid over the asset's DEPR rows of a year (the working year when empty).
std::vector<ManualPeriod> manualPeriods(reg::AssetRegister& assets, const reg::AssetKey& key,
                                        std::string_view year = {});
// "Adjusted?" ticked with a "New Amount", then "Recalculate". A period without a DEPR row
// is refused.
reg::SaveResult setManualAmount(reg::AssetRegister& assets, const reg::AssetKey& key,
                                std::string_view period, Money amount);
// "Adjusted?" unticked, then "Recalculate": the method's charge comes back.
reg::SaveResult clearManualAmount(reg::AssetRegister& assets, const reg::AssetKey& key,
                                  std::string_view period);
// The whole grid of a year at once, then "Recalculate": every period takes its flag and
// new amount as given, and the asset is recomputed once, all in one transaction. A period
// without a DEPR row, or periods of more than one year, are refused.
reg::SaveResult setManualPeriods(reg::AssetRegister& assets, const reg::AssetKey& key,
                                 std::span<const ManualPeriod> grid);
// "Recalculate" alone: the flagged periods of the year take their new amounts and the
// asset is recomputed.
reg::SaveResult recalculateManualAmounts(reg::AssetRegister& assets, const reg::AssetKey& key,
                                         std::string_view year = {});

// ---- Opening adjustment ----------------------------------------------------------------

struct OpeningAdjustment {
  // "Computer Calculated  Acc.Depr.": the register's accumulated depreciation less the
  // opening adjustment.
  Money computed;
  // "Adjusted Amount": AMT_ADJUST of the first period of the start year.
  Money adjusted;
  // "Adjusted Accumulated Depreciation": the two together.
  Money adjustedAccumulated() const { return computed + adjusted; }
};

// The dialog as it opens.
OpeningAdjustment openingAdjustment(reg::AssetRegister& assets, const reg::AssetKey& key);
// A new adjusted amount stored on the DEPR row of period "01" of the start year and the
// asset recomputed. "System unable to locate Acc Depreciation table!" when that row is
// missing; nothing is stored then.
OpeningAdjustment setOpeningAdjustment(reg::AssetRegister& assets, const reg::AssetKey& key,
                                       Money amount);

// ---- Revaluation and adjustment transactions -------------------------------------------

// REVTRANS rows of one asset record: "Sub No" ASSET_NO_SUB numbers them, each is spread
// from its PERIOD over NUMMTH periods (0: up to the end period), end_period replacing the
// asset's retirement period for it and for the rows after it.
class RevaluationTransactions {
 public:
  explicit RevaluationTransactions(reg::AssetRegister& assets) : assets_(assets) {}

  // Writing needs the write right of the register's revaluation page (and a user who
  // is not view-only); refused with the page's caption + " Write Access Denied!".
  bool writable() const;
  void requireWritable() const;

  // The asset record's rows in key order.
  std::vector<db::Record> list(const reg::AssetKey& key) const;

  // A new row from FIELD=VALUE changes (REV_DATE, PERIOD, REV_AMOUNT, NUMMTH, end_period,
  // REMARKS, ASSET_NO_SUB). Without PERIOD it follows from REV_DATE as the company's
  // revaluation period option says; YEAR always follows PERIOD. Without ASSET_NO_SUB the
  // row takes the next number. The asset is then recomputed for the working year, or
  // from its start year with `recalculate`.
  db::Record add(const reg::AssetKey& key, const setup::Changes& changes, bool recalculate = false);
  db::Record edit(const reg::AssetKey& key, std::string_view sub, const setup::Changes& changes,
                  bool recalculate = false);
  void remove(const reg::AssetKey& key, std::string_view sub, bool recalculate = false);

  // The next "Sub No" of the asset record: one more than the highest number used, as
  // four digits (so that the key order is the order of entry).
  std::string nextSub(const reg::AssetKey& key) const;

 private:
  db::Record requireAsset(const reg::AssetKey& key) const;
  std::optional<db::Record> find(const reg::AssetKey& key, std::string_view sub) const;
  db::Record requireTransaction(const reg::AssetKey& key, std::string_view sub) const;
  void apply(db::Record& row, const setup::Changes& changes, bool adding) const;
  void validate(db::Record& row) const;

  reg::AssetRegister& assets_;
};

}  // namespace asset8::runs
