/*
 * Works out the figures of a disposal from an asset row and its charge rows, for q disposed units
 * out of Q. splitAsset and splitCharges divide the asset row and each DEPR row into a disposed
 * part and a live part. disposedCharges then builds the disposed part's DEPR rows and zeroes
 * periods according to the treatment. disposalFigures reads DEPR, FAACCDEP and REVTRANS to derive
 * the cost, depreciation, book value and capital allowance shown. gainOrLoss uses those figures'
 * shares to give the sales proceed, the balancing amount and the profit or loss.
 */
#include "transactions/disposal_rules.h"

#include <algorithm>
#include <array>

#include "core/error.h"
#include "core/period.h"
#include "core/text.h"
#include "engine/capital_allowance.h"
#include "engine/records.h"
#include "engine/revtrans.h"
#include "engine/rounding.h"
#include "engine/schedule.h"
#include "register/allowance.h"
#include "register/valuation.h"

namespace asset8::transactions {

namespace {

Money abs(Money m) {
  return m < Money() ? -m : m;
}

// a x b / c on the exact count of a, halves to even at the fourth decimal.
Money scaled(Money a, double b, double c) {
  // The product is taken on the money's unit count, so rounding falls on the smallest unit: a
  // count of 10 times 1 over 4 gives 2.5, which becomes 2.
  return Money::fromUnits(roundHalfEven(static_cast<double>(a.units()) * b / c));
}

}  // namespace

std::optional<Treatment> treatmentOf(std::string_view code) {
  // The code is trimmed and uppercased, so " p " gives Prorate; any other code gives no treatment.
  const std::string c = text::upper(text::trim(code));
  if (c == "F") return Treatment::Full;
  if (c == "P") return Treatment::Prorate;
  if (c == "N") return Treatment::None;
  return std::nullopt;
}

std::string_view codeOf(Treatment t) {
  switch (t) {
    case Treatment::Full:
      return "F";
    case Treatment::Prorate:
      return "P";
    case Treatment::None:
      return "N";
  }
  // Reached only for a value outside the three enumerators, which falls back to Prorate's code;
  // the caption below does the same.
  return "P";
}

std::string_view captionOf(Treatment t) {
  switch (t) {
    case Treatment::Full:
      return "Full";
    case Treatment::Prorate:
      return "Prorate";
    case Treatment::None:
      return "None";
  }
  return "Prorate";
}

Money unitShare(Money amount, double q, double Q) {
  // With Q zero the whole amount goes to the disposed part. Otherwise 100.0000 at q=1, Q=3 gives
  // 33.3333.
  if (Q == 0) return amount;
  return scaled(amount, q, Q);
}

Money centShare(Money amount, double q, double Q) {
  if (Q == 0) return amount;
  // Unlike unitShare, this goes through double and engine::centsOf.
  return engine::centsOf(amount.toDouble() * q / Q);
}

Money remainingCharge(Money amount, double q, double Q) {
  // The live part; with Q zero nothing remains. Callers take the disposed part as the amount minus
  // this, so the two parts always add back to the amount.
  if (Q == 0) return Money();
  return engine::centsOf(amount.toDouble() * (Q - q) / Q);
}

// ---- The asset row -----------------------------------------------------------------------

bool isApportioned(const db::FieldDef& field) {
  // Only Money and Double fields are divided; the seven listed names, matched without case, are
  // copied unchanged to both rows.
  if (field.type != db::FieldType::Money && field.type != db::FieldType::Double) return false;
  static constexpr std::array<std::string_view, 7> kWhole{
      "QUANTITY", "DEP_FACTOR", "ALT_DEP_FACTOR",    "EXCHANGE_RATE",
      "RESIDUAL", "CA_FACTOR",  "CA_INITIAL_PERCENT"};
  return std::none_of(kWhole.begin(), kWhole.end(),
                      [&](std::string_view w) { return text::iequals(field.name, w); });
}

AssetSplit splitAsset(const db::Record& asset, double q, double Q) {
  // Both rows start as copies of the asset; null fields stay as they are on both.
  AssetSplit split{asset, asset};
  const auto& fields = asset.table().fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    const db::FieldDef& f = fields[i];
    if (!isApportioned(f) || asset[i].isNull()) continue;
    if (f.type == db::FieldType::Double) {
      const double before = asset[i].toDouble();
      // Double fields are split by the plain ratio, with no rounding.
      const double disposed = Q == 0 ? before : before * q / Q;
      split.disposed[i] = db::Value(disposed);
      split.live[i] = db::Value(before - disposed);
      continue;
    }
    const Money before = asset[i].toMoney();
    Money disposed = unitShare(before, q, Q);
    // This field is split as the charge rows are, so the live row's figure matches its live
    // charges.
    if (text::iequals(f.name, "FIRST_PERIOD_DEP_AMT"))
      disposed = before - remainingCharge(before, q, Q);
    split.disposed[i] = db::Value(disposed);
    split.live[i] = db::Value(before - disposed);
  }
  // The disposed total is the sum of its own purchase and install costs rather than a scaled
  // total, so it always equals its parts; the live row takes the rest.
  if (!asset.isNull("TOTAL_COST")) {
    const Money total = asset.money("TOTAL_COST");
    const Money disposed =
        split.disposed.money("PURCHASE_COST") + split.disposed.money("INSTALL_COST");
    split.disposed.set("TOTAL_COST", disposed);
    split.live.set("TOTAL_COST", total - disposed);
  }
  return split;
}

