/*
 * Works out and stores one year's capital allowance row (CAP_ALLW) for an asset. updateAllowance
 * reads this year's and last year's rows, fills the allowance calculator from the asset's CA_
 * columns, sets the row's opening accumulated allowance, derives the year's figures, writes them
 * into the row, and inserts or updates it only when something changed. The calculator's year of
 * claim drives each step: before the first year nothing is claimed, the first year carries the
 * initial allowance, and later years bring forward what was claimed before.
 */
#include "register/allowance.h"

#include "core/text.h"

namespace asset8::reg {

namespace {

std::string previousYear(std::string_view year) {
  // The numeric year minus one; std::stoi throws std::invalid_argument when the text has no
  // leading digits.
  return std::to_string(std::stoi(std::string(year)) - 1);
}

std::string yearOfStart(const db::Record& asset) {
  const std::string s = asset.str("CA_STARTALLW");
  // The first four characters, untrimmed; a shorter value gives what there is.
  return s.substr(0, 4);
}

}  // namespace

void fillAllowance(engine::TFACapitalAllowance& calc, const db::Record& asset,
                   std::string_view workingPeriod) {
  calc.currentPeriod = std::string(workingPeriod);
  calc.yearsRateCode = text::trim(asset.str("CA_LIFERATE"));
  calc.method = text::trim(asset.str("CA_METHOD"));
  // The start period is passed untrimmed, unlike the rate code and the method.
  calc.startPeriod = asset.str("CA_STARTALLW");
  calc.purchaseCost = asset.money("PURCHASE_COST");
  calc.maximumAmount = asset.money("CA_MAX_AMT");
  calc.initialPercent = asset.money("CA_INITIAL_PERCENT");
  calc.factor = asset.money("CA_FACTOR");
}

db::Read categoryDefaults(const db::Record& asset) {
  // The Read is only built here: the asset's category's CAPDEF rows in SERIAL_NO order.
  return db::Read{"CAPDEF", {db::eq("CATEGORY_CODE", asset.str("CATEGORY"))}, {"SERIAL_NO"}, 1};
}

AllowanceRows readAllowanceRows(db::Store& store, const AssetKey& key, std::string_view workingYear,
                                AheadRows* ahead) {
  AllowanceRows rows;
  const std::string before = previousYear(workingYear);
  // The first row of the working year and the first of the year before are kept; any further rows
  // are ignored.
  for (db::Record& r : readAllowanceYears(store, key, workingYear, ahead)) {
    const std::string p = r.str("PERIOD");
    if (p == workingYear && !rows.year)
      rows.year = std::move(r);
    else if (p == before && !rows.previous)
      rows.previous = std::move(r);
  }
  return rows;
}

db::Record newAllowanceRow(db::Store& store, const AssetKey& key, std::string_view year) {
  db::Record row = store.newRecord("CAP_ALLW");
  row.set("ASSET_NO", key.assetNo);
  row.set("DISPOSE_DATE", key.disposeDate);
  row.set("PERIOD", std::string(year));
  // A new, unstored row starts with every amount at zero, so the calculation below never reads a
  // missing amount.
  for (const db::FieldName f : db::FieldNames{"CA_INITIAL_AMT", "CA_ACC_ALLOWANCE", "CA_ANNUAL_ALW",
                                              "CA_TAX_WDV", "CA_TOTAL_CAPALLW", "CA_DEFER_TAX"})
    row.set(f, Money());
  return row;
}

void openingBalance(db::Record& row, const db::Record& asset,
                    const engine::TFACapitalAllowance& calc,
                    const std::optional<db::Record>& previousYear) {
  const Money maximum = asset.money("CA_MAX_AMT");
  const int year = calc.AllowanceYear();
  // A brought balance above the maximum is capped first, whatever the year.
  if (maximum < row.money("CA_ACC_ALLOWANCE")) {
    row.set("CA_ACC_ALLOWANCE", maximum);
  } else if (year <= 1) {
    // Nothing is brought into the first year of claim, nor into a year before it.
    row.set("CA_ACC_ALLOWANCE", Money());
  } else if (previousYear) {
    // With last year's row, the opening balance is its accumulated plus its annual allowance.
    row.set("CA_ACC_ALLOWANCE",
            previousYear->money("CA_ACC_ALLOWANCE") + previousYear->money("CA_ANNUAL_ALW"));
  } else {
    // Without last year's row the years of claim before this one are counted: the initial
    // allowance and an annual allowance for each of them, as the register's own rows
    // accumulate them, never more than the maximum.
    const Money claimed =
        calc.InitialAllowance() + calc.AnnualAllowance() * static_cast<double>(year - 1);
    row.set("CA_ACC_ALLOWANCE", claimed > maximum ? maximum : claimed);
  }
  row.set("CA_INITIAL_AMT", year == 1 ? calc.InitialAllowance() : Money());
}

AllowanceFigures allowanceFigures(const db::Record& asset, const db::Record& row,
                                  const engine::TFACapitalAllowance& calc) {
  AllowanceFigures f;
  f.year = calc.AllowanceYear();
  f.exhausted = calc.ClaimExhausted();
  const Money maximum = asset.money("CA_MAX_AMT");
  const Money brought = row.money("CA_ACC_ALLOWANCE");
  if (f.year < 1) {
    // A year before the claim starts claims nothing; the whole maximum is still to come.
    f.writtenDownValue = maximum;
    return f;
  }
  f.initial = f.year == 1 ? calc.InitialAllowance() : Money();
  // Once the brought balance has reached the maximum, the year claims no annual allowance.
  f.annual = maximum == brought ? Money() : calc.AnnualAllowance();

  const std::string startYear = yearOfStart(asset);
  const std::string workingYear = calc.CurrentYear();
  // With a start period, the accumulated amount is recomputed from the asset: a maximum of 1000,
  // an initial percent of 20 and an annual of 100 in year 3 give 200 + 2 × 100 = 400. Without a
  // start period the brought balance stands.
  if (!text::trim(asset.str("CA_STARTALLW")).empty()) {
    if (!(maximum > brought)) {
      f.accumulated = maximum;
    } else {
      const int n = f.year - 1;
      f.accumulated = n == 0 ? Money()
                             : maximum * (asset.money("CA_INITIAL_PERCENT").toDouble() / 100.0) +
                                   f.annual * static_cast<double>(n);
    }
  } else {
    f.accumulated = brought;
  }
  // The initial allowance is subtracted only in the start year: a maximum of 1000, initial 200,
  // accumulated 0 and annual 100 leave 700.
  Money wdv = workingYear != startYear ? maximum - (f.accumulated + f.annual)
                                       : maximum - (f.initial + f.accumulated + f.annual);
  if (wdv < Money()) {
    // An overshoot cuts the year's annual allowance: a WDV of -50 with an annual of 100 leaves an
    // annual of 50 and a WDV of 0.
    f.annual += wdv;
    wdv = Money();
  }
  f.writtenDownValue = wdv;
  f.accumulatedShown = f.year >= 2 && !f.exhausted;
  f.initialShown = f.year == 1 && !f.exhausted;
  f.annualShown = f.accumulatedShown || f.initialShown;
  return f;
}

void storeAllowance(db::Record& row, const db::Record& asset, const AllowanceFigures& f) {
  // Without a method, the annual, total and deferred tax are stored as zero, while initial,
  // accumulated and WDV are still written.
  const bool method = !text::trim(asset.str("CA_METHOD")).empty();
  row.set("CA_INITIAL_AMT", f.initial);
  row.set("CA_ANNUAL_ALW", method && !f.annual.isZero() ? f.annual : Money());
  row.set("CA_ACC_ALLOWANCE", f.accumulated);
  row.set("CA_TAX_WDV", f.writtenDownValue);
  const Money total = method ? f.accumulated + f.initial + f.annual : Money();
  row.set("CA_TOTAL_CAPALLW", total);
  // Deferred tax is the total plus the asset's _YEARLYDEP.
  row.set("CA_DEFER_TAX", method ? total + asset.money("_YEARLYDEP") : Money());
}

AllowanceFigures updateAllowance(db::Store& store, const db::Record& asset,
                                 std::string_view workingPeriod, bool* written, AheadRows* ahead) {
  const std::string year(workingPeriod.substr(0, 4));
  const AssetKey key = AssetKey::of(asset);
  AllowanceRows rows = readAllowanceRows(store, key, year, ahead);
  db::Record row = rows.year ? *rows.year : newAllowanceRow(store, key, year);
  // A copy of the row is kept so the write can be skipped when nothing changed.
  const db::Record before = row;
  engine::TFACapitalAllowance calc;
  // The calculator must be filled before openingBalance, which reads its year of claim.
  fillAllowance(calc, asset, workingPeriod);
  openingBalance(row, asset, calc, rows.previous);
  const AllowanceFigures f = allowanceFigures(asset, row, calc);
  storeAllowance(row, asset, f);
  bool changed = true;
  // An unstored row is always inserted; a stored one is updated only when its values differ;
  // written reports which happened, when given.
  if (!row.stored())
    store.insert(row);
  else if (row.values() != before.values())
    store.update(row);
  else
    changed = false;
  if (written) *written = changed;
  return f;
}

}  // namespace asset8::reg
