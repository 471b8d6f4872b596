/*
 * Keeps three kinds of hand-made changes to an asset's depreciation: per-period charges flagged on
 * DEPR rows, the opening adjustment kept on the start year's first DEPR row, and revaluation or
 * adjustment transactions in REVTRANS. Every writing entry point follows the same path through the
 * AssetRegister: check write rights, open a transaction on the register's store, change the rows,
 * have the register recompute the asset, then commit. Because the recompute runs before the
 * commit, the changed rows and the new schedule are committed together. Periods are six-character
 * strings whose first four characters give the year.
 */
#include "runs/revaluation.h"

#include <algorithm>
#include <cstdio>

#include "core/error.h"
#include "core/period.h"
#include "core/text.h"
#include "periods/calendar.h"
#include "register/rows.h"
#include "runs/texts.h"
#include "security/login.h"
#include "security/rights.h"

namespace asset8::runs {

namespace {

// DEPR rows name the asset by ASSET_CODE, while REVTRANS names it by ASSET_NO, so each table
// builds its conditions from the key in its own way.
std::vector<db::Condition> deprKey(const reg::AssetKey& key) {
  return reg::keyOf(key, "ASSET_CODE", "DISPOSE_DATE", "DISPOSE_PERIOD");
}

// A period string of the calendar: six digits, period number 1 to 12.
void requirePeriod(std::string_view p) {
  // The format is checked first, so numberOf only ever sees a well-formed string; a well-formed
  // period numbered 0 or 13 gets the second message.
  if (!period::isWellFormed(p)) throw BusinessError(std::string(periods::kPeriodFormat));
  const int n = period::numberOf(p);
  if (n < 1 || n > 12) throw BusinessError(std::string(security::kInvalidPeriod));
}

db::Record requireStored(reg::AssetRegister& assets, const reg::AssetKey& key) {
  auto asset = assets.find(key);
  if (!asset) throw BusinessError("Asset " + key.assetNo + " not found");
  return *asset;
}

// An empty year stands for the session's working year.
std::string yearOrWorking(reg::AssetRegister& assets, std::string_view year) {
  return year.empty() ? assets.session().year() : std::string(year);
}

}  // namespace

// ---- Charges set by hand ---------------------------------------------------------------

std::int64_t applyManualAmounts(db::Store& store, const reg::AssetKey& key,
                                std::span<const std::string> years) {
  auto where = deprKey(key);
  where.push_back(db::eq("IS_ADJUSTED", true));
  std::vector<db::Record> flagged;
  // In key order: a read with no order is taken in entry order, which the engine may
  // serve from a one-field tag over the whole table.
  store.each(db::Read{"DEPR", where, {"YEAR", "PERIOD"}}, [&](const db::Record& r) {
    const std::string year = r.str("YEAR");
    // An empty `years` takes every year. A flagged row whose AMOUNT already equals ADJUSTED_AMOUNT
    // is left out, so the count returned covers only the rows that changed: three flagged rows
    // with one already equal returns 2.
    if ((years.empty() || std::find(years.begin(), years.end(), year) != years.end()) &&
        r.money("AMOUNT") != r.money("ADJUSTED_AMOUNT"))
      flagged.push_back(r);
    return true;
  });
  // The rows are written only after the read has finished, not from inside its callback.
  for (db::Record& r : flagged) {
    r.set("AMOUNT", r.money("ADJUSTED_AMOUNT"));
    store.update(r);
  }
  return static_cast<std::int64_t>(flagged.size());
}

std::vector<ManualPeriod> manualPeriods(reg::AssetRegister& assets, const reg::AssetKey& key,
                                        std::string_view year) {
  std::vector<ManualPeriod> out;
  for (const engine::DeprRow& r : assets.depreciation(key, yearOrWorking(assets, year)))
    out.push_back({r.PERIOD, r.AMOUNT, r.IS_ADJUSTED, r.ADJUSTED_AMOUNT});
  return out;
}

namespace {

// Flags one period's DEPR row as the grid says, without recomputing the asset.
void flagRow(reg::AssetRegister& assets, const reg::AssetKey& key, std::string_view p,
             bool adjusted, Money amount) {
  requirePeriod(p);
  auto where = deprKey(key);
  where.push_back(db::eq("YEAR", std::string(p.substr(0, 4))));
  where.push_back(db::eq("PERIOD", std::string(p)));
  auto row = assets.store().first(db::Read{"DEPR", where, {"YEAR", "PERIOD"}});
  if (!row)
    throw BusinessError("Asset " + key.assetNo + " has no depreciation for period " +
                        std::string(p) + ".");
  row->set("IS_ADJUSTED", adjusted);
  // Unflagging a row resets ADJUSTED_AMOUNT to an empty Money, so no stale hand amount remains to
  // be applied later.
  row->set("ADJUSTED_AMOUNT", adjusted ? amount : Money());
  assets.store().update(*row);
}

reg::SaveResult flagPeriod(reg::AssetRegister& assets, const reg::AssetKey& key, std::string_view p,
                           bool adjusted, Money amount) {
  // Rights are checked before the transaction opens, so a refused user changes nothing.
  assets.requireAssetWritable();
  db::Transaction tx(assets.store());
  flagRow(assets, key, p, adjusted, amount);
  // The flag and the recompute of that period's year share one transaction, which is committed
  // only after both have returned.
  reg::SaveResult result = recalculateManualAmounts(assets, key, p.substr(0, 4));
  tx.commit();
  return result;
}

}  // namespace

reg::SaveResult setManualAmount(reg::AssetRegister& assets, const reg::AssetKey& key,
                                std::string_view p, Money amount) {
  return flagPeriod(assets, key, p, true, amount);
}

reg::SaveResult clearManualAmount(reg::AssetRegister& assets, const reg::AssetKey& key,
                                  std::string_view p) {
  return flagPeriod(assets, key, p, false, Money());
}

reg::SaveResult setManualPeriods(reg::AssetRegister& assets, const reg::AssetKey& key,
                                 std::span<const ManualPeriod> grid) {
  assets.requireAssetWritable();
  // An empty grid has no year to recompute and is refused.
  if (grid.empty()) throw BusinessError("Asset " + key.assetNo + " has no depreciation to adjust.");
  // The recompute below covers only one year, so every period in the grid must belong to it: a
  // grid holding "201101" and "201201" is refused before anything is written.
  const std::string year = grid.front().PERIOD.substr(0, 4);
  for (const ManualPeriod& p : grid)
    if (p.PERIOD.substr(0, 4) != year)
      throw BusinessError("The periods of one adjustment must be of one year.");
  db::Transaction tx(assets.store());
  // Every row in the grid is written, flagged or not, so the grid replaces the year's flags as a
  // whole.
  for (const ManualPeriod& p : grid)
    flagRow(assets, key, p.PERIOD, p.IS_ADJUSTED, p.ADJUSTED_AMOUNT);
  reg::SaveResult result = recalculateManualAmounts(assets, key, year);
  tx.commit();
  return result;
}

reg::SaveResult recalculateManualAmounts(reg::AssetRegister& assets, const reg::AssetKey& key,
                                         std::string_view year) {
  assets.requireAssetWritable();
  db::Transaction tx(assets.store());
  // Only the one year given (or the working year) has its hand amounts copied into AMOUNT before
  // the asset is recomputed.
  const std::vector<std::string> shown{yearOrWorking(assets, year)};
  applyManualAmounts(assets.store(), key, shown);
  reg::SaveResult result = assets.recompute(key, false);
  tx.commit();
  return result;
}

// ---- Opening adjustment ----------------------------------------------------------------

namespace {

// The DEPR row that keeps the opening adjustment: period "01" of the start year.
std::optional<db::Record> openingRow(db::Store& store, const db::Record& asset) {
  // A START_DEPR starting with "2009" points to the row with YEAR "2009" and PERIOD "200901".
  const std::string startYear = asset.str("START_DEPR").substr(0, 4);
  auto where = deprKey(reg::AssetKey::of(asset));
  where.push_back(db::eq("YEAR", startYear));
  where.push_back(db::eq("PERIOD", startYear + "01"));
  return store.first(db::Read{"DEPR", where, {"YEAR", "PERIOD"}});
}

}  // namespace

OpeningAdjustment openingAdjustment(reg::AssetRegister& assets, const reg::AssetKey& key) {
  const db::Record asset = requireStored(assets, key);
  OpeningAdjustment out;
  // With no such row, `adjusted` keeps its default value.
  if (auto row = openingRow(assets.store(), asset)) out.adjusted = row->money("AMT_ADJUST");
  // The computed part is the accumulated depreciation without the adjustment: acc_dep 1000 with
  // 200 adjusted gives 800.
  out.computed = assets.valuation(asset).acc_dep - out.adjusted;
  return out;
}

OpeningAdjustment setOpeningAdjustment(reg::AssetRegister& assets, const reg::AssetKey& key,
                                       Money amount) {
  assets.requireAssetWritable();
  // The computed part is taken before the change and is returned as it was; only `adjusted` is
  // replaced at the end.
  OpeningAdjustment out = openingAdjustment(assets, key);
  db::Transaction tx(assets.store());
  const db::Record asset = requireStored(assets, key);
  auto row = openingRow(assets.store(), asset);
  // A missing opening row is refused rather than created.
  if (!row) throw BusinessError(std::string(texts::kNoAccDeprRow));
  row->set("AMT_ADJUST", amount);
  assets.store().update(*row);
  // The remaining amount of the posting deducts the adjustment: the schedule follows.
  assets.recompute(reg::AssetKey::of(asset), false);
  tx.commit();
  out.adjusted = amount;
  return out;
}

// ---- Revaluation and adjustment transactions -------------------------------------------

std::vector<db::Record> RevaluationTransactions::list(const reg::AssetKey& key) const {
  // Ordered by ASSET_NO_SUB, which keeps the list in a stable order.
  return assets_.store().read(db::Read{"REVTRANS", reg::keyOf(key, "ASSET_NO"), {"ASSET_NO_SUB"}});
}

std::string RevaluationTransactions::nextSub(const reg::AssetKey& key) const {
  // The next sub is one past the highest all-digit sub, zero-padded to four places. Subs that are
  // blank, non-numeric or longer than 18 digits (18 digits always fit a long long) are skipped:
  // "0001", "0007" and "A1" give "0008"; with no transactions the result is "0001".
  long long highest = 0;
  for (const db::Record& r : list(key)) {
    const std::string sub = text::trim(r.str("ASSET_NO_SUB"));
    if (sub.empty() || sub.size() > 18 ||
        !std::all_of(sub.begin(), sub.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    highest = std::max(highest, std::stoll(sub));
  }
  char buf[24];
  std::snprintf(buf, sizeof buf, "%04lld", highest + 1);
  return buf;
}

db::Record RevaluationTransactions::requireAsset(const reg::AssetKey& key) const {
  return requireStored(assets_, key);
}

std::optional<db::Record> RevaluationTransactions::find(const reg::AssetKey& key,
                                                        std::string_view sub) const {
  auto where = reg::keyOf(key, "ASSET_NO");
  where.push_back(db::eq("ASSET_NO_SUB", std::string(sub)));
  return assets_.store().first(db::Read{"REVTRANS", where, {"ASSET_NO_SUB"}});
}

void RevaluationTransactions::apply(db::Record& row, const setup::Changes& changes,
                                    bool adding) const {
  // Only these fields may be keyed in, matched regardless of case; ASSET_NO_SUB may also be keyed
  // in, but only when adding.
  static const std::vector<std::string_view> keyed = {"REV_DATE", "PERIOD",     "REV_AMOUNT",
                                                      "NUMMTH",   "end_period", "REMARKS"};
  for (const auto& change : changes) {
    // Named copies: a lambda may not capture the names of a structured binding.
    const auto& name = change.first;
    const auto& value = change.second;
    // The name is resolved against the table's own field list, so an unknown name is refused, and
    // the value is converted to that field's type.
    const db::FieldDef* def = row.table().field(name);
    if (!def) throw BusinessError("REVTRANS has no field " + name);
    const bool isKeyed = std::any_of(keyed.begin(), keyed.end(),
                                     [&](std::string_view f) { return text::iequals(f, name); });
    const bool isSub = text::iequals(def->name, "ASSET_NO_SUB");
    if (!isKeyed && !(isSub && adding))
      throw BusinessError(def->name + " of a transaction is not keyed in");
    row.set(db::FieldName::runtime(def->name), setup::fieldValue(*def, value));
  }
}

void RevaluationTransactions::validate(db::Record& row) const {
  // A blank PERIOD is worked out from a REV_DATE that is neither null nor zero; with no date it
  // stays blank, and requirePeriod then refuses it.
  std::string p = text::trim(row.str("PERIOD"));
  if (p.empty() && !row.isNull("REV_DATE") && !row.date("REV_DATE").isZero()) {
    const app::Session& s = assets_.session();
    p = periods::adjustmentStartPeriod(assets_.store(), row, s.fasys(), s.dateRangeMapping());
  }
  requirePeriod(p);
  row.set("PERIOD", p);
  // YEAR is always recomputed from PERIOD, so the two cannot disagree.
  row.set("YEAR", p.substr(0, 4));
  if (row.integer("NUMMTH") < 0)
    throw BusinessError("The number of periods to spread over cannot be negative.");
  const std::string end = text::trim(row.str("end_period"));
  if (!end.empty()) {
    requirePeriod(end);
    // Spread from a period after its own end, the amount would never be charged.
    if (end < p) throw BusinessError("The end period " + end + " is before the period " + p + ".");
  }
  row.set("end_period", end);
  if (text::trim(row.str("ASSET_NO_SUB")).empty()) throw BusinessError("Sub No is needed.");
}

bool RevaluationTransactions::writable() const {
  // The same rights as requireWritable, given as a yes or no instead of being thrown.
  return !assets_.session().viewOnly() && assets_.tabWritable(reg::Tab::AssetRevaluation);
}

void RevaluationTransactions::requireWritable() const {
  assets_.requireAssetWritable();
  if (!assets_.tabWritable(reg::Tab::AssetRevaluation))
    throw BusinessError(std::string(reg::tabCaption(reg::Tab::AssetRevaluation)) +
                        std::string(security::kWriteAccessDenied));
}

db::Record RevaluationTransactions::add(const reg::AssetKey& key, const setup::Changes& changes,
                                        bool recalculate) {
  requireWritable();
  const db::Record asset = requireAsset(key);
  db::Store& store = assets_.store();
  db::Transaction tx(store);
  // The new row starts with blank strings and zero amounts, so fields that are not keyed in are
  // stored empty rather than null.
  db::Record row = store.newRecord("REVTRANS");
  row.set("ASSET_NO", key.assetNo);
  row.set("DISPOSE_DATE", key.disposeDate);
  for (const db::FieldName f :
       db::FieldNames{"ASSET_NO_SUB", "YEAR", "PERIOD", "REMARKS", "end_period"})
    row.set(f, std::string());
  for (const db::FieldName f : db::FieldNames{"ACC_AMOUNT", "REV_AMOUNT", "MTH_AMOUNT"})
    row.set(f, Money());
  row.set("NUMMTH", 0);
  apply(row, changes, true);
  // A sub left blank is filled with the next free number before validation, which requires one.
  if (text::trim(row.str("ASSET_NO_SUB")).empty()) row.set("ASSET_NO_SUB", nextSub(key));
  validate(row);
  const std::string sub = row.str("ASSET_NO_SUB");
  // A sub keyed in by hand may already exist; this is checked only after validation.
  if (find(key, sub))
    throw BusinessError("Sub No " + sub + " of asset " + key.assetNo + " is there already.");
  store.insert(row);
  assets_.recompute(reg::AssetKey::of(asset), recalculate);
  tx.commit();
  // The row is read back so the caller gets it as stored, falling back to the in-memory row.
  return find(key, sub).value_or(row);
}

db::Record RevaluationTransactions::requireTransaction(const reg::AssetKey& key,
                                                       std::string_view sub) const {
  auto row = find(key, sub);
  if (!row) throw BusinessError("Asset " + key.assetNo + " has no transaction " + std::string(sub));
  return *row;
}

db::Record RevaluationTransactions::edit(const reg::AssetKey& key, std::string_view sub,
                                         const setup::Changes& changes, bool recalculate) {
  requireWritable();
  const db::Record asset = requireAsset(key);
  db::Store& store = assets_.store();
  db::Transaction tx(store);
  // The transaction is looked up only once the asset is known to exist, and inside the transaction
  // that writes it.
  db::Record row = requireTransaction(key, sub);
  apply(row, changes, false);
  validate(row);
  store.update(row);
  assets_.recompute(reg::AssetKey::of(asset), recalculate);
  tx.commit();
  return find(key, sub).value_or(row);
}

void RevaluationTransactions::remove(const reg::AssetKey& key, std::string_view sub,
                                     bool recalculate) {
  requireWritable();
  const db::Record asset = requireAsset(key);
  db::Store& store = assets_.store();
  db::Transaction tx(store);
  db::Record row = requireTransaction(key, sub);
  // The row is removed before the recompute, so the new schedule no longer includes it.
  store.remove(row);
  assets_.recompute(reg::AssetKey::of(asset), recalculate);
  tx.commit();
}

}  // namespace asset8::runs
