#pragma once

// The arithmetic of a disposal: which part of every amount of an asset goes with the units
// disposed of and which part stays, how the depreciation of the disposal year is treated
// for the disposed part, the information figures the disposal screen shows for an asset,
// and the gain or loss on disposal. Functions of the rows they are given; the disposal
// service reads and writes the store.
//
// Every split is exact: the part that stays is the amount before the disposal less the
// part disposed of, so the two always add up to the amount before, to the last
// ten-thousandth.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/money.h"
#include "db/record.h"
#include "db/store.h"
#include "engine/rows.h"
#include "register/rows.h"

namespace asset8::transactions {

// "Depreciation for year of disposal" (DISPOSE_TYPE).
enum class Treatment { Full, Prorate, None };
// "F", "P", "N"; nullopt for anything else.
std::optional<Treatment> treatmentOf(std::string_view code);
std::string_view codeOf(Treatment treatment);
// "Full", "Prorate", "None".
std::string_view captionOf(Treatment treatment);

// The disposed part's share of an amount: amount x q / Q at four decimals, halves to even.
Money unitShare(Money amount, double q, double Q);
// The same rounded to cents by the shared routine (for amounts kept in cents).
Money centShare(Money amount, double q, double Q);
// What the remaining units keep of a charge: (Q - q) x amount / Q rounded to cents by
// the shared routine.
Money remainingCharge(Money amount, double q, double Q);

// ---- The asset row ---------------------------------------------------------------------

// Whether an ASSET field is split by units: every money or double field except QUANTITY,
// DEP_FACTOR, ALT_DEP_FACTOR, EXCHANGE_RATE, RESIDUAL, CA_INITIAL_PERCENT and CA_FACTOR,
// which both rows keep whole.
bool isApportioned(const db::FieldDef& field);

// The asset row split into the q units disposed of and the Q - q that stay. Each
// apportioned amount of `disposed` is its unit share and `live` keeps the rest. The
// disposed TOTAL_COST is its purchase plus install cost, as every post of an asset keeps
// it, and FIRST_PERIOD_DEP_AMT is split like the charge of the first period it mirrors.
// Keys, flags and quantities are left to the caller.
struct AssetSplit {
  db::Record disposed;
  db::Record live;
};
AssetSplit splitAsset(const db::Record& asset, double q, double Q);

// ---- The charges -------------------------------------------------------------------------

// One DEPR row of the live asset split between the units that stay and those disposed of.
// In a full disposal the live row keeps every amount and the disposed part takes a copy.
struct ChargeShare {
  engine::DeprRow before;  // the row as it was
  engine::DeprRow live;    // the row as it stays (the remaining share in a partial one)
  Money AMOUNT;            // the disposed part's charge before the treatment
  Money AMT_CCA;
  Money ADJUSTED_AMOUNT;
};
std::vector<ChargeShare> splitCharges(std::span<const engine::DeprRow> rows, double q, double Q,
                                      bool partial);

// Whether the treatment takes the disposed part's charge of a period to 0: "Prorate" from
// the disposal period on, "None" every period of the disposal year, "Full" none.
bool treatmentZeroes(Treatment treatment, std::string_view disposalPeriod, std::string_view period);

// The disposed part's DEPR rows under the disposal key, one per live row, with the
// treatment applied; the row of the first period of the start year carries the disposed
// share of the start-year adjustment.
std::vector<engine::DeprRow> disposedCharges(std::span<const ChargeShare> shares,
                                             const reg::AssetKey& disposalKey, Treatment treatment,
                                             std::string_view startDepr, Money adjustmentShare);

// ---- Information figures -----------------------------------------------------------------

// The figures the screen shows for the listed asset in the working period.
struct DisposalFigures {
  double QUANTITY = 0;
  Money CA_MAX_AMT;
  // "Total Cost": TOTAL_COST and the revaluation transactions up to the working period.
  Money ADJUSTEDTOTALCOST;
  // The start-year adjustment.
  Money adj_amt;
  // Accumulated depreciation brought into the working year.
  Money ACC_DEP;
  // "Total Depr": adj_amt, the working year's charges before the working period and ACC_DEP.
  Money TOTALDEP;
  // "NettBV ".
  Money nettbv;
  std::string statusDesc;
  // The capital allowance: the initial allowance of the first year of claim, the annual
  // allowance, the allowance claimed to date ("Total CA") and the tax written-down value.
  Money calcInitialAllow;
  Money AnnualAllw;
  Money CAPACC;
  Money WDV;
};

// The rows of one asset record the figures are worked out from.
struct FigureRows {
  std::span<const engine::DeprRow> depr;          // the record's DEPR rows, any years
  std::span<const engine::AccDepRow> accDep;      // every FAACCDEP row of the asset NUMBER,
                                                  // in key order
  std::span<const engine::RevTransRow> revTrans;  // the record's REVTRANS rows
};
DisposalFigures disposalFigures(const db::Record& asset, const FigureRows& rows,
                                std::string_view workingPeriod);
// The same, reading the rows.
DisposalFigures disposalFigures(db::Store& store, const db::Record& asset,
                                std::string_view workingPeriod);

// ---- Gain or loss ------------------------------------------------------------------------

struct GainLossInputs {
  Money STD_DISPOSAL_AMT;
  double q = 1;  // units disposed of
  double Q = 1;  // units of the asset
  Money CA_MAX_AMT;
  Money ADJUSTEDTOTALCOST;
  Money ACC_DEP;
  Money adj_amt;
  Money STD_REVALUE;
  // The disposed part's charges of the disposal year, after the treatment.
  Money disposalYearCharges;
  Money taxWdvShare;
};

struct GainLoss {
  Money SALES_PROCEED;
  Money BAL_CHARGE_ALLOW;  // balancing charge (positive) or allowance (negative)
  Money accumulated;       // the disposed part's accumulated depreciation
  Money netBookValue;      // the disposed part's net book value
  Money PROFIT_LOSS;       // positive is a gain
};

// The proceeds counted for tax follow the disposed amount (0 for an asset that cost
// nothing) unless `salesProceed` gives the amount keyed in.
GainLoss gainOrLoss(const GainLossInputs& in, std::optional<Money> salesProceed = std::nullopt);

}  // namespace asset8::transactions
