/*
 * Works out an asset record's figures for one working period from its DEPR and FAACCDEP rows.
 * valuationOf takes rows the caller already holds, or reads them through a fresh ScheduleRows.
 * storeSnapshot writes a Valuation into the asset record, and convertCurrency turns amounts into
 * the alternate currency by the record's exchange rate. statusOf maps the asset flag and
 * retirement period to a status label.
 */
#include "register/valuation.h"

#include "core/period.h"
#include "core/text.h"
#include "engine/schedule.h"
#include "register/rows.h"

namespace asset8::reg {

namespace {

Money abs(Money m) {
  return m < Money() ? -m : m;
}

}  // namespace

Valuation valuationOf(const db::Record& asset, std::span<const engine::DeprRow> depr,
                      std::span<const engine::AccDepRow> accDep, std::string_view p) {
  Valuation v;
  // The first four characters of the period give the year. Periods are compared with DEPR PERIOD
  // and START_REV_DEP as text.
  const std::string year(p.substr(0, 4));
  const std::string startDepr = asset.str("START_DEPR");
  v.lifespan = period::remainingLifeText(asset.str("RETIRE_DATE"), asset.str("ASSET_FLAG"), p);

  bool rowsInYear = false;
  for (const engine::DeprRow& r : depr) {
    if (r.YEAR != year) continue;
    rowsInYear = true;
    // CurrDep keeps its default when no row of the year has PERIOD equal to p.
    if (r.PERIOD == p) v.CurrDep = r.AMOUNT;
  }
  v.YTDDep = engine::yearToDateDepreciation(depr, p);
  v.startAdjustment = engine::openingAdjustment(depr, startDepr);
  // Brought forward: the FAACCDEP row of the year, else last year's row and last year's
  // charges, else the charges since the start year.
  v.acc_dep =
      engine::accumulatedBroughtForward(depr, accDep, year, startDepr, false) + v.startAdjustment;
  v.AccYTDdep = v.acc_dep + v.YTDDep;

  const Money totalCost = asset.money("TOTAL_COST");
  const Money revalue = asset.money("STD_REVALUE");
  const std::string revStart = asset.str("START_REV_DEP");
  // Before the revaluation start period, the revalue is left out. Example: cost 1000, revalue 200
  // and AccYTDdep 1200 give NettBV 200 before that period and 0 from it on.
  if (p < std::string_view(revStart))
    v.NettBV = abs(totalCost - v.AccYTDdep);
  else
    v.NettBV = abs(totalCost + revalue - v.AccYTDdep);
  v.YearlyDep = engine::workingYearDepreciation(depr, year);
  // Example: cost 1000, revalue 0 and the year's depreciation 150 give NBVDisp 850.
  v.NBVDisp = revalue + (totalCost - v.YearlyDep);

  // ACC_DEPR is taken from the year's FAACCDEP row only when the year has at least one DEPR row.
  // Otherwise it keeps its default.
  if (rowsInYear) {
    for (const engine::AccDepRow& a : accDep)
      if (a.YEAR == year) {
        v.ACC_DEPR = a.ACC_DEP.rounded();
        break;
      }
  }
  return v;
}

Valuation valuationOf(db::Store& store, const db::Record& asset, std::string_view p) {
  // Reads DEPR, FAACCDEP and REVTRANS on every call. Callers that already hold rows can use the
  // other overload instead.
  const ScheduleRows rows(store, AssetKey::of(asset));
  return valuationOf(asset, rows.depr(), rows.accDep(), p);
}

void storeSnapshot(db::Record& asset, const Valuation& v, bool recalculated) {
  asset.set("_CURRDEP", v.CurrDep);
  asset.set("_ACCYTDDEP", v.AccYTDdep);
  asset.set("ACC_DEPR", v.ACC_DEPR);
  asset.set("_NETTBV", v.NettBV);
  asset.set("_YTDDEP", v.YTDDep);
  asset.set("_YEARLYDEP", v.YearlyDep);
  asset.set("_NBVDISP", v.NBVDisp);
  // TOTAL_DEPR changes only after a recalculation. The other figures are written every time.
  if (recalculated) asset.set("TOTAL_DEPR", v.AccYTDdep);
}

void convertCurrency(db::Record& asset, const Valuation& v) {
  // The rate is turned into a double, and every amount below is multiplied by it, the valuation's
  // own figures included.
  const double rate = asset.money("EXCHANGE_RATE").toDouble();
  auto alt = [&](db::FieldName field, Money amount) { asset.set(field, amount * rate); };
  alt("ALT_PURCHASE_AMT", asset.money("PURCHASE_COST"));
  alt("ALT_INSTALL_COST", asset.money("INSTALL_COST"));
  alt("ALT_SUM_INSURED", asset.money("STD_SUM_INSURED"));
  alt("ALT_REVALUE", asset.money("STD_REVALUE"));
  alt("ALT_RESIDUAL", asset.money("RESIDUAL"));
  alt("ALT_ACCDEP", v.acc_dep);
  alt("ALT_1STPERIOD", asset.money("FIRST_PERIOD_DEP_AMT"));
  alt("ALT_CURRPERIOD", v.CurrDep);
  alt("ALT_YTDDEPR", v.YTDDep);
  alt("ALT_NETTBOOK", v.NettBV);
}

std::string statusOf(std::string_view flag, std::string_view retire, std::string_view working) {
  const std::string f = text::trim(flag);
  if (f == "D") return "DISPOSED";
  const std::string r = text::trim(retire);
  // A retirement period at or before the working period gives FULL-DEPR. This is checked before
  // the A and N flags, so it overrides them, while D overrides everything. An unrecognised flag
  // gives an empty label.
  if (!r.empty() && !(std::string_view(r) > working)) return "FULL-DEPR";
  if (f == "A") return "ACTIVE";
  if (f == "N") return "Non-Cap";
  return {};
}

}  // namespace asset8::reg
