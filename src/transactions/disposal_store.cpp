/*
 * Reads and writes the DEPR child rows of an asset record, and probes which optional tables and
 * columns the company's store has. deprRows collects one engine row per stored row, matched on the
 * key's ASSET_CODE, DISPOSE_DATE and DISPOSE_PERIOD. putDepr writes a row through put under its
 * five-part PRIMARY key, so writing the same key twice updates it rather than adding a second row.
 */
#include "transactions/disposal_store.h"

#include <algorithm>

#include "core/error.h"
#include "core/text.h"
#include "engine/records.h"

namespace asset8::transactions::detail {

std::vector<engine::DeprRow> deprRows(db::Store& store, const reg::AssetKey& key) {
  std::vector<engine::DeprRow> out;
  store.each(db::Read{"DEPR",
                      reg::keyOf(key, "ASSET_CODE", "DISPOSE_DATE", "DISPOSE_PERIOD"),
                      {"YEAR", "PERIOD"}},
             [&](const db::Record& r) {
               out.push_back(engine::deprRowOf(r));
               return true;
             });
  return out;
}

void put(db::Store& store, std::string_view table, std::string_view tag,
         const std::vector<db::Value>& keyValues, const std::function<void(db::Record&)>& fill) {
  // The key values must follow the tag's field order. fill runs on the existing row or on a blank
  // new one, so it has to set every field the row needs, key fields included.
  if (auto row = store.seek(table, tag, keyValues)) {
    fill(*row);
    store.update(*row);
    return;
  }
  db::Record row = store.newRecord(db::TableName::runtime(table));
  fill(row);
  store.insert(row);
}

void putDepr(db::Store& store, const engine::DeprRow& d) {
  put(store, "DEPR", "PRIMARY",
      {db::Value(d.ASSET_CODE), db::Value(d.DISPOSE_DATE), db::Value(d.DISPOSE_PERIOD),
       db::Value(d.YEAR), db::Value(d.PERIOD)},
      [&](db::Record& r) { engine::writeDeprRow(d, r); });
}

bool hasRevTrans(db::Store& store) {
  // A StoreError from the existence check counts as "no table" rather than failing the caller.
  try {
    return store.tableExists("REVTRANS");
  } catch (const StoreError&) {
    return false;
  }
}

bool hasAccAdjDep(db::Store& store) {
  // The column name is compared case-insensitively.
  const auto cols = store.columns("FAACCDEP");
  return std::any_of(cols.begin(), cols.end(),
                     [](const std::string& c) { return text::iequals(c, "ACC_ADJ_DEP"); });
}

}  // namespace asset8::transactions::detail
