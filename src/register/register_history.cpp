// An asset's movement rows (TRANSFER) and maintenance rows (MAINTAIN).
#include "core/error.h"
#include "core/text.h"
#include "register/asset_register.h"
#include "register/texts.h"
#include "security/audit.h"
#include "setup/common.h"

namespace asset8::reg {

namespace {

// The stored version of a history row, found by its primary key.
std::optional<db::Record> storedRow(db::Store& store, const db::Record& row,
                                    const std::vector<std::string>& key) {
  db::Read read{db::TableName::runtime(row.table().name)};
  for (const std::string& f : key)
    read.filter(db::eq(db::FieldName::runtime(f), row.get(db::FieldName::runtime(f))));
  return store.first(read);
}

}  // namespace

// ---- Movements -------------------------------------------------------------------------

std::vector<db::Record> AssetRegister::movements(const AssetKey& key) const {
  return store().read(db::Read{"TRANSFER", keyOf(key, "ASSETS_CODE"), {"LOCATION_COUNT"}});
}

// Builds an unsaved TRANSFER row; nothing is inserted until saveMovement runs. It throws when the
// asset record is not found.
db::Record AssetRegister::newMovement(const AssetKey& key) const {
  requireRowWritable();
  auto asset = find(key);
  if (!asset) throw BusinessError("Asset " + key.assetNo + " not found");
  db::Record row = store().newRecord("TRANSFER");
  row.set("ASSETS_CODE", key.assetNo);
  row.set("DISPOSE_DATE", key.disposeDate);
  row.set("DATE_TRANSFER", Date::today());
  // Only the prefix is set here. saveMovement appends the location description the first time the
  // row is inserted.
  row.set("REMARK1", std::string(texts::kTransferTo));
  // The row starts from where the last movement left the asset; an asset without any
  // movement starts from where the register has it.
  auto last =
      store().first(db::Read{"TRANSFER", keyOf(key, "ASSETS_CODE"), {"LOCATION_COUNT DESC"}});
  // LOCATION_COUNT DESC makes the first row read the newest movement.
  row.set("CURR_LOC_CODE", last ? last->str("LOC_CODE") : asset->str("LOCATION"));
  row.set("CURR_COUNTRY_CODE", last ? last->str("COUNTRY_CODE") : asset->str("COUNTRY"));
  row.set("CURR_DEPT_CODE", last ? last->str("DEPT_CODE") : asset->str("DEPT"));
  row.set("CURR_COST_CENTRE", last ? last->str("COST_CENTRE_CODE") : asset->str("COST_CTR"));
  return row;
}

void AssetRegister::saveMovement(db::Record& row) {
  requireRowWritable();
  // The destination is picked from the code lists.
  struct Coded {
    db::FieldName field;
    const char* category;
  };
  // Each destination code is trimmed and checked in its code list. A blank code skips the check.
  // An unknown code throws before any transaction is opened.
  for (auto [field, category] : {Coded{"LOC_CODE", "LOC"}, Coded{"COUNTRY_CODE", "NAT"},
                                 Coded{"DEPT_CODE", "DEP"}, Coded{"COST_CENTRE_CODE", "COS"}}) {
    const std::string code = text::trim(row.str(field));
    if (!code.empty() && !setup::codeExists(store(), category, code))
      throw BusinessError(std::string(setup::kInvalidCode));
  }
  // Only the number and date are needed here, so the disposal period is left empty.
  const AssetKey key{row.str("ASSETS_CODE"), row.date("DISPOSE_DATE"), {}};
  db::Transaction tx(store());
  // When several records share a number and date, the one with the lowest DISPOSE_PERIOD is
  // updated.
  auto asset = store().first(
      db::Read{"ASSET",
               {db::eq("ASSET_NO", key.assetNo), db::eq("DISPOSE_DATE", key.disposeDate)},
               {"DISPOSE_PERIOD"}});
  if (!asset) throw BusinessError("Asset " + key.assetNo + " not found");
  if (!row.stored()) {
    // The description is appended only on first insert; updates leave REMARK1 as it is. A code
    // without a description leaves just the prefix.
    if (auto d = setup::codeDescription(store(), "LOC", row.str("LOC_CODE")))
      row.set("REMARK1", row.str("REMARK1") + *d);
    store().insert(row);
    security::logOperation(session_, security::op::kInsertMovement, key.assetNo);
  } else {
    // The before-image is read before the update so the audit log can pair the old values with the
    // new ones. If nothing stored matches the current key, the update is not logged.
    auto before = storedRow(store(), row, {"ASSETS_CODE", "DISPOSE_DATE", "LOCATION_COUNT"});
    store().update(row);
    if (before)
      security::logUpdate(session_, security::op::kUpdateMovement, key.assetNo, row,
                          security::takeSnapshot(*before));
  }
  // The asset goes where the last movement takes it.
  auto last =
      store().first(db::Read{"TRANSFER", keyOf(key, "ASSETS_CODE"), {"LOCATION_COUNT DESC"}});
  // `last` is used without a check because the row just inserted or updated is in the table.
  // Saving an older movement still moves the asset to the newest movement's destination.
  asset->set("COUNTRY", last->str("COUNTRY_CODE"));
  asset->set("LOCATION", last->str("LOC_CODE"));
  asset->set("DEPT", last->str("DEPT_CODE"));
  asset->set("COST_CTR", last->str("COST_CENTRE_CODE"));
  post(*asset);
  tx.commit();
}

void AssetRegister::removeMovement(const db::Record& row) {
  requireRowWritable();
  // Only the row is removed; unlike saveMovement, the asset's location fields are not recomputed
  // here.
  store().remove(row);
}

// ---- Maintenance -----------------------------------------------------------------------

std::vector<db::Record> AssetRegister::maintenance(const AssetKey& key) const {
  // Rows of the asset's number and date, oldest maintenance date first.
  return store().read(db::Read{"MAINTAIN", keyOf(key, "ASSET_CODE"), {"DATE_MAINTAIN"}});
}

db::Record AssetRegister::newMaintenance(const AssetKey& key) const {
  requireRowWritable();
  // Unlike newMovement, this does not check that the asset exists.
  db::Record row = store().newRecord("MAINTAIN");
  row.set("ASSET_CODE", key.assetNo);
  row.set("DISPOSE_DATE", key.disposeDate);
  for (const db::FieldName f : db::FieldNames{"REPAIR_COST", "DOWNTIME_COST", "DOWNTIME"})
    row.set(f, Money());
  row.set("HOURS", 0.0);
  return row;
}

void AssetRegister::setMaintenanceDate(db::Record& row, Date date) {
  row.set("DATE_MAINTAIN", date);
  // The next maintenance is set twelve months after the maintenance date.
  row.set("NEXT_MAINTAINED", date.addMonths(12));
}

void AssetRegister::saveMaintenance(db::Record& row, std::optional<db::Record> before) {
  requireRowWritable();
  const std::string assetNo = row.str("ASSET_CODE");
  db::Transaction tx(store());
  if (!row.stored()) {
    store().insert(row);
    security::logOperation(session_, security::op::kInsertMaintain, assetNo);
  } else {
    // The date is part of the key: a row whose date was changed is found by the
    // before-image the caller kept.
    if (!before) before = storedRow(store(), row, {"ASSET_CODE", "DISPOSE_DATE", "DATE_MAINTAIN"});
    // When neither the caller's image nor the lookup finds a row, the update still runs but is not
    // logged.
    store().update(row);
    if (before)
      security::logUpdate(session_, security::op::kUpdateMaintain, assetNo, row,
                          security::takeSnapshot(*before));
  }
  tx.commit();
}

bool AssetRegister::removeMaintenance(const db::Record& row) {
  requireRowWritable();
  // If the user declines, nothing is removed and the caller gets false.
  if (!prompter_.confirm(texts::kDeleteMaintainQuestion, MessageKind::Information)) return false;
  store().remove(row);
  return true;
}

}  // namespace asset8::reg
