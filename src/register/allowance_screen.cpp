/*
 * Builds the capital allowance screen's views and saves the year's allowance row. show and preview
 * read the asset's CAP_ALLW row for the working year. save posts any keyed asset changes, works
 * out the row's opening balance and writes the row inside one transaction. moveTo chooses between
 * save and show. Each path ends in viewOf, which fills a fresh calculator from the asset for the
 * session's period.
 */
#include "register/allowance_screen.h"

#include "core/error.h"
#include "core/text.h"
#include "engine/capital_allowance.h"
#include "register/allowance.h"

namespace asset8::reg {

// The figures come from the calculator alone; the row adds only its accumulated allowance.
CapitalAllowanceScreen::View CapitalAllowanceScreen::viewOf(db::Record asset,
                                                            std::optional<db::Record> row) const {
  View v(std::move(asset));
  const db::Record& a = v.asset;
  engine::TFACapitalAllowance calc;
  fillAllowance(calc, a, reg_.session().period());
  v.year = calc.AllowanceYear();
  v.exhausted = calc.ClaimExhausted();
  v.initial = v.year == 1 ? calc.InitialAllowance() : Money();
  const Money accumulated = row ? row->money("CA_ACC_ALLOWANCE") : Money();
  // The annual allowance is blanked once the accumulated allowance reaches CA_MAX_AMT: a maximum
  // of 10000 with 10000 accumulated shows zero. Without a row the accumulated allowance counts as
  // zero.
  v.annual = a.money("CA_MAX_AMT") == accumulated ? Money() : calc.AnnualAllowance();
  // An exhausted claim shows none of the boxes.
  v.accumulatedShown = v.year >= 2 && !v.exhausted;
  v.initialShown = v.year == 1 && !v.exhausted;
  v.writtenDownValueShown = v.annualShown = v.accumulatedShown || v.initialShown;
  // For rate code "R" the box shows factor times year to two places: a factor of 20 in year 3
  // gives "60.00".
  if (calc.yearsRateCode == "R")
    v.yearBox = (calc.factor * static_cast<double>(v.year)).toString(2);
  else
    v.yearBox = std::to_string(v.year);
  v.row = std::move(row);
  return v;
}

CapitalAllowanceScreen::View CapitalAllowanceScreen::show(const AssetKey& key) const {
  auto asset = reg_.find(key);
  if (!asset) throw BusinessError("Asset " + key.assetNo + " not found");
  AllowanceRows rows = readAllowanceRows(reg_.store(), key, reg_.session().year());
  return viewOf(std::move(*asset), std::move(rows.year));
}

// The keyed settings are paired with the year's row as stored.
CapitalAllowanceScreen::View CapitalAllowanceScreen::preview(const db::Record& asset) const {
  AllowanceRows rows = readAllowanceRows(reg_.store(), AssetKey::of(asset), reg_.session().year());
  return viewOf(asset, std::move(rows.year));
}

CapitalAllowanceScreen::View CapitalAllowanceScreen::save(
    const AssetKey& key, const std::vector<std::pair<std::string, db::Value>>& assetChanges) {
  reg_.requireRowWritable();
  db::Store& store = reg_.store();
  db::Transaction tx(store);
  AssetEdit edit = reg_.startEdit(key);
  if (!assetChanges.empty()) {
    for (const auto& [field, value] : assetChanges) reg_.set(edit, field, value);
    reg_.post(edit.row);
  }
  const db::Record& asset = edit.row;
  const std::string year = reg_.session().year();
  AllowanceRows rows = readAllowanceRows(store, key, year);
  // A new row is inserted; a stored one is updated, as stored() tells below.
  db::Record row = rows.year ? *rows.year : newAllowanceRow(store, key, year);
  engine::TFACapitalAllowance calc;
  fillAllowance(calc, asset, reg_.session().period());
  openingBalance(row, asset, calc, rows.previous);
  if (row.stored())
    store.update(row);
  else
    store.insert(row);
  tx.commit();
  return viewOf(asset, row);
}

CapitalAllowanceScreen::View CapitalAllowanceScreen::moveTo(const AssetKey& key) {
  if (recalculateOnScroll) {
    auto asset = reg_.find(key);
    // A disposed asset is only shown, never saved.
    if (asset && text::trim(asset->str("ASSET_FLAG")) != "D") return save(key);
  }
  return show(key);
}

}  // namespace asset8::reg
