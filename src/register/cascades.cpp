/*
 * Takes along the child rows of one asset record, found in each table by the columns that hold its
 * asset number, disposal date and, where kept, disposal period. deleteAssetRows removes them in
 * one transaction once the ASSET row is found, with the REVTRANS delete in a transaction of its
 * own whose store failure is swallowed. renumberAssetRows runs one parameterised UPDATE per child
 * table, all in one transaction. Neither function writes the ASSET row itself.
 */
#include "register/cascades.h"

#include "core/error.h"

namespace asset8::reg {

namespace {

// The ASSET row is matched on all three key parts, so a record of the same number under another
// disposal date or period does not count.
bool exists(db::Store& store, const AssetKey& key) {
  return store.count("ASSET", keyOf(key, "ASSET_NO", "DISPOSE_DATE", "DISPOSE_PERIOD")) > 0;
}

}  // namespace

void deleteAssetRows(db::Store& store, const AssetKey& key, bool fromDisposal) {
  // Without its ASSET row nothing is deleted, even where child rows of that key are still on file.
  if (!exists(store, key)) return;
  db::Transaction tx(store);
  store.removeWhere("FAACCDEP", keyOf(key, "ASSET_CODE"));
  store.removeWhere("CAP_ALLW", keyOf(key, "ASSET_NO"));
  store.removeWhere("DEPR", keyOf(key, "ASSET_CODE", "DISPOSE_DATE", "DISPOSE_PERIOD"));
  if (!fromDisposal) {
    store.removeWhere("TRANSFER", keyOf(key, "ASSETS_CODE"));
    store.removeWhere("MAINTAIN", keyOf(key, "ASSET_CODE"));
    store.removeWhere("COSTCTR", keyOf(key, "ASSET_CODE"));
  }
  store.removeWhere("DISPDEPR", keyOf(key, "ASSET_CODE", "DISP_DATE"));
  store.removeWhere("DISPOSAL", keyOf(key, "ASSET_CODE"));
  // A StoreError from this delete is caught here, so the outer transaction still commits the other
  // deletes.
  try {
    db::Transaction revtrans(store);
    store.removeWhere("REVTRANS", keyOf(key, "ASSET_NO"));
    revtrans.commit();
  } catch (const StoreError&) {
    // The transactions are the revaluation history; losing the delete of them must not
    // undo the rest.
  }
  tx.commit();
}

void renumberAssetRows(db::Store& store, const AssetKey& key, std::string_view newAssetNo) {
  struct Child {
    const char* table;
    const char* code;
    const char* date;
    const char* period;
  };
  // DEPR alone is matched on the disposal period as well; a null period leaves that condition out
  // of the statement.
  static constexpr Child children[] = {
      {"FAACCDEP", "ASSET_CODE", "DISPOSE_DATE", nullptr},
      {"CAP_ALLW", "ASSET_NO", "DISPOSE_DATE", nullptr},
      {"DEPR", "ASSET_CODE", "DISPOSE_DATE", "DISPOSE_PERIOD"},
      {"TRANSFER", "ASSETS_CODE", "DISPOSE_DATE", nullptr},
      {"REVTRANS", "ASSET_NO", "DISPOSE_DATE", nullptr},
      {"MAINTAIN", "ASSET_CODE", "DISPOSE_DATE", nullptr},
      {"COSTCTR", "ASSET_CODE", "DISPOSE_DATE", nullptr},
      {"DISPDEPR", "ASSET_CODE", "DISP_DATE", nullptr},
      {"DISPOSAL", "ASSET_CODE", "DISPOSE_DATE", nullptr},
  };
  db::Transaction tx(store);
  for (const Child& c : children) {
    // Table and column names come only from the fixed list above, and the asset values go in as
    // parameters.
    std::string sql = std::string("UPDATE \"") + c.table + "\" SET \"" + c.code +
                      "\" = :NEWNO WHERE \"" + c.code + "\" = :OLDNO AND \"" + c.date +
                      "\" = :DDATE";
    db::Params params{{"NEWNO", db::Value(std::string(newAssetNo))},
                      {"OLDNO", db::Value(key.assetNo)},
                      {"DDATE", db::Value(key.disposeDate)}};
    if (c.period) {
      sql += std::string(" AND \"") + c.period + "\" = :DPERIOD";
      params.push_back({"DPERIOD", db::Value(key.disposePeriod)});
    }
    store.execute(sql, params);
  }
  // Committed once, after every table has been updated.
  tx.commit();
}

}  // namespace asset8::reg
