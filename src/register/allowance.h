#pragma once

// The capital allowance rows of an asset (CAP_ALLW, one per year; PERIOD holds the
// four-digit year): the opening balance brought into the year and the year's figures
// that the register stores on every save.

#include <optional>
#include <string>
#include <string_view>

#include "core/money.h"
#include "db/record.h"
#include "db/store.h"
#include "engine/capital_allowance.h"
#include "register/rows.h"

namespace asset8::reg {

// Fills the calculator from the asset for the working period: years/rate code, method,
// the asset's purchase cost, maximum amount, factor, initial percent and start period.
void fillAllowance(engine::TFACapitalAllowance& calc, const db::Record& asset,
                   std::string_view workingPeriod);

// The figures of the year's row as the register's tab shows them.
struct AllowanceFigures {
  int year = 1;  // the year of claim, the first being 1
  Money initial;
  Money annual;
  Money accumulated;
  Money writtenDownValue;
  bool exhausted = false;
  // "Accumulated Allowance" from the second year of claim, "Initial Allowance" in the
  // first; "Tax W.D.V." and "Annual Allowance" with either, while the claim runs.
  bool accumulatedShown = false;
  bool initialShown = false;
  bool annualShown = false;
};

// The read of the allowance defaults of the asset's category (CAPDEF, its first row).
db::Read categoryDefaults(const db::Record& asset);

// The CAP_ALLW rows of one asset record for the working year and the year before it.
struct AllowanceRows {
  std::optional<db::Record> year;
  std::optional<db::Record> previous;
};
AllowanceRows readAllowanceRows(db::Store& store, const AssetKey& key, std::string_view workingYear,
                                AheadRows* ahead = nullptr);

// The opening balance of the year (the allowance screen's Save): the accumulated
// allowance is cut to the maximum, 0 in the first year of claim, else last year's
// accumulated plus annual allowance (without a row for last year, the initial allowance
// and an annual allowance for every earlier year of claim, up to the maximum); the
// initial allowance is claimed in the first year only.
void openingBalance(db::Record& row, const db::Record& asset,
                    const engine::TFACapitalAllowance& calc,
                    const std::optional<db::Record>& previousYear);

// The year's figures from the row as it stands.
AllowanceFigures allowanceFigures(const db::Record& asset, const db::Record& row,
                                  const engine::TFACapitalAllowance& calc);

// What a post of the row stores: initial, annual, accumulated, written-down value,
// the total claimed and the deferred tax (total plus the asset's yearly depreciation).
void storeAllowance(db::Record& row, const db::Record& asset, const AllowanceFigures& f);

// The save's step on the allowance: the working year's row of the asset brought up to
// date (made when missing) and posted, unless it already holds them (`written` tells
// which). Returns the figures stored. `ahead`: the rows as read ahead.
AllowanceFigures updateAllowance(db::Store& store, const db::Record& asset,
                                 std::string_view workingPeriod, bool* written = nullptr,
                                 AheadRows* ahead = nullptr);

// A new CAP_ALLW row of the asset for a year.
db::Record newAllowanceRow(db::Store& store, const AssetKey& key, std::string_view year);

}  // namespace asset8::reg
