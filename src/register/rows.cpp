/*
 * Builds the reads that fetch an asset record's child rows (DEPR, FAACCDEP, REVTRANS, COSTCTR,
 * CAP_ALLW), and keeps the rows a save works on. Each child table is described once by a
 * ChildRead, and three paths use it: childRead for one asset, rowReads/rowsOf for a batch of reads
 * whose answers come back in kRowTables order, and readAhead, which reads each table once for a
 * range of asset numbers and deals the rows out to the matching asset records. childRows takes
 * rows from an AheadRows when one is given, moving them out. ScheduleRows keeps engine rows side
 * by side with their stored records, writes only postings that differ, and sets written_ whenever
 * it changes the store.
 */
#include "register/rows.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "core/period.h"
#include "engine/records.h"

namespace asset8::reg {

// The separator keeps the code and the date serial apart. Without it, code "A1" with serial 23 and
// code "A12" with serial 3 would both give "A123".
std::string codeAndDate(std::string_view code, Date date) {
  return std::string(code) + '\x1f' + std::to_string(date.serial());
}

// DISPOSE_PERIOD fills disposePeriod, so a key built here also matches tables that are filtered by
// disposal period.
AssetKey AssetKey::of(const db::Record& asset) {
  return {asset.str("ASSET_NO"), asset.date("DISPOSE_DATE"), asset.str("DISPOSE_PERIOD")};
}

std::vector<db::Condition> keyOf(const AssetKey& key, db::FieldName codeField,
                                 db::FieldName dateField) {
  return {db::eq(codeField, key.assetNo), db::eq(dateField, key.disposeDate)};
}

std::vector<db::Condition> keyOf(const AssetKey& key, db::FieldName codeField,
                                 db::FieldName dateField, db::FieldName periodField) {
  // Builds on the two-field key and adds an equality on the period field, so only rows of this one
  // disposal period match.
  auto where = keyOf(key, codeField, dateField);
  where.push_back(db::eq(periodField, key.disposePeriod));
  return where;
}

namespace {

// Only the fields listed here are compared. write skips a DEPR row that matches on all of them, so
// a difference in any field left out never causes an update on its own.
bool sameDepr(const engine::DeprRow& a, const engine::DeprRow& b) {
  return a.ASSET_CODE == b.ASSET_CODE && a.DISPOSE_DATE == b.DISPOSE_DATE &&
         a.DISPOSE_PERIOD == b.DISPOSE_PERIOD && a.YEAR == b.YEAR && a.PERIOD == b.PERIOD &&
         a.AMOUNT == b.AMOUNT && a.AMT_CCA == b.AMT_CCA && a.AMT_REPLACEMENT == b.AMT_REPLACEMENT &&
         a.AMT_ADJUST == b.AMT_ADJUST && a.AMT_AFTERADJUST == b.AMT_AFTERADJUST &&
         a.IS_ADJUSTED == b.IS_ADJUSTED && a.ADJUSTED_AMOUNT == b.ADJUSTED_AMOUNT;
}

bool sameAccDep(const engine::AccDepRow& a, const engine::AccDepRow& b) {
  // YEAR is not compared here because both callers in write have already matched the row by year.
  return a.ACC_DEP == b.ACC_DEP && a.ACC_ADJ_DEP == b.ACC_ADJ_DEP && a.ASSET_CODE == b.ASSET_CODE;
}

}  // namespace

namespace {

// How a save reads one child table of an asset record: by its code field, the disposal
// date and, where the rows belong to one disposal period, that period; in `order`.
struct ChildRead {
  db::TableName table;
  db::FieldName code;
  db::FieldName period;  // none: the rows of every record with that code and date
  std::vector<std::string> order;
  // Names the AheadRows list that receives this table's rows, both in readAhead and in rowsOf.
  std::vector<db::Record> AheadRows::*ahead;
};

// Of the five tables, only DEPR is also matched on the disposal period. The others give their rows
// to every record with the same code and date.
const ChildRead kDepr{"DEPR", "ASSET_CODE", "DISPOSE_PERIOD", {"YEAR", "PERIOD"}, &AheadRows::depr};
const ChildRead kAccDep{"FAACCDEP", "ASSET_CODE", {}, {"YEAR"}, &AheadRows::accDep};
const ChildRead kRevTrans{"REVTRANS", "ASSET_NO", {}, {"ASSET_NO_SUB"}, &AheadRows::revTrans};
const ChildRead kCostCentres{
    "COSTCTR", "ASSET_CODE", {}, {"PERIOD", "COST_CENTER"}, &AheadRows::costCentres};
const ChildRead kAllowance{"CAP_ALLW", "ASSET_NO", {}, {"PERIOD"}, &AheadRows::allowance};

std::vector<db::Condition> whereOf(const ChildRead& c, const AssetKey& key) {
  // An empty period name picks the two-condition key (code and date). Otherwise the key has three
  // conditions.
  return c.period.view().empty() ? keyOf(key, c.code)
                                 : keyOf(key, c.code, "DISPOSE_DATE", c.period);
}

db::Read childRead(const ChildRead& c, const AssetKey& key, std::vector<db::Condition> extra) {
  auto where = whereOf(c, key);
  // Extra conditions come after the key conditions. Only CAP_ALLW uses them, for its year range.
  for (db::Condition& x : extra) where.push_back(std::move(x));
  return db::Read{c.table, std::move(where), c.order};
}

// The rows of one asset record: as read ahead, else read now.
std::vector<db::Record> childRows(db::Store& store, const ChildRead& c, const AssetKey& key,
                                  std::vector<db::Condition> extra, AheadRows* ahead) {
  // The ahead list is moved out, so each list serves one call. `extra` is ignored on this path
  // because readAhead already applied the same year range when it read the rows.
  if (ahead) return std::move(ahead->*c.ahead);
  return store.read(childRead(c, key, std::move(extra)));
}

std::vector<db::Condition> allowanceYears(std::string_view workingYear) {
  const std::string year(workingYear);
  const std::string before = period::yearText(period::yearOf(year) - 1);
  // For working year Y, PERIOD must lie between the text of Y-1 and the text of Y, compared as
  // text.
  return {{"PERIOD", db::Condition::Op::Ge, before}, {"PERIOD", db::Condition::Op::Le, year}};
}

// The tables of an asset record's rows, in the order rowReads reads them.
const ChildRead* const kRowTables[] = {&kDepr, &kAccDep, &kRevTrans, &kCostCentres, &kAllowance};

}  // namespace

std::vector<db::Read> rowReads(const AssetKey& key, std::string_view workingYear,
                               const std::vector<db::Read>& more) {
  std::vector<db::Read> reads;
  reads.reserve(std::size(kRowTables) + more.size());
  for (const ChildRead* c : kRowTables)
    reads.push_back(childRead(
        *c, key, c == &kAllowance ? allowanceYears(workingYear) : std::vector<db::Condition>{}));
  // The caller's reads go after the five table reads, so their answers start at index
  // std::size(kRowTables).
  reads.insert(reads.end(), more.begin(), more.end());
  return reads;
}

AheadRows rowsOf(std::vector<std::vector<db::Record>> answers,
                 std::vector<std::vector<db::Record>>* moreRows) {
  AheadRows out;
  // `answers` must hold at least five lists, in the order rowReads produced them.
  for (size_t i = 0; i < std::size(kRowTables); ++i)
    out.*(kRowTables[i]->ahead) = std::move(answers[i]);
  // Any previous contents of *moreRows are replaced with the answers from index five onward.
  if (moreRows)
    moreRows->assign(std::make_move_iterator(answers.begin() + std::size(kRowTables)),
                     std::make_move_iterator(answers.end()));
  return out;
}

std::vector<AheadAsset> readAhead(db::Store& store, const std::string& first,
                                  const std::string& last, std::string_view workingYear) {
  std::vector<AheadAsset> out;
  // Both ends of the range are inclusive. Records come ordered by number, date and period, and
  // that is the order of `out`.
  for (db::Record& r : store.read(db::Read{
           "ASSET",
           {{"ASSET_NO", db::Condition::Op::Ge, first}, {"ASSET_NO", db::Condition::Op::Le, last}},
           {"ASSET_NO", "DISPOSE_DATE", "DISPOSE_PERIOD"}}))
    out.push_back({std::move(r), {}, nullptr});
  // When no asset is in range, no child table is read at all.
  if (out.empty()) return out;
  // The records by number and disposal date (a table without the disposal period gives
  // its rows to every record of that number and date, as the save's own read does).
  std::unordered_map<std::string, std::vector<size_t>> records;
  const std::vector<size_t> none;
  // Read once from the first record, since every record comes from the same ASSET read.
  const size_t assetPeriodAt = out.front().asset.table().position("DISPOSE_PERIOD");
  // Several records can share a number and date and differ only in DISPOSE_PERIOD. Each key lists
  // all of their indices.
  for (size_t i = 0; i < out.size(); ++i)
    records[codeAndDate(out[i].asset.str("ASSET_NO"), out[i].asset.date("DISPOSE_DATE"))].push_back(
        i);
  // Each table in the order of the save's own read after the key, so that the rows of a
  // record come in the order that read gives them.
  auto fill = [&](const ChildRead& c, std::vector<db::Condition> extra) {
    // Child rows are limited to the same number range, applied to the table's own code field.
    std::vector<db::Condition> where{{std::string(c.code), db::Condition::Op::Ge, first},
                                     {std::string(c.code), db::Condition::Op::Le, last}};
    for (db::Condition& x : extra) where.push_back(std::move(x));
    // Sorting by code and date first makes each key's rows arrive together. The table's own order
    // then matches the save's read within each key.
    std::vector<std::string> order{std::string(c.code), "DISPOSE_DATE"};
    if (!c.period.view().empty()) order.emplace_back(c.period);
    order.insert(order.end(), c.order.begin(), c.order.end());
    // The rows come by key: the records of a key are looked up when it changes. Every row
    // is compared, so the key's fields are found by position.
    const db::TableDef& def = *store.table(c.table);
    const size_t codeAt = def.position(c.code), dateAt = def.position("DISPOSE_DATE");
    // periodAt is only read when a period field is named, so 0 is never used as a position.
    const size_t periodAt = c.period.view().empty() ? 0 : def.position(c.period);
    db::Value code, date;
    const std::vector<size_t>* to = nullptr;
    std::vector<std::vector<db::Record>*> takers;
    for (db::Record& r : store.read(db::Read{c.table, std::move(where), std::move(order)})) {
      // `!to` forces a lookup on the first row. After that, the map is consulted only when the
      // code or the date changes.
      if (!to || r[codeAt] != code || r[dateAt] != date) {
        code = r[codeAt];
        date = r[dateAt];
        auto it = records.find(codeAndDate(code.toString(), date.toDate()));
        // A row whose key belongs to no record in range maps to the empty list and is dropped.
        to = it == records.end() ? &none : &it->second;
      }
      takers.clear();
      // With no period field, every record of the code and date takes the row. Otherwise only the
      // record whose DISPOSE_PERIOD equals the row's period takes it.
      for (const size_t i : *to)
        if (c.period.view().empty() || out[i].asset[assetPeriodAt] == r[periodAt])
          takers.push_back(&(out[i].rows.*c.ahead));
      // The last to take the row takes it as it is.
      for (size_t k = 0; k + 1 < takers.size(); ++k) takers[k]->push_back(r);
      // With three takers, the row is copied twice and moved once. With no takers, it goes
      // nowhere.
      if (!takers.empty()) takers.back()->push_back(std::move(r));
    }
  };
  fill(kDepr, {});
  fill(kAccDep, {});
  fill(kRevTrans, {});
  fill(kCostCentres, {});
  // Uses the same year range as rowReads and readAllowanceYears, so rows read ahead match rows
  // read directly.
  fill(kAllowance, allowanceYears(workingYear));
  return out;
}

std::vector<db::Record> readCostCentreRows(db::Store& store, const AssetKey& key,
                                           AheadRows* ahead) {
  return childRows(store, kCostCentres, key, {}, ahead);
}

std::vector<db::Record> readAllowanceYears(db::Store& store, const AssetKey& key,
                                           std::string_view workingYear, AheadRows* ahead) {
  return childRows(store, kAllowance, key, allowanceYears(workingYear), ahead);
}

ScheduleRows::ScheduleRows(db::Store& store, const AssetKey& key, AheadRows* ahead)
    : store_(store), key_(key) {
  // Each record list is filled first, and its converted rows are appended in the same order. Index
  // i of a row list and of its record list therefore refer to the same row.
  deprRecords_ = childRows(store_, kDepr, key, {}, ahead);
  for (const db::Record& r : deprRecords_) depr_.push_back(engine::deprRowOf(r));
  accDepRecords_ = childRows(store_, kAccDep, key, {}, ahead);
  for (const db::Record& r : accDepRecords_) accDep_.push_back(engine::accDepRowOf(r));
  revTransRecords_ = childRows(store_, kRevTrans, key, {}, ahead);
  for (const db::Record& r : revTransRecords_) revTrans_.push_back(engine::revTransRowOf(r));
}

void ScheduleRows::write(const engine::YearPosting& posting) {
  if (posting.afterDisposal) {
    // The year comes from depr[0], so a posting after disposal must carry at least one DEPR row.
    removeYear(posting.depr[0].YEAR);
    return;
  }
  engine::DeprRow handSet;
  for (const engine::DeprRow& computed : posting.depr) {
    // A charge set by hand stands whatever the posting computes, so that it survives every
    // later save and recalculation; the years after it are brought forward from it. A
    // disposed record's charges are the disposal's, hand-set ones included.
    const bool overridden =
        !posting.disposed && computed.IS_ADJUSTED && computed.AMOUNT != computed.ADJUSTED_AMOUNT;
    if (overridden) {
      handSet = computed;
      handSet.AMOUNT = computed.ADJUSTED_AMOUNT;
    }
    const engine::DeprRow& row = overridden ? handSet : computed;
    // ID 0, or an ID not found among the held rows, leads to an insert. A known ID leads to an
    // update, and only when the row differs from the held one.
    if (row.ID != 0) {
      auto it = std::find_if(depr_.begin(), depr_.end(),
                             [&](const engine::DeprRow& d) { return d.ID == row.ID; });
      if (it != depr_.end()) {
        if (sameDepr(*it, row)) continue;
        db::Record& rec = deprRecords_[static_cast<size_t>(it - depr_.begin())];
        engine::writeDeprRow(row, rec);
        store_.update(rec);
        written_ = true;
        *it = row;
        continue;
      }
    }
    db::Record rec = store_.newRecord("DEPR");
    engine::writeDeprRow(row, rec);
    store_.insert(rec);
    written_ = true;
    engine::DeprRow stored = row;
    // The ID assigned by the store is taken back, so a later write of the same row finds it by ID
    // instead of inserting it again.
    stored.ID = rec.integer("ID");
    depr_.push_back(std::move(stored));
    deprRecords_.push_back(std::move(rec));
  }

  const engine::AccDepRow& acc = posting.accDep;
  auto it = std::find_if(accDep_.begin(), accDep_.end(),
                         [&](const engine::AccDepRow& a) { return a.YEAR == acc.YEAR; });
  auto aside = std::find_if(asideAccDep_.begin(), asideAccDep_.end(),
                            [&](const db::Record& r) { return r.str("YEAR") == acc.YEAR; });
  // Three cases follow. A set-aside row of the year is taken back and rewritten only if it
  // differs. With no row at all, one is inserted. An existing row is updated only if it differs.
  if (it == accDep_.end() && aside != asideAccDep_.end()) {
    db::Record rec = std::move(*aside);
    asideAccDep_.erase(aside);
    if (!sameAccDep(engine::accDepRowOf(rec), acc)) {
      engine::writeAccDepRow(acc, rec);
      store_.update(rec);
      written_ = true;
    }
    accDep_.push_back(acc);
    accDepRecords_.push_back(std::move(rec));
  } else if (it == accDep_.end()) {
    db::Record rec = store_.newRecord("FAACCDEP");
    engine::writeAccDepRow(acc, rec);
    store_.insert(rec);
    written_ = true;
    accDep_.push_back(acc);
    accDepRecords_.push_back(std::move(rec));
  } else if (!sameAccDep(*it, acc)) {
    db::Record& rec = accDepRecords_[static_cast<size_t>(it - accDep_.begin())];
    engine::writeAccDepRow(acc, rec);
    store_.update(rec);
    written_ = true;
    *it = acc;
  }

  if (posting.removeNextYearAccDep) {
    // The year text is parsed as an integer and incremented; std::stoi throws on a YEAR that is
    // not numeric. The match is against the decimal text of the result.
    const std::string next = std::to_string(std::stoi(acc.YEAR) + 1);
    for (size_t i = 0; i < accDep_.size();) {
      if (accDep_[i].YEAR == next) {
        store_.remove(accDepRecords_[i]);
        written_ = true;
        accDep_.erase(accDep_.begin() + static_cast<long>(i));
        accDepRecords_.erase(accDepRecords_.begin() + static_cast<long>(i));
      } else {
        // The index advances only when nothing was erased, so neighbouring rows of the same year
        // are not skipped.
        ++i;
      }
    }
  }

  for (const engine::RevTransRow& t : posting.revTrans) {
    for (size_t i = 0; i < revTrans_.size(); ++i) {
      if (revTrans_[i].ASSET_NO_SUB != t.ASSET_NO_SUB) continue;
      // Rows are matched by ASSET_NO_SUB, and only the two amounts are compared. Posting rows with
      // no stored sub-number are not inserted.
      if (revTrans_[i].MTH_AMOUNT != t.MTH_AMOUNT || revTrans_[i].ACC_AMOUNT != t.ACC_AMOUNT) {
        engine::writeRevTransFigures(t, revTransRecords_[i]);
        store_.update(revTransRecords_[i]);
        written_ = true;
        revTrans_[i] = t;
      }
    }
  }
}

void ScheduleRows::removeYear(const std::string& year) {
  // Each table's rows and their stored records are kept side by side.
  auto remove = [&](auto& rows, std::vector<db::Record>& records) {
    for (size_t i = 0; i < rows.size();) {
      if (rows[i].YEAR != year) {
        ++i;
        continue;
      }
      store_.remove(records[i]);
      written_ = true;
      rows.erase(rows.begin() + static_cast<long>(i));
      records.erase(records.begin() + static_cast<long>(i));
    }
  };
  remove(depr_, deprRecords_);
  remove(accDep_, accDepRecords_);
}

void ScheduleRows::setAsideAccDep(std::string_view year) {
  for (size_t i = 0; i < accDep_.size();) {
    if (accDep_[i].YEAR != year) {
      ++i;
      continue;
    }
    // The stored record is kept rather than removed, so write can reuse it. Until dropSetAside
    // runs, it stays in the store.
    asideAccDep_.push_back(std::move(accDepRecords_[i]));
    accDep_.erase(accDep_.begin() + static_cast<long>(i));
    accDepRecords_.erase(accDepRecords_.begin() + static_cast<long>(i));
  }
}

void ScheduleRows::dropSetAside() {
  for (const db::Record& r : asideAccDep_) {
    // Rows still set aside are the ones no posting took back, and they are deleted now.
    store_.remove(r);
    written_ = true;
  }
  asideAccDep_.clear();
}

void ScheduleRows::removeAll() {
  // Filters without the disposal period, so rows of every period with this number and date are
  // removed. REVTRANS rows and set-aside rows are left as they are.
  const std::int64_t removed = store_.removeWhere("DEPR", keyOf(key_, "ASSET_CODE")) +
                               store_.removeWhere("FAACCDEP", keyOf(key_, "ASSET_CODE"));
  if (removed > 0) written_ = true;
  depr_.clear();
  deprRecords_.clear();
  accDep_.clear();
  accDepRecords_.clear();
}

}  // namespace asset8::reg
