#include "register/rows.h"

#include <algorithm>

#include "core/text.h"

namespace asset8::reg {

AssetKey AssetKey::of(const db::Record& asset) {
  return {asset.str("ASSET_NO"), asset.date("DISPOSE_DATE"), asset.str("DISPOSE_PERIOD")};
}

std::vector<db::Condition> keyOf(const AssetKey& key, std::string_view codeField,
                                 std::string_view dateField, std::string_view periodField) {
  std::vector<db::Condition> where{db::eq(std::string(codeField), key.assetNo),
                                   db::eq(std::string(dateField), key.disposeDate)};
  if (!periodField.empty()) where.push_back(db::eq(std::string(periodField), key.disposePeriod));
  return where;
}

engine::AssetFigures assetFigures(const db::Record& a) {
  engine::AssetFigures f;
  f.ASSET_NO = a.str("ASSET_NO");
  f.DISPOSE_DATE = a.date("DISPOSE_DATE");
  f.DISPOSE_PERIOD = a.str("DISPOSE_PERIOD");
  f.STD_METHOD = a.str("STD_METHOD");
  f.STD_ISPRORATE_FULL = a.str("STD_ISPRORATE_FULL");
  f.DEP_FACTOR = a.dbl("DEP_FACTOR");
  f.PURCHASE_COST = a.money("PURCHASE_COST");
  f.INSTALL_COST = a.money("INSTALL_COST");
  f.TOTAL_COST = a.money("TOTAL_COST");
  f.RESIDUAL = a.money("RESIDUAL");
  f.STD_REVALUE = a.money("STD_REVALUE");
  f.START_DEPR = a.str("START_DEPR");
  f.START_REV_DEP = a.str("START_REV_DEP");
  f.RETIRE_DATE = a.str("RETIRE_DATE");
  f.FIRST_PERIOD_DEP_AMT = a.money("FIRST_PERIOD_DEP_AMT");
  f.SLN_PERIOD = a.str("SLN_PERIOD");
  f.SLN_NETBOOK = a.money("SLN_NETBOOK");
  return f;
}

engine::DeprRow deprRow(const db::Record& r) {
  engine::DeprRow d;
  d.ASSET_CODE = r.str("ASSET_CODE");
  d.DISPOSE_DATE = r.date("DISPOSE_DATE");
  d.DISPOSE_PERIOD = r.str("DISPOSE_PERIOD");
  d.YEAR = r.str("YEAR");
  d.PERIOD = r.str("PERIOD");
  d.AMOUNT = r.money("AMOUNT");
  d.AMT_CCA = r.money("AMT_CCA");
  d.AMT_REPLACEMENT = r.money("AMT_REPLACEMENT");
  d.AMT_ADJUST = r.money("AMT_ADJUST");
  d.AMT_AFTERADJUST = r.money("AMT_AFTERADJUST");
  d.IS_ADJUSTED = r.has("IS_ADJUSTED") && r.logical("IS_ADJUSTED");
  if (r.has("ADJUSTED_AMOUNT")) d.ADJUSTED_AMOUNT = r.money("ADJUSTED_AMOUNT");
  d.ID = r.integer("ID");
  return d;
}

void fillDepr(db::Record& r, const engine::DeprRow& d) {
  r.set("ASSET_CODE", d.ASSET_CODE);
  r.set("DISPOSE_DATE", d.DISPOSE_DATE);
  r.set("DISPOSE_PERIOD", d.DISPOSE_PERIOD);
  r.set("YEAR", d.YEAR);
  r.set("PERIOD", d.PERIOD);
  r.set("AMOUNT", d.AMOUNT);
  r.set("AMT_CCA", d.AMT_CCA);
  r.set("AMT_REPLACEMENT", d.AMT_REPLACEMENT);
  r.set("AMT_ADJUST", d.AMT_ADJUST);
  r.set("AMT_AFTERADJUST", d.AMT_AFTERADJUST);
  if (r.has("IS_ADJUSTED")) r.set("IS_ADJUSTED", d.IS_ADJUSTED);
  if (r.has("ADJUSTED_AMOUNT")) r.set("ADJUSTED_AMOUNT", d.ADJUSTED_AMOUNT);
}

engine::AccDepRow accDepRow(const db::Record& r) {
  engine::AccDepRow a;
  a.ASSET_CODE = r.str("ASSET_CODE");
  a.DISPOSE_DATE = r.date("DISPOSE_DATE");
  a.YEAR = r.str("YEAR");
  a.ACC_DEP = r.money("ACC_DEP");
  if (r.has("ACC_ADJ_DEP")) a.ACC_ADJ_DEP = r.money("ACC_ADJ_DEP");
  return a;
}

void fillAccDep(db::Record& r, const engine::AccDepRow& a, bool accAdjDepColumn) {
  r.set("ASSET_CODE", a.ASSET_CODE);
  r.set("DISPOSE_DATE", a.DISPOSE_DATE);
  r.set("YEAR", a.YEAR);
  r.set("ACC_DEP", a.ACC_DEP);
  if (accAdjDepColumn && r.has("ACC_ADJ_DEP")) r.set("ACC_ADJ_DEP", a.ACC_ADJ_DEP);
}

engine::RevTransRow revTransRow(const db::Record& r) {
  engine::RevTransRow t;
  t.ASSET_NO = r.str("ASSET_NO");
  t.DISPOSE_DATE = r.date("DISPOSE_DATE");
  t.ASSET_NO_SUB = r.str("ASSET_NO_SUB");
  t.YEAR = r.str("YEAR");
  t.PERIOD = r.str("PERIOD");
  t.ACC_AMOUNT = r.money("ACC_AMOUNT");
  t.REV_AMOUNT = r.money("REV_AMOUNT");
  t.MTH_AMOUNT = r.money("MTH_AMOUNT");
  t.REMARKS = r.str("REMARKS");
  t.REV_DATE = r.date("REV_DATE");
  if (r.has("NUMMTH")) t.NUMMTH = r.integer("NUMMTH");
  if (r.has("end_period")) t.end_period = r.str("end_period");
  return t;
}

engine::CompanyParams companyParams(const db::Record& fasys) {
  engine::CompanyParams c;
  // Companies whose FASYS lacks the column keep the standard treatment.
  if (fasys.has("RESIDUE_LAST")) c.RESIDUE_LAST = text::trim(fasys.str("RESIDUE_LAST"));
  return c;
}

namespace {

bool sameDepr(const engine::DeprRow& a, const engine::DeprRow& b) {
  return a.ASSET_CODE == b.ASSET_CODE && a.DISPOSE_DATE == b.DISPOSE_DATE &&
         a.DISPOSE_PERIOD == b.DISPOSE_PERIOD && a.YEAR == b.YEAR && a.PERIOD == b.PERIOD &&
         a.AMOUNT == b.AMOUNT && a.AMT_CCA == b.AMT_CCA && a.AMT_REPLACEMENT == b.AMT_REPLACEMENT &&
         a.AMT_ADJUST == b.AMT_ADJUST && a.AMT_AFTERADJUST == b.AMT_AFTERADJUST &&
         a.IS_ADJUSTED == b.IS_ADJUSTED && a.ADJUSTED_AMOUNT == b.ADJUSTED_AMOUNT;
}

}  // namespace

ScheduleRows::ScheduleRows(db::Store& store, const AssetKey& key) : store_(store), key_(key) {
  store_.each(
      db::Read{
          "DEPR", keyOf(key, "ASSET_CODE", "DISPOSE_DATE", "DISPOSE_PERIOD"), {"YEAR", "PERIOD"}},
      [&](const db::Record& r) {
        depr_.push_back(deprRow(r));
        deprRecords_.push_back(r);
        return true;
      });
  store_.each(db::Read{"FAACCDEP", keyOf(key, "ASSET_CODE"), {"YEAR"}}, [&](const db::Record& r) {
    accDep_.push_back(accDepRow(r));
    accDepRecords_.push_back(r);
    return true;
  });
  store_.each(db::Read{"REVTRANS", keyOf(key, "ASSET_NO"), {"ASSET_NO_SUB"}},
              [&](const db::Record& r) {
                revTrans_.push_back(revTransRow(r));
                revTransRecords_.push_back(r);
                return true;
              });
}

void ScheduleRows::write(const engine::YearPosting& posting, bool accAdjDepColumn) {
  for (const engine::DeprRow& row : posting.depr) {
    if (row.ID != 0) {
      auto it = std::find_if(depr_.begin(), depr_.end(),
                             [&](const engine::DeprRow& d) { return d.ID == row.ID; });
      if (it != depr_.end()) {
        if (sameDepr(*it, row)) continue;
        db::Record& rec = deprRecords_[static_cast<size_t>(it - depr_.begin())];
        fillDepr(rec, row);
        store_.update(rec);
        *it = row;
        continue;
      }
    }
    db::Record rec = store_.newRecord("DEPR");
    fillDepr(rec, row);
    store_.insert(rec);
    engine::DeprRow stored = row;
    stored.ID = rec.integer("ID");
    depr_.push_back(std::move(stored));
    deprRecords_.push_back(std::move(rec));
  }

  const engine::AccDepRow& acc = posting.accDep;
  auto it = std::find_if(accDep_.begin(), accDep_.end(),
                         [&](const engine::AccDepRow& a) { return a.YEAR == acc.YEAR; });
  if (it == accDep_.end()) {
    db::Record rec = store_.newRecord("FAACCDEP");
    fillAccDep(rec, acc, accAdjDepColumn);
    store_.insert(rec);
    accDep_.push_back(acc);
    accDepRecords_.push_back(std::move(rec));
  } else if (it->ACC_DEP != acc.ACC_DEP || it->ACC_ADJ_DEP != acc.ACC_ADJ_DEP ||
             it->ASSET_CODE != acc.ASSET_CODE) {
    db::Record& rec = accDepRecords_[static_cast<size_t>(it - accDep_.begin())];
    fillAccDep(rec, acc, accAdjDepColumn);
    store_.update(rec);
    *it = acc;
  }

  if (posting.removeNextYearAccDep) {
    const std::string next = std::to_string(std::stoi(acc.YEAR) + 1);
    for (size_t i = 0; i < accDep_.size();) {
      if (accDep_[i].YEAR == next) {
        store_.remove(accDepRecords_[i]);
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
        revTransRecords_[i].set("MTH_AMOUNT", t.MTH_AMOUNT);
        revTransRecords_[i].set("ACC_AMOUNT", t.ACC_AMOUNT);
        store_.update(revTransRecords_[i]);
        revTrans_[i] = t;
      }
    }
  }
}

void ScheduleRows::removeAll() {
  store_.removeWhere("DEPR", keyOf(key_, "ASSET_CODE"));
  store_.removeWhere("FAACCDEP", keyOf(key_, "ASSET_CODE"));
  depr_.clear();
  deprRecords_.clear();
  accDep_.clear();
  accDepRecords_.clear();
}

}  // namespace asset8::reg
