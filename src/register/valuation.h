#pragma once

// The valuation of an asset as at a working period, worked out from its DEPR and
// FAACCDEP rows, and the copies of it that every post stores in the ASSET row for the
// reports and the journal export.

#include <span>
#include <string>
#include <string_view>

#include "core/money.h"
#include "db/record.h"
#include "db/store.h"
#include "engine/rows.h"

namespace asset8::reg {

struct Valuation {
  Money CurrDep;    // "Current Dep.": the charge of the working period
  Money YTDDep;     // "YTD Depr": the charges of the year up to the working period
  Money acc_dep;    // "Acc Depr": accumulated depreciation brought into the year, with the
                    // start-year adjustment
  Money AccYTDdep;  // "Acc.Till Ytd Depr"
  Money NettBV;     // "Nett BV"
  Money YearlyDep;  // "Yearly Depr": the year's charges, each rounded to cents
  Money NBVDisp;
  std::string lifespan;  // "Remaining Life Span"
  // What ACC_DEPR stores: the FAACCDEP of the year reached through the year's DEPR rows,
  // rounded to cents, without the start-year adjustment.
  Money ACC_DEPR;
  // The start-year adjustment (AMT_ADJUST of the first period of the start year).
  Money startAdjustment;
};

// The figures of the asset as at period P. `depr` and `accDep` are the asset record's
// rows (any years).
Valuation valuationOf(const db::Record& asset, std::span<const engine::DeprRow> depr,
                      std::span<const engine::AccDepRow> accDep, std::string_view period);
// The same, reading the rows.
Valuation valuationOf(db::Store& store, const db::Record& asset, std::string_view period);

// The stored snapshot: _CURRDEP, _YTDDEP, _ACCYTDDEP, _NETTBV, _YEARLYDEP, _NBVDISP and
// ACC_DEPR; TOTAL_DEPR too when the post belongs to a save that rebuilt every year.
void storeSnapshot(db::Record& asset, const Valuation& v, bool recalculated);

// The alternate-currency amounts: the standard amounts and figures times EXCHANGE_RATE.
void convertCurrency(db::Record& asset, const Valuation& v);

// The pick list's status of an asset in the working period: "DISPOSED", "FULL-DEPR",
// "ACTIVE", "Non-Cap" or empty.
std::string statusOf(std::string_view assetFlag, std::string_view retireDate,
                     std::string_view workingPeriod);

}  // namespace asset8::reg
