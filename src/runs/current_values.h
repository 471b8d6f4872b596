#pragma once

// The current-values run: the net book value, the accumulated depreciation and the
// depreciation of the year at the working period, stored in every asset row for the
// queries and lists that select on them. One workstation at a time runs it.

#include <cstdint>

#include "app/session.h"
#include "core/money.h"
#include "core/prompter.h"

namespace asset8::runs {

// The three summary fields of one asset.
struct CurrentValues {
  Money NETTBV;
  Money ACCYTDDEP;
  Money YTDDEP;
  friend bool operator==(const CurrentValues&, const CurrentValues&) = default;
};

// cost = TOTAL_COST + the revaluation and adjustment transactions up to the period;
// acc = ACC_DEP brought into the year + the opening adjustment; ytd = the charges of the
// year up to the period. All three are 0 when acc + ytd is 0.
CurrentValues currentValuesOf(Money totalCost, Money transactions, Money broughtForward,
                              Money openingAdjustment, Money yearToDate);

struct CurrentValuesResult {
  // False when another workstation was running it: the user was told and nothing changed.
  bool ran = false;
  std::int64_t assets = 0;
  // Rows whose figures changed and were written.
  std::int64_t updated = 0;
};

// Runs over every asset row for the working period, under the cross-workstation lock of
// the table EMP_LVTX, which is released however the run ends. Progress: "Preparing for
// calculation.." then "Calculating for ASSET NO : " + the asset number.
CurrentValuesResult runCurrentValues(app::Session& session, Prompter& prompter, Progress& progress);

}  // namespace asset8::runs
