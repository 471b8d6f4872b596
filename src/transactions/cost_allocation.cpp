/*
 * Drives the cost centre allocation screen for one asset at a time. Selecting an asset or a period
 * reloads the user's WKCOST rows from the asset's stored split of that period. addRow, setPercent
 * and removeRow edit only those work rows and mark the grid changed. save checks that the grid
 * totals 100 percent and replaces the period's stored split, which turns Allocate on. allocate
 * copies that split to the later months of the same year while the asset still depreciates, and
 * close and the destructor delete the user's work rows.
 */
#include "transactions/cost_allocation.h"

#include <cmath>
#include <cstdint>

#include "core/error.h"
#include "core/period.h"
#include "core/text.h"
#include "security/audit.h"
#include "security/rights.h"
#include "setup/common.h"

namespace asset8::transactions {

namespace {

// Percentages are keyed with two decimals; they are added on their ten-thousandths so
// that 33.33 + 33.33 + 33.34 is exactly 100.
std::int64_t percentUnits(double p) {
  // 33.33 gives 333300, so 333300 + 333300 + 333400 = 1000000, which equals percentUnits(100).
  // llround absorbs the floating-point error in p * 10000.
  return std::llround(p * 10000.0);
}

}  // namespace

CostAllocation::CostAllocation(app::Session& session, Prompter& prompter)
    : session_(session), prompter_(prompter), user_(session.userId()), period_(session.period()) {
  // The log-in audit entry is written on construction, before any asset is chosen.
  security::logOperation(session_, security::op::kCostAllocateLogIn);
}

CostAllocation::~CostAllocation() {
  // close reaches the store and can throw; a destructor must not let the exception escape, so it
  // is swallowed.
  try {
    close();
  } catch (...) {
    // A grid left behind is emptied the next time this user loads one.
  }
}

std::vector<db::Condition> CostAllocation::mine() const {
  // Every WKCOST read, update and delete here is filtered by this condition, so the grids of
  // different users never mix.
  return {db::eq("USER", user_)};
}

bool CostAllocation::readOnly() const {
  return session_.viewOnly() || !security::checkRight(session_, kRightMenu, security::kWrite);
}

void CostAllocation::requireWritable() const {
  session_.requireWritable();
  security::checkRight(session_, kRightMenu, security::kWrite, true, kWriteCaption);
}

std::vector<reg::AssetKey> CostAllocation::assets() const {
  std::vector<reg::AssetKey> out;
  // Runs the session's selection SQL in its default order; each row gives the three-part key that
  // select seeks by.
  const db::ResultSet rs = session_.store().query(session_.selectionSql(app::kDefaultOrder));
  for (size_t i = 0; i < rs.size(); ++i)
    out.push_back({rs.at(i, "ASSET_NO").toString(), rs.at(i, "DISPOSE_DATE").toDate(),
                   rs.at(i, "DISPOSE_PERIOD").toString()});
  return out;
}

void CostAllocation::select(const reg::AssetKey& key) {
  asset_ = session_.store().seek(
      "ASSET", "PRIMARY",
      {db::Value(key.assetNo), db::Value(key.disposeDate), db::Value(key.disposePeriod)});
  // asset_ is already reassigned when this throws, so a failed lookup also clears the previous
  // selection.
  if (!asset_) throw BusinessError("Asset " + key.assetNo + " not found");
  loadGrid();
}

void CostAllocation::setPeriod(std::string_view p) {
  // The period is validated before it is kept; with no asset selected only period_ changes and the
  // grid is left as it is.
  if (!period::isWellFormed(p)) throw BusinessError("Invalid Period !");
  period_ = std::string(p);
  if (asset_) loadGrid();
}

void CostAllocation::stepPeriod(int direction) {
  if (!asset_) return;
  setPeriod(direction > 0 ? period::next(period_) : period::previous(period_));
}

void CostAllocation::loadGrid() {
  db::Store& store = session_.store();
  db::Transaction tx(store);
  // The user's old rows are deleted and the period's split inserted in one transaction, so the
  // grid is replaced whole.
  store.removeWhere("WKCOST", mine());
  const reg::CostCentreRows rows(store, reg::AssetKey::of(*asset_));
  for (const reg::SplitEntry& e : rows.splitOf(period_)) {
    db::Record w = store.newRecord("WKCOST");
    w.set("USER", user_);
    w.set("COST_CENTER", e.costCentre);
    w.set("PERCENT", e.percent);
    store.insert(w);
  }
  tx.commit();
  // Both flags reset, so Allocate needs a fresh save after any reload.
  allocateEnabled_ = false;
  gridChanged_ = false;
}

reg::SplitList CostAllocation::grid() const {
  reg::SplitList out;
  session_.store().each(db::Read{"WKCOST", mine(), {"COST_CENTER"}}, [&](const db::Record& r) {
    out.push_back({r.str("COST_CENTER"), r.dbl("PERCENT")});
    return true;
  });
  return out;
}

void CostAllocation::addRow(std::string_view costCentre, double percent) {
  requireWritable();
  const std::string code = text::trim(costCentre);
  // An empty code skips the COS lookup and is inserted as it is.
  if (!code.empty() && !setup::codeExists(session_.store(), "COS", code))
    throw BusinessError(std::string(setup::kInvalidCode));
  db::Record w = session_.store().newRecord("WKCOST");
  w.set("USER", user_);
  w.set("COST_CENTER", code);
  w.set("PERCENT", percent);
  session_.store().insert(w);
  gridChanged_ = true;
}

void CostAllocation::setPercent(std::string_view costCentre, double percent) {
  requireWritable();
  auto where = mine();
  where.push_back(db::eq("COST_CENTER", std::string(costCentre)));
  auto w = session_.store().first(db::Read{"WKCOST", where});
  if (!w) throw BusinessError(std::string(setup::kInvalidCode));
  w->set("PERCENT", percent);
  session_.store().update(*w);
  gridChanged_ = true;
}

bool CostAllocation::removeRow(std::string_view costCentre) {
  requireWritable();
  // The prompt comes first, then the one-row guard, then the delete right; a declined prompt or a
  // single-row grid returns false without asking for that right.
  if (!prompter_.confirm(kDeleteCostCentreQuestion, MessageKind::Warning)) return false;
  // The grid never becomes empty.
  if (grid().size() <= 1) return false;
  security::checkRight(session_, kRightMenu, security::kDelete, true, kDeleteCaption);
  auto where = mine();
  where.push_back(db::eq("COST_CENTER", std::string(costCentre)));
  // Returns false when the user's grid has no row with that code.
  if (session_.store().removeWhere("WKCOST", where) == 0) return false;
  gridChanged_ = true;
  return true;
}

bool CostAllocation::saveEnabled() const {
  if (!asset_) return false;
  const std::string disposal = text::trim(asset_->str("DISPOSE_PERIOD"));
  // Periods compare as text. A disposal in period 06 of a year allows periods 01 to 05 of that
  // year.
  if (!disposal.empty()) return period_ < disposal;
  const std::string retire = text::trim(asset_->str("RETIRE_DATE"));
  // Without a disposal, Save needs a retirement date that is not before the period, so an asset
  // with neither is never savable.
  return !retire.empty() && !(retire < period_);
}

void CostAllocation::save() {
  requireWritable();
  if (!saveEnabled())
    throw BusinessError("Period " + period_ + " is outside the depreciation of the asset.");
  const reg::SplitList split = grid();
  std::int64_t total = 0;
  // The sum is taken in integer units: 50 + 49.99 gives 999900, which is not 1000000, so the save
  // is refused.
  for (const reg::SplitEntry& e : split) total += percentUnits(e.percent);
  if (total != percentUnits(100.0)) throw BusinessError(std::string(kMustBe100));
  db::Store& store = session_.store();
  db::Transaction tx(store);
  reg::CostCentreRows rows(store, reg::AssetKey::of(*asset_));
  // Removal and rewrite share one transaction, so when anything throws before the commit the
  // previous split stays stored.
  rows.removePeriod(period_);
  for (const reg::SplitEntry& e : split) rows.put(period_, e);
  tx.commit();
  allocateEnabled_ = true;
  gridChanged_ = false;
}

void CostAllocation::allocate() {
  requireWritable();
  if (!allocateEnabled()) throw BusinessError(std::string(kSaveBeforeAllocate));
  // Allocate is switched off before any writing, so another Allocate needs another save even when
  // this one throws.
  allocateEnabled_ = false;
  const reg::SplitList split = grid();
  const std::string disposal = text::trim(asset_->str("DISPOSE_PERIOD"));
  const std::string retire = text::trim(asset_->str("RETIRE_DATE"));
  const int year = period::yearOf(period_);
  db::Store& store = session_.store();
  db::Transaction tx(store);
  reg::CostCentreRows rows(store, reg::AssetKey::of(*asset_));
  // The split is cleared from the current period through period 12, and the loop below then
  // refills only the months the asset still depreciates in.
  rows.removeRange(period_, period::make(year, 12));
  for (int m = period::numberOf(period_); m <= 12; ++m) {
    const std::string p = period::make(year, m);
    // Stops at the first month at or after the disposal period. Without a disposal it stops past
    // the retirement, or at once when there is none. From period 03 with a disposal in 07, months
    // 03 to 06 get the split and 07 to 12 stay empty.
    if (!disposal.empty() ? !(p < disposal) : (retire.empty() || p > retire)) break;
    for (const reg::SplitEntry& e : split) {
      // An entry with an empty cost centre ends the copying for that month, so entries after it
      // are not written.
      if (e.costCentre.empty()) break;
      rows.put(p, e);
    }
  }
  tx.commit();
}

void CostAllocation::close() {
  // Deletes without a right or view-only check, so a read-only user's grid is emptied as well.
  session_.store().removeWhere("WKCOST", mine());
}

}  // namespace asset8::transactions