// ---- The charges -------------------------------------------------------------------------

std::vector<ChargeShare> splitCharges(std::span<const engine::DeprRow> rows, double q, double Q,
                                      bool partial) {
  std::vector<ChargeShare> out;
  out.reserve(rows.size());
  for (const engine::DeprRow& r : rows) {
    ChargeShare s;
    s.before = r;
    s.live = r;
    // In a full disposal the live row stays a copy and the disposed part takes each amount whole.
    if (partial) {
      s.live.AMOUNT = remainingCharge(r.AMOUNT, q, Q);
      s.live.AMT_CCA = remainingCharge(r.AMT_CCA, q, Q);
      s.live.ADJUSTED_AMOUNT = remainingCharge(r.ADJUSTED_AMOUNT, q, Q);
    }
    s.AMOUNT = partial ? r.AMOUNT - s.live.AMOUNT : r.AMOUNT;
    s.AMT_CCA = partial ? r.AMT_CCA - s.live.AMT_CCA : r.AMT_CCA;
    s.ADJUSTED_AMOUNT = partial ? r.ADJUSTED_AMOUNT - s.live.ADJUSTED_AMOUNT : r.ADJUSTED_AMOUNT;
    out.push_back(std::move(s));
  }
  return out;
}

bool treatmentZeroes(Treatment t, std::string_view disposalPeriod, std::string_view p) {
  // Periods compare as text. With a disposal period of month 06, Prorate keeps months 01 to 05 and
  // zeroes 06 onward, while None zeroes all twelve months of that year.
  switch (t) {
    case Treatment::Full:
      return false;
    case Treatment::Prorate:
      return !(p < disposalPeriod);
    case Treatment::None:
      // The treatment is that of the disposal year: the years before it keep the charges
      // the disposed part has borne, which its accumulated depreciation counts.
      return p.substr(0, 4) == disposalPeriod.substr(0, 4);
  }
  return false;
}

std::vector<engine::DeprRow> disposedCharges(std::span<const ChargeShare> shares,
                                             const reg::AssetKey& key, Treatment treatment,
                                             std::string_view startDepr, Money adjustmentShare) {
  // Only the first period of START_DEPR's year carries the opening adjustment share.
  const std::string startRow = std::string(startDepr.substr(0, 4)) + "01";
  std::vector<engine::DeprRow> out;
  out.reserve(shares.size());
  for (const ChargeShare& s : shares) {
    engine::DeprRow d;
    d.ASSET_CODE = key.assetNo;
    d.DISPOSE_DATE = key.disposeDate;
    d.DISPOSE_PERIOD = key.disposePeriod;
    d.YEAR = s.before.YEAR;
    d.PERIOD = s.before.PERIOD;
    const bool zero = treatmentZeroes(treatment, key.disposePeriod, d.PERIOD);
    d.AMOUNT = zero ? Money() : s.AMOUNT;
    d.AMT_CCA = zero ? Money() : s.AMT_CCA;
    d.IS_ADJUSTED = s.before.IS_ADJUSTED;
    // The treatment zeroes AMOUNT and AMT_CCA but leaves the adjusted amount.
    d.ADJUSTED_AMOUNT = s.ADJUSTED_AMOUNT;
    if (d.PERIOD == startRow) d.AMT_ADJUST = adjustmentShare;
    out.push_back(std::move(d));
  }
  return out;
}

