#pragma once

// Depreciation of any year for the reports that span whole years: taken from the posted
// rows where they hold it, projected on straight-line formulas where they do not. These
// routines write nothing. Amounts are money; every intermediate figure is rounded to
// four decimals.

#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "core/date.h"
#include "core/money.h"
#include "engine/rows.h"

namespace asset8::engine {

// Told the number of an asset whose periods cannot be read, so that the report can show
// it; the asset then drops out of the year.
using AssetNotice = std::function<void(std::string_view assetNo)>;

// True when the asset started depreciating by year Y and was not disposed of before it.
bool activeInYear(const AssetFigures& asset, int year, const AssetNotice& notice = {});

// Periods from P2 to P1 (the later one), both included.
int periodsFromTo(std::string_view later, std::string_view earlier);

// (b - a + 1) twelfths of a yearly amount; 0 when b < a.
Money shareOfMonths(int a, int b, Money yearly);

// Depreciation of year Y. depr and accDep are the asset record's rows. Throws
// BusinessError when a branch needs the retirement period and the asset has none.
Money projectedDepreciation(const AssetFigures& asset, std::span<const DeprRow> depr,
                            std::span<const AccDepRow> accDep, int year,
                            const AssetNotice& notice = {});

// Accumulated depreciation brought into year Y.
Money projectedAccumulated(const AssetFigures& asset, std::span<const DeprRow> depr,
                           std::span<const AccDepRow> accDep, int year,
                           const AssetNotice& notice = {});

// Net book value at the start of year Y.
Money projectedOpeningNetBookValue(const AssetFigures& asset, std::span<const DeprRow> depr,
                                   std::span<const AccDepRow> accDep, int year,
                                   const AssetNotice& notice = {});

// The movement in force at the end of a period: rows is TRANSFER (or the asset's part
// of it) in the order ASSETS_CODE, DISPOSE_DATE, LOCATION_COUNT; periodEnd the last day
// of the period. The index of the row, or nothing when the asset has no movement.
std::optional<size_t> movementAsAt(std::span<const TransferRow> rows, std::string_view assetNo,
                                   Date disposeDate, Date periodEnd);

}  // namespace asset8::engine
