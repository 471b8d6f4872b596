// Undisposed: a disposal undone in its own period. Every row the disposal wrote under the
// disposal key is merged back into the asset's live rows, or goes back to the live key
// where the asset has no such row, and the asset is recomputed through the register. One
// transaction: a failure anywhere leaves the disposal as it was.
#include <functional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/text.h"
#include "engine/cascade.h"
#include "periods/calendar.h"
#include "security/audit.h"
#include "security/rights.h"
#include "transactions/disposal.h"
#include "transactions/disposal_store.h"

namespace asset8::transactions {

namespace {

void add(db::Record& to, const db::Record& from, db::FieldName field) {
  if (!to.has(field)) return;
  to.set(field, to.money(field) + from.money(field));
}

// The rows of one child table under the disposal date: each is added into the live row
// of the same key, or takes the live key itself when there is none.
void merge(db::Store& store, std::string_view table, std::string_view tag,
           const std::vector<db::Condition>& disposed,
           const std::function<std::vector<db::Value>(const db::Record&)>& liveKeyOf,
           const std::function<void(db::Record& live, const db::Record& gone)>& into,
           const std::function<void(db::Record& gone)>& rekey) {
  for (db::Record& gone : store.read(db::Read{db::TableName::runtime(table), disposed})) {
    if (auto live = store.seek(table, tag, liveKeyOf(gone))) {
      into(*live, gone);
      store.update(*live);
      store.remove(gone);
    } else {
      rekey(gone);
      store.update(gone);
    }
  }
}

// What the steps of an undisposal share: the disposal key, the zero date of the live key,
// and whether the disposal was of some of the units only.
struct Undisposal {
  db::Store& store;
  reg::AssetKey dk;
  std::string no;
  Date zero;
  bool partial = false;
};

// FAACCDEP: the disposed part's accumulated depreciation back into the live years.
void mergeAccumulated(const Undisposal& u) {
  const std::string& no = u.no;
  const Date zero = u.zero;
  merge(
      u.store, "FAACCDEP", "PRIMARY", reg::keyOf(u.dk, "ASSET_CODE"),
      [&](const db::Record& r) {
        return std::vector<db::Value>{db::Value(no), db::Value(zero), r.get("YEAR")};
      },
      [](db::Record& to, const db::Record& from) {
        add(to, from, "ACC_DEP");
        add(to, from, "ACC_ADJ_DEP");
      },
      [&](db::Record& r) { r.set("DISPOSE_DATE", zero); });
}

// DEPR: after a partial disposal the disposed part's charges of every year are added
// back, so that the live years add up to what FAACCDEP says again. After a full one the
// live rows were left whole; where they differ from the rows the disposal kept (an
// earlier disposal of some units undone after the rest went), the disposal's rows
// count. The disposal year itself is posted again by the recompute that follows.
void mergeCharges(const Undisposal& u, Treatment treatment, const std::string& p) {
  const std::string& no = u.no;
  const Date zero = u.zero;
  const bool partial = u.partial;
  merge(
      u.store, "DEPR", "PRIMARY", reg::keyOf(u.dk, "ASSET_CODE", "DISPOSE_DATE", "DISPOSE_PERIOD"),
      [&](const db::Record& r) {
        return std::vector<db::Value>{db::Value(no), db::Value(zero), db::Value(std::string()),
                                      r.get("YEAR"), r.get("PERIOD")};
      },
      [&](db::Record& to, const db::Record& from) {
        if (partial) {
          for (const db::FieldName f :
               db::FieldNames{"AMOUNT", "AMT_CCA", "AMT_ADJUST", "ADJUSTED_AMOUNT"})
            add(to, from, f);
          if (to.has("IS_ADJUSTED"))
            to.set("IS_ADJUSTED", to.logical("IS_ADJUSTED") || from.logical("IS_ADJUSTED"));
          return;
        }
        if (!treatmentZeroes(treatment, p, from.str("PERIOD"))) {
          to.set("AMOUNT", from.get("AMOUNT"));
          to.set("AMT_CCA", from.get("AMT_CCA"));
        }
        to.set("AMT_ADJUST", from.get("AMT_ADJUST"));
        for (const db::FieldName f : db::FieldNames{"IS_ADJUSTED", "ADJUSTED_AMOUNT"})
          if (to.has(f)) to.set(f, from.get(f));
      },
      [&](db::Record& r) {
        r.set("DISPOSE_DATE", zero);
        r.set("DISPOSE_PERIOD", std::string());
      });
}

// REVTRANS: the disposed part's share of each transaction back into the live one.
void mergeTransactions(const Undisposal& u) {
  const std::string& no = u.no;
  const Date zero = u.zero;
  if (detail::hasRevTrans(u.store))
    merge(
        u.store, "REVTRANS", "ASSET_NO", reg::keyOf(u.dk, "ASSET_NO"),
        [&](const db::Record& r) {
          return std::vector<db::Value>{db::Value(no), db::Value(zero), r.get("ASSET_NO_SUB")};
        },
        [](db::Record& to, const db::Record& from) {
          for (const db::FieldName f : db::FieldNames{"ACC_AMOUNT", "REV_AMOUNT", "MTH_AMOUNT"})
            add(to, from, f);
        },
        [&](db::Record& r) { r.set("DISPOSE_DATE", zero); });
}

// TRANSFER: copies go when the live asset kept its movements; moved rows come back.
void returnMovements(const Undisposal& u, const reg::AssetKey& liveKey) {
  db::Store& store = u.store;
  const reg::AssetKey& dk = u.dk;
  if (store.count("TRANSFER", reg::keyOf(liveKey, "ASSETS_CODE")) > 0) {
    store.removeWhere("TRANSFER", reg::keyOf(dk, "ASSETS_CODE"));
  } else {
    for (db::Record& r : store.read(db::Read{"TRANSFER", reg::keyOf(dk, "ASSETS_CODE")})) {
      r.set("DISPOSE_DATE", u.zero);
      store.update(r);
    }
  }
}

// The disposed record goes with what is left of its rows; its units and amounts go
// back into the live row.
void mergeIntoLive(const Undisposal& u, const db::Record& gone, const db::Record& live) {
  db::Store& store = u.store;
  const reg::AssetKey& dk = u.dk;
  engine::deleteAssetChildren(store, u.no, dk.disposeDate, dk.disposePeriod, true);
  store.remove(gone);
  db::Record merged = live;
  const auto& fields = merged.table().fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!isApportioned(fields[i]) || gone[i].isNull()) continue;
    if (fields[i].type == db::FieldType::Double)
      merged[i] = db::Value(merged[i].toDouble() + gone[i].toDouble());
    else
      merged[i] = db::Value(merged[i].toMoney() + gone[i].toMoney());
  }
  merged.set("QUANTITY", merged.dbl("QUANTITY") + gone.dbl("QUANTITY"));
  store.update(merged);
}

