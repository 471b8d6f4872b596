#pragma once

// Revaluation and adjustment transactions (REVTRANS): their spreading over the periods
// of a year, which the schedule adds to the charges, and their sums up to a period.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/money.h"
#include "db/store.h"
#include "engine/rows.h"

namespace asset8::engine {

struct YearAdjustments {
  // Adjustment of period k at index k - 1, in cents.
  std::array<Money, 12> monthly{};
  // The year's total: exactly the sum of the twelve adjustments.
  Money total;
  // The rows that took part, with MTH_AMOUNT and ACC_AMOUNT written back.
  std::vector<RevTransRow> rows;
};

// Spreads the transactions of one asset record (rows in key order) over year Y.
// periods: the asset's number of depreciation periods, START_DEPR to RETIRE_DATE
// included; retireDate: RETIRE_DATE.
YearAdjustments spreadTransactions(std::span<const RevTransRow> rows, int periods,
                                   std::string_view retireDate, std::string_view year,
                                   std::string_view startDepr);

// The same with the number of periods taken from the asset's START_DEPR and RETIRE_DATE.
YearAdjustments spreadTransactions(std::span<const RevTransRow> rows, const AssetFigures& asset,
                                   std::string_view year);

// Sum of REV_AMOUNT of one asset record's transactions with PERIOD up to P.
Money sumTransactions(std::span<const RevTransRow> rows, std::string_view period);

// The sum over a group of assets that share the values of some ASSET fields, as one
// statement of the system's dialect with bound parameters. fields and values are lists
// with every item followed by ";" (a single item may stand without it). In the
// alternative currency each asset's amount is weighed by its EXCHANGE_RATE. Field names
// that are not plain identifiers are refused (BusinessError).
struct GroupSumQuery {
  std::string sql;
  db::Params params;
};
GroupSumQuery groupTransactionsQuery(std::string_view fields, std::string_view values,
                                     std::string_view period, bool alternateCurrency);

// TOTALADJUST of the statement's result; 0 for an empty result.
Money groupTransactionsTotal(const db::ResultSet& result, bool alternateCurrency);

}  // namespace asset8::engine