// ---- Information figures -----------------------------------------------------------------

DisposalFigures disposalFigures(const db::Record& asset, const FigureRows& rows,
                                std::string_view wp) {
  DisposalFigures f;
  const std::string year(wp.substr(0, 4));
  const Date disposeDate = asset.date("DISPOSE_DATE");
  f.QUANTITY = asset.dbl("QUANTITY");
  f.CA_MAX_AMT = asset.money("CA_MAX_AMT");
  f.ADJUSTEDTOTALCOST = asset.money("TOTAL_COST") + engine::sumTransactions(rows.revTrans, wp);
  f.adj_amt = engine::openingAdjustment(rows.depr, asset.str("START_DEPR"));

  // Brought forward: the row of the working year; without it, the last row of the
  // asset's own run of rows at the head of the number's rows.
  bool found = false;
  // The first pass looks for the row of the asset's dispose date in the working year. The fallback
  // depends on the read's DISPOSE_DATE, YEAR order: it keeps the last matching row and stops at
  // the first row of another dispose date.
  for (const engine::AccDepRow& r : rows.accDep)
    if (r.DISPOSE_DATE == disposeDate && r.YEAR == year) {
      f.ACC_DEP = r.ACC_DEP;
      found = true;
      break;
    }
  if (!found) {
    for (const engine::AccDepRow& r : rows.accDep) {
      if (r.DISPOSE_DATE != disposeDate) break;
      f.ACC_DEP = r.ACC_DEP;
    }
  }

  Money charged;
  // The year's charges count only once its first period has a row, and then only the periods
  // before the working period.
  const bool yearPosted =
      std::any_of(rows.depr.begin(), rows.depr.end(),
                  [&](const engine::DeprRow& r) { return r.PERIOD == year + "01"; });
  if (yearPosted)
    for (const engine::DeprRow& r : rows.depr)
      if (r.YEAR == year && r.PERIOD < wp) charged += r.AMOUNT;
  f.TOTALDEP = f.adj_amt + charged + f.ACC_DEP;
  // The depreciation counts the revaluation's charges, so the book value counts the
  // revaluation too, from its period on as the register's own net book value does.
  const Money revalue =
      wp < std::string_view(asset.str("START_REV_DEP")) ? Money() : asset.money("STD_REVALUE");
  f.nettbv = abs(f.ADJUSTEDTOTALCOST + revalue - f.TOTALDEP);
  // Under method NC, while no depreciation is shown, the book value is zero.
  if (text::trim(asset.str("STD_METHOD")) == "NC" && !(f.TOTALDEP > Money())) f.nettbv = Money();
  f.statusDesc = reg::statusOf(asset.str("ASSET_FLAG"), asset.str("RETIRE_DATE"), wp);

  engine::TFACapitalAllowance calc;
  reg::fillAllowance(calc, asset, wp);
  const std::string start = text::trim(asset.str("CA_STARTALLW"));
  const std::string startYear = start.substr(0, std::min<size_t>(4, start.size()));
  // The initial allowance shows only in the allowance's start year.
  if (year == startYear) f.calcInitialAllow = calc.InitialAllowance();
  f.AnnualAllw = calc.AnnualAllowance();
  if (!start.empty() && !text::trim(asset.str("CA_LIFERATE")).empty() && !(year < startYear)) {
    // Years are counted inclusively. Starting in year Y and working in Y+2 gives 3; with a maximum
    // of 10,000, 20% initial and 1,000 a year, CAPACC is 2,000 + 3,000 = 5,000 and WDV is 5,000.
    const int years = period::yearOf(year) - period::yearOf(startYear) + 1;
    f.CAPACC = scaled(f.CA_MAX_AMT, asset.money("CA_INITIAL_PERCENT").toDouble(), 100.0) +
               f.AnnualAllw * static_cast<double>(years);
  }
  f.WDV = f.CA_MAX_AMT - f.CAPACC;
  // With a maximum of 10,000 and CAPACC of 10,600, the excess of 600 comes off both the annual
  // allowance and CAPACC, leaving WDV at zero.
  if (f.WDV < Money()) {
    // The last year's allowance is what was left to claim: the claim never passes the
    // maximum amount.
    const Money excess = -f.WDV;
    f.AnnualAllw -= excess;
    f.CAPACC -= excess;
    f.WDV = Money();
  }
  return f;
}

