#include "register/rows.h"

#include <algorithm>

#include "engine/records.h"

namespace asset8::reg {

AssetKey AssetKey::of(const db::Record& asset) {
  return {asset.str("ASSET_NO"), asset.date("DISPOSE_DATE"), asset.str("DISPOSE_PERIOD")};
}

std::vector<db::Condition> keyOf(const AssetKey& key, db::FieldName codeField,
                                 db::FieldName dateField) {
  return {db::eq(codeField, key.assetNo), db::eq(dateField, key.disposeDate)};
}

std::vector<db::Condition> keyOf(const AssetKey& key, db::FieldName codeField,
                                 db::FieldName dateField, db::FieldName periodField) {
  auto where = keyOf(key, codeField, dateField);
  where.push_back(db::eq(periodField, key.disposePeriod));
  return where;
}

namespace {

bool sameDepr(const engine::DeprRow& a, const engine::DeprRow& b) {
  return a.ASSET_CODE == b.ASSET_CODE && a.DISPOSE_DATE == b.DISPOSE_DATE &&
         a.DISPOSE_PERIOD == b.DISPOSE_PERIOD && a.YEAR == b.YEAR && a.PERIOD == b.PERIOD &&
         a.AMOUNT == b.AMOUNT && a.AMT_CCA == b.AMT_CCA && a.AMT_REPLACEMENT == b.AMT_REPLACEMENT &&
         a.AMT_ADJUST == b.AMT_ADJUST && a.AMT_AFTERADJUST == b.AMT_AFTERADJUST &&
         a.IS_ADJUSTED == b.IS_ADJUSTED && a.ADJUSTED_AMOUNT == b.ADJUSTED_AMOUNT;
}

bool sameAccDep(const engine::AccDepRow& a, const engine::AccDepRow& b) {
  return a.ACC_DEP == b.ACC_DEP && a.ACC_ADJ_DEP == b.ACC_ADJ_DEP && a.ASSET_CODE == b.ASSET_CODE;
}

}  // namespace

ScheduleRows::ScheduleRows(db::Store& store, const AssetKey& key) : store_(store), key_(key) {
  store_.each(
      db::Read{
          "DEPR", keyOf(key, "ASSET_CODE", "DISPOSE_DATE", "DISPOSE_PERIOD"), {"YEAR", "PERIOD"}},
      [&](const db::Record& r) {
        depr_.push_back(engine::deprRowOf(r));
        deprRecords_.push_back(r);
        return true;
      });
  store_.each(db::Read{"FAACCDEP", keyOf(key, "ASSET_CODE"), {"YEAR"}}, [&](const db::Record& r) {
    accDep_.push_back(engine::accDepRowOf(r));
    accDepRecords_.push_back(r);
    return true;
  });
  store_.each(db::Read{"REVTRANS", keyOf(key, "ASSET_NO"), {"ASSET_NO_SUB"}},
              [&](const db::Record& r) {
                revTrans_.push_back(engine::revTransRowOf(r));
                revTransRecords_.push_back(r);
                return true;
              });
}

void ScheduleRows::write(const engine::YearPosting& posting) {
  if (posting.afterDisposal) {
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
    stored.ID = rec.integer("ID");
    depr_.push_back(std::move(stored));
    deprRecords_.push_back(std::move(rec));
  }

  const engine::AccDepRow& acc = posting.accDep;
  auto it = std::find_if(accDep_.begin(), accDep_.end(),
                         [&](const engine::AccDepRow& a) { return a.YEAR == acc.YEAR; });
  auto aside = std::find_if(asideAccDep_.begin(), asideAccDep_.end(),
                            [&](const db::Record& r) { return r.str("YEAR") == acc.YEAR; });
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
    const std::string next = std::to_string(std::stoi(acc.YEAR) + 1);
    for (size_t i = 0; i < accDep_.size();) {
      if (accDep_[i].YEAR == next) {
        store_.remove(accDepRecords_[i]);
        written_ = true;
        accDep_.erase(accDep_.begin() + static_cast<long>(i));
        accDepRecords_.erase(accDepRecords_.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
  }

  for (const engine::RevTransRow& t : posting.revTrans) {
    for (size_t i = 0; i < revTrans_.size(); ++i) {
      if (revTrans_[i].ASSET_NO_SUB != t.ASSET_NO_SUB) continue;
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
    asideAccDep_.push_back(std::move(accDepRecords_[i]));
    accDep_.erase(accDep_.begin() + static_cast<long>(i));
    accDepRecords_.erase(accDepRecords_.begin() + static_cast<long>(i));
  }
}

void ScheduleRows::dropSetAside() {
  for (const db::Record& r : asideAccDep_) {
    store_.remove(r);
    written_ = true;
  }
  asideAccDep_.clear();
}

void ScheduleRows::removeAll() {
  const std::int64_t removed = store_.removeWhere("DEPR", keyOf(key_, "ASSET_CODE")) +
                               store_.removeWhere("FAACCDEP", keyOf(key_, "ASSET_CODE"));
  if (removed > 0) written_ = true;
  depr_.clear();
  deprRecords_.clear();
  accDep_.clear();
  accDepRecords_.clear();
}

}  // namespace asset8::reg
