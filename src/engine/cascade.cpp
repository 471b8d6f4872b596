#include "engine/cascade.h"

#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "db/sql_text.h"

namespace asset8::engine {

namespace {

struct AssetKey {
  std::string_view assetNo;
  Date disposeDate;
  std::string_view disposePeriod;
};

std::vector<db::Condition> conditionsOf(const ChildTable& link, const AssetKey& key) {
  std::vector<db::Condition> where{db::eq(link.code, db::Value(std::string(key.assetNo))),
                                   db::eq(link.date, db::Value(key.disposeDate))};
  if (link.period)
    where.push_back(db::eq("DISPOSE_PERIOD", db::Value(std::string(key.disposePeriod))));
  return where;
}

void removeChildren(db::Store& store, const ChildTable& link, const AssetKey& key) {
  store.removeWhere(link.table, conditionsOf(link, key));
}

// A text bound into SQL as the store writes it into the field: trimmed and cut to width,
// so that the new number of the children is the one their asset record gets.
db::Value storedText(db::Store& store, const ChildTable& link, std::string_view text) {
  const auto def = store.table(link.table);
  const db::FieldDef* field = def->field(link.code);
  if (!field) throw StoreError("Field " + std::string(link.code) + " not found in " + def->name);
  return db::sql::storageValue(*field, db::Value(std::string(text)));
}

void renumberChildren(db::Store& store, const ChildTable& link, const AssetKey& key,
                      std::string_view newAssetNo) {
  const std::string code(link.code);
  std::string sql = "UPDATE \"" + std::string(link.table) + "\" SET \"" + code +
                    "\" = :NEW_NO WHERE \"" + code + "\" = :OLD_NO AND \"" +
                    std::string(link.date) + "\" = :DISPOSE_DATE";
  db::Params params{{"NEW_NO", storedText(store, link, newAssetNo)},
                    {"OLD_NO", storedText(store, link, key.assetNo)},
                    {"DISPOSE_DATE", db::Value(key.disposeDate)}};
  if (link.period) {
    sql += " AND \"DISPOSE_PERIOD\" = :DISPOSE_PERIOD";
    params.emplace_back("DISPOSE_PERIOD", db::Value(std::string(key.disposePeriod)));
  }
  store.execute(sql, params);
}

}  // namespace

void deleteAssetChildren(db::Store& store, std::string_view assetNo, Date disposeDate,
                         std::string_view disposePeriod, bool disposalScreenOpen) {
  const AssetKey key{assetNo, disposeDate, disposePeriod};
  db::Transaction tx(store);
  const std::vector<db::Condition> asset{
      db::eq("ASSET_NO", db::Value(std::string(assetNo))),
      db::eq("DISPOSE_DATE", db::Value(disposeDate)),
      db::eq("DISPOSE_PERIOD", db::Value(std::string(disposePeriod)))};
  if (store.count("ASSET", asset) == 0) return;

  for (const ChildTable* link : {&kFaAccDep, &kCapAllw, &kDepr}) removeChildren(store, *link, key);
  if (!disposalScreenOpen)
    for (const ChildTable* link : {&kTransfer, &kMaintain, &kCostCtr})
      removeChildren(store, *link, key);
  for (const ChildTable* link : {&kDispDepr, &kDisposal}) removeChildren(store, *link, key);
  // The revaluation transactions go last and on their own: should they fail to go (an
  // older company without the table, a lock), the schedule and disposal rows are
  // already gone and stay gone. The inner scope keeps a failed statement from spoiling
  // the transaction on a server store.
  try {
    db::Transaction revTrans(store);
    removeChildren(store, kRevTrans, key);
    revTrans.commit();
  } catch (const StoreError&) {
  }
  tx.commit();
}

void renumberAssetChildren(db::Store& store, std::string_view assetNo, Date disposeDate,
                           std::string_view newAssetNo) {
  db::Transaction tx(store);
  // The DEPR rows follow the record's own disposal period: the first record of the
  // number and date in key order, as ASSET holds it.
  const std::optional<db::Record> asset =
      store.seek("ASSET", "PRIMARY", {db::Value(std::string(assetNo)), db::Value(disposeDate)});
  if (!asset) return;
  const std::string disposePeriod = asset->str("DISPOSE_PERIOD");
  const AssetKey key{assetNo, disposeDate, disposePeriod};
  for (const ChildTable* link : kAssetChildTables) renumberChildren(store, *link, key, newAssetNo);
  tx.commit();
}

}  // namespace asset8::engine