DisposalFigures disposalFigures(db::Store& store, const db::Record& asset, std::string_view wp) {
  const reg::AssetKey key = reg::AssetKey::of(asset);
  std::vector<engine::DeprRow> depr;
  store.each(db::Read{"DEPR",
                      reg::keyOf(key, "ASSET_CODE", "DISPOSE_DATE", "DISPOSE_PERIOD"),
                      {"YEAR", "PERIOD"}},
             [&](const db::Record& r) {
               depr.push_back(engine::deprRowOf(r));
               return true;
             });
  std::vector<engine::AccDepRow> accDep;
  store.each(db::Read{"FAACCDEP", {db::eq("ASSET_CODE", key.assetNo)}, {"DISPOSE_DATE", "YEAR"}},
             [&](const db::Record& r) {
               accDep.push_back(engine::accDepRowOf(r));
               return true;
             });
  std::vector<engine::RevTransRow> revTrans;
  // REVTRANS is optional: when it is missing or fails to read, the transactions count for nothing.
  try {
    if (store.tableExists("REVTRANS"))
      store.each(db::Read{"REVTRANS", reg::keyOf(key, "ASSET_NO"), {"ASSET_NO_SUB"}},
                 [&](const db::Record& r) {
                   revTrans.push_back(engine::revTransRowOf(r));
                   return true;
                 });
  } catch (const StoreError&) {
    // "Total Cost" counts no transactions when they cannot be read.
    revTrans.clear();
  }
  return disposalFigures(asset, {depr, accDep, revTrans}, wp);
}

// ---- Gain or loss ------------------------------------------------------------------------

GainLoss gainOrLoss(const GainLossInputs& in, std::optional<Money> salesProceed) {
  GainLoss g;
  // A keyed proceed wins. Otherwise the disposed amount is scaled by maximum over cost, so 5,000 ×
  // 8,000 / 10,000 gives 4,000; a zero cost leaves the proceed at zero.
  if (salesProceed)
    g.SALES_PROCEED = *salesProceed;
  else if (!in.ADJUSTEDTOTALCOST.isZero())
    g.SALES_PROCEED =
        Money::fromUnits(roundHalfEven(static_cast<double>(in.STD_DISPOSAL_AMT.units()) *
                                       in.CA_MAX_AMT.toDouble() / in.ADJUSTEDTOTALCOST.toDouble()));
  // The balancing charge or allowance is the proceed less the disposed part's tax written-down
  // share.
  g.BAL_CHARGE_ALLOW = g.SALES_PROCEED - in.taxWdvShare;
  // The disposed part's accumulated depreciation as the disposal stores it: its cents of
  // the amount brought forward and its share of the opening adjustment, so that the gain
  // worked out again from the stored rows is the gain saved.
  const Money broughtForward = in.q == in.Q ? in.ACC_DEP : centShare(in.ACC_DEP, in.q, in.Q);
  g.accumulated = broughtForward + unitShare(in.adj_amt, in.q, in.Q) + in.disposalYearCharges;
  // The revaluation goes with the units like the cost does.
  g.netBookValue = unitShare(in.STD_REVALUE, in.q, in.Q) +
                   unitShare(in.ADJUSTEDTOTALCOST, in.q, in.Q) - g.accumulated;
  // With a disposed amount of 5,000 and a book value of 3,200, the profit is 1,800; a negative
  // result is a loss.
  g.PROFIT_LOSS = in.STD_DISPOSAL_AMT - g.netBookValue;
  return g;
}

}  // namespace asset8::transactions
