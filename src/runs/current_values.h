#pragma once

// The current-values run: the net book value, the accumulated depreciation and the
// depreciation of the year at the working period, stored in every asset row for the
// queries and lists that select on them. One workstation at a time runs it.

#include <cstdint>

#include "app/session.h"
#include "core/prompter.h"

namespace asset8::runs {

struct CurrentValuesResult {
  // False when another workstation was running it: the user was told and nothing changed.
  bool ran = false;
  std::int64_t assets = 0;
  // Asset rows whose figures changed and were written; the others were left alone.
  std::int64_t written = 0;
};

// Runs over every asset row for the working period, under the cross-workstation lock of
// the table EMP_LVTX, which is released however the run ends. For each asset:
//   _YTDDEP    = the charges of the working year up to the working period;
//   _ACCYTDDEP = the accumulated depreciation brought into the year + the opening
//                adjustment (without the year's charges, unlike the register's snapshot);
//   _NETTBV    = TOTAL_COST + the revaluation and adjustment transactions up to the period
//                - _ACCYTDDEP - _YTDDEP;
// all three 0 when _ACCYTDDEP + _YTDDEP is 0. A row that already holds its figures is not
// written. Other workstations go on saving assets meanwhile: an asset's figures are worked
// out from its rows as one state, and never stored over a save that came after. Progress:
// "Preparing for calculation.." then "Calculating for ASSET NO : " + the asset number.
CurrentValuesResult runCurrentValues(app::Session& session, Prompter& prompter, Progress& progress);

}  // namespace asset8::runs
