/*
 * Keeps one asset record's COSTCTR rows in memory, sorted by period then cost centre, and writes
 * every change through to the store while updating the cached vector, so later lookups need no new
 * read. The constructor reads the rows once (or takes those read ahead) and finds where the period
 * and cost centre sit in a record, so comparisons read the stored text without copying it.
 * written_ records whether any store write happened. The free functions build on put and the
 * remove calls: seeding a new asset, copying the first split across a year, following a changed
 * retirement period and moving the working period to a new cost centre.
 */
#include "register/cost_centres.h"

#include <algorithm>

#include "core/period.h"

namespace asset8::reg {

namespace {

// A text field of a stored row, without a copy (text fields are never null once read).
std::string_view textOf(const db::Record& r, size_t at) {
  // A value that is not text, null included, compares as an empty view; the view points into the
  // cached record.
  const db::Value& v = r[at];
  return v.is<std::string>() ? std::string_view(std::get<std::string>(v.variant()))
                             : std::string_view();
}

}  // namespace

CostCentreRows::CostCentreRows(db::Store& store, AssetKey key, AheadRows* ahead)
    : store_(store), key_(std::move(key)), rows_(readCostCentreRows(store_, key_, ahead)) {
  const db::TableDef& def = *store_.table("COSTCTR");
  periodAt_ = def.position("PERIOD");
  // Positions are looked up once from the table definition; textOf then indexes each record
  // directly.
  centreAt_ = def.position("COST_CENTER");
}

bool CostCentreRows::hasPeriod(std::string_view period) const {
  return std::any_of(rows_.begin(), rows_.end(),
                     [&](const db::Record& r) { return textOf(r, periodAt_) == period; });
}

SplitList CostCentreRows::splitOf(std::string_view period) const {
  SplitList out;
  for (const db::Record& r : rows_)
    if (textOf(r, periodAt_) == period) out.push_back({r.str("COST_CENTER"), r.dbl("PERCENT")});
  return out;
}

std::string CostCentreRows::firstPeriod() const {
  return rows_.empty() ? std::string() : rows_.front().str("PERIOD");
}

std::string CostCentreRows::latestPeriod() const {
  return rows_.empty() ? std::string() : rows_.back().str("PERIOD");
}

std::vector<std::string> CostCentreRows::periods() const {
  std::vector<std::string> out;
  for (const db::Record& r : rows_) {
    std::string p = r.str("PERIOD");
    // Rows are in period order, so skipping a repeat of the previous period is enough: two cost
    // centres in one period give one entry.
    if (out.empty() || out.back() != p) out.push_back(std::move(p));
  }
  return out;
}

void CostCentreRows::put(std::string_view period, const SplitEntry& entry) {
  auto it = std::find_if(rows_.begin(), rows_.end(), [&](const db::Record& r) {
    return textOf(r, periodAt_) == period && textOf(r, centreAt_) == entry.costCentre;
  });
  if (it != rows_.end()) {
    // An unchanged percentage writes nothing and leaves written_ as it was.
    if (it->dbl("PERCENT") == entry.percent) return;
    it->set("PERCENT", entry.percent);
    store_.update(*it);
    written_ = true;
    return;
  }
  db::Record r = store_.newRecord("COSTCTR");
  r.set("ASSET_CODE", key_.assetNo);
  r.set("DISPOSE_DATE", key_.disposeDate);
  r.set("PERIOD", std::string(period));
  r.set("COST_CENTER", entry.costCentre);
  r.set("PERCENT", entry.percent);
  store_.insert(r);
  written_ = true;
  // The new row goes before the first row with a later period, or the same period and a cost
  // centre not lower, keeping the vector in key order so the first and last rows stay the lowest
  // and highest periods.
  auto at = std::find_if(rows_.begin(), rows_.end(), [&](const db::Record& x) {
    const std::string_view p = textOf(x, periodAt_);
    return p != period ? p > period : textOf(x, centreAt_) >= entry.costCentre;
  });
  rows_.insert(at, std::move(r));
}

void CostCentreRows::removePeriod(std::string_view period) {
  removeRange(period, period);
}

void CostCentreRows::removeAfter(std::string_view period) {
  // Nothing is erased in the store unless a cached row lies after the period.
  if (std::none_of(rows_.begin(), rows_.end(),
                   [&](const db::Record& r) { return textOf(r, periodAt_) > period; }))
    return;
  auto where = keyOf(key_, "ASSET_CODE");
  where.push_back({"PERIOD", db::Condition::Op::Gt, std::string(period)});
  store_.eraseWhere("COSTCTR", where);
  written_ = true;
  std::erase_if(rows_, [&](const db::Record& r) { return textOf(r, periodAt_) > period; });
}

void CostCentreRows::removeRange(std::string_view from, std::string_view to) {
  auto inRange = [&](const db::Record& r) {
    const std::string_view p = textOf(r, periodAt_);
    return p >= from && p <= to;
  };
  if (std::none_of(rows_.begin(), rows_.end(), inRange)) return;
  auto where = keyOf(key_, "ASSET_CODE");
  where.push_back({"PERIOD", db::Condition::Op::Ge, std::string(from)});
  where.push_back({"PERIOD", db::Condition::Op::Le, std::string(to)});
  store_.eraseWhere("COSTCTR", where);
  written_ = true;
  std::erase_if(rows_, inRange);
}

void CostCentreRows::removeAll() {
  if (rows_.empty()) return;
  store_.eraseWhere("COSTCTR", keyOf(key_, "ASSET_CODE"));
  written_ = true;
  rows_.clear();
}

void seedSplit(CostCentreRows& rows, std::string_view costCentre, int firstYear, int lastYear) {
  // Twelve puts a year: firstYear equal to lastYear gives 12 rows; a lastYear below firstYear
  // gives none.
  for (int y = firstYear; y <= lastYear; ++y)
    for (int m = 1; m <= 12; ++m) rows.put(period::make(y, m), {std::string(costCentre), 100.0});
}

void spreadFirstSplit(CostCentreRows& rows, std::string_view year, std::string_view retire) {
  if (rows.empty()) return;
  const SplitList split = rows.splitOf(rows.firstPeriod());
  const int y = period::yearOf(year);
  for (int k = 1; k <= 12; ++k) {
    const std::string p = period::make(y, k);
    // Periods compare as text here, as everywhere in this file.
    if (!retire.empty() && std::string_view(p) > retire) break;
    for (const SplitEntry& entry : split) rows.put(p, entry);
  }
}

void followRetirement(CostCentreRows& rows, std::string_view oldRetire, std::string_view newRetire,
                      std::string_view workingYear, std::string_view costCentre) {
  if (oldRetire.empty()) return;
  const int year = period::yearOf(workingYear);
  // An asset left without a last period has no period after its end: it keeps every row,
  // its history included, and the working year is seeded whole.
  const bool ends = !newRetire.empty();
  // Retirement moved later: kept is the old period; moved earlier: the new one; cleared: the old
  // one.
  const std::string_view kept = oldRetire < newRetire || !ends ? oldRetire : newRetire;
  if (!rows.hasPeriod(period::make(year, 1))) {
    SplitList list = rows.empty() ? SplitList{{std::string(costCentre), 100.0}}
                                  : rows.splitOf(rows.latestPeriod());
    // Not the periods after the retirement: they would be taken away again below, and
    // written and removed at every save of an asset retired before the year.
    for (int m = 1; m <= 12; ++m) {
      const std::string p = period::make(year, m);
      if (ends && std::string_view(p) > kept) break;
      for (const SplitEntry& e : list) rows.put(p, e);
    }
  }
  if (!ends) return;
  // Read before removeAfter, which drops the old last period when the life gets shorter.
  const SplitList last = rows.splitOf(oldRetire);
  rows.removeAfter(kept);
  // Twelve periods a year: a life longer by years takes the old last split into each.
  std::string p(oldRetire);
  // Steps one period at a time from the old retirement to the new, putting the old last split into
  // each; the guard stops after 2400 steps, and a new period not after the old one runs no step.
  for (int guard = 0; newRetire > std::string_view(p) && guard < 12 * 200; ++guard) {
    p = period::next(p);
    for (const SplitEntry& e : last) rows.put(p, e);
  }
}

void costCentreChanged(CostCentreRows& rows, std::string_view workingPeriod,
                       std::string_view costCentre) {
  SplitList split = rows.splitOf(workingPeriod);
  // Example: A 60, B 30, C 10 changed to C gives C 70, B 30.
  if (split.empty() || split.front().costCentre == costCentre) return;
  // The first row takes the new cost centre. When the split already holds that cost
  // centre further down, its share joins the first row's instead of breaking the key.
  SplitList changed{{std::string(costCentre), split.front().percent}};
  for (size_t i = 1; i < split.size(); ++i) {
    if (split[i].costCentre == costCentre)
      changed.front().percent += split[i].percent;
    else
      changed.push_back(split[i]);
  }
  // The period is cleared first because put only updates or adds, and the old first cost centre's
  // row would otherwise stay.
  rows.removePeriod(workingPeriod);
  for (const SplitEntry& e : changed) rows.put(workingPeriod, e);
}

}  // namespace asset8::reg