// The disposed record, with its disposal rows gone, becomes the live asset again.
void restoreLive(const Undisposal& u, const db::Record& disposed) {
  db::Store& store = u.store;
  const reg::AssetKey& dk = u.dk;
  store.removeWhere("DISPOSAL", reg::keyOf(dk, "ASSET_CODE", "DISPOSE_DATE", "DISPOSE_PERIOD"));
  store.removeWhere("DISPDEPR", reg::keyOf(dk, "ASSET_CODE", "DISP_DATE", "DISP_PERIOD"));
  db::Record back = disposed;
  back.set("DISPOSE_DATE", u.zero);
  back.set("DISPOSE_PERIOD", std::string());
  back.set("ASSET_FLAG", "A");
  // The treatment belonged to the disposal.
  back.set("DISPOSE_TYPE", std::string());
  store.update(back);
}

}  // namespace

bool Disposal::undispose() {
  requireBrowsing();
  session_.requireWritable();
  security::checkRight(session_, kDisposalRightMenu, security::kDelete, true, kUndisposeCaption);
  if (!asset_) return false;
  reload();
  if (!asset_ || text::trim(asset_->str("ASSET_FLAG")) != "D") return false;

  db::Store& store = session_.store();
  const reg::AssetKey dk = reg::AssetKey::of(*asset_);
  const std::string p = text::trim(dk.disposePeriod);
  if (p != session_.period()) throw BusinessError(std::string(kUndisposePeriod));
  if (!prompter_.confirm(kUndisposeQuestion, MessageKind::Information)) return false;
  const Treatment treatment = treatmentOf(asset_->str("DISPOSE_TYPE")).value_or(Treatment::Prorate);
  periods::isPeriodLocked(store, treatment == Treatment::Full ? p.substr(0, 4) + "01" : p,
                          session_.userId(), true);

  const std::string no = dk.assetNo;
  const reg::AssetKey liveKey = reg::AssetKey::live(no);
  const Date zero = Date::zero();

  db::Transaction tx(store);
  const std::optional<db::Record> live = register_.find(liveKey);
  // With a live row the disposal was of some of the units: what was split goes back
  // into the live rows. Without one, the disposed rows become the asset's rows again.
  const Undisposal u{.store = store, .dk = dk, .no = no, .zero = zero, .partial = live.has_value()};

  mergeAccumulated(u);
  mergeCharges(u, treatment, p);
  store.removeWhere("COSTCTR", reg::keyOf(dk, "ASSET_CODE"));
  mergeTransactions(u);
  returnMovements(u, liveKey);
  store.removeWhere("CAP_ALLW", reg::keyOf(dk, "ASSET_NO"));
  if (u.partial)
    mergeIntoLive(u, *asset_, *live);
  else
    restoreLive(u, *asset_);

  register_.recompute(liveKey, false, reg::SaveCaller::Disposal);
  security::logOperation(session_, security::op::kUndisposeAsset, no);
  tx.commit();

  asset_ = register_.find(liveKey);
  return true;
}

}  // namespace asset8::transactions
