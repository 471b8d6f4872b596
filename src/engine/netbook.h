#pragma once

// The net-book calculation: assets depreciated on their net book value from a
// switch-over period ("SLN", "SNM", or any asset whose SLN_PERIOD is set). It works on
// the asset's fields directly instead of a calculator object.

#include <string>
#include <string_view>

#include "core/money.h"
#include "engine/calculators.h"
#include "engine/rows.h"

namespace asset8::engine {

// The first period charged on the net book: the period after SLN_PERIOD, or START_DEPR
// for an asset that runs on the net book from its start (no SLN_PERIOD recorded).
std::string netBookStartPeriod(const AssetFigures& asset);

// The last period that bears depreciation.
std::string netBookEndPeriod(const AssetFigures& asset);

// The charges of year Y from the net-book start on. revaluationChargedBefore is the
// revaluation part already charged in earlier years (sum of AMT_CCA before Y): the rest
// of the revaluation is spread over the periods left.
YearTable netBookYearTable(const AssetFigures& asset, std::string_view year,
                           Money revaluationChargedBefore);

}  // namespace asset8::engine
