// The monthly charges of an asset keyed by hand.

#include "core/text.h"
#include "register/asset_register.h"
#include "register/edit_lock.h"
#include "register/texts.h"
#include "security/rights.h"

namespace asset8::reg {

// Only "T" in the system record counts as locked; a blank or any other value reads as unlocked.
bool AssetRegister::monthlyChargesLocked() const {
  return text::trim(session_.fasys().str("IS_MTH_DEP_LOCK")) == "T";
}

// Checks run before anything is locked or written: the register writable, write access to the
// revaluation tab, the asset found and not disposed.
void AssetRegister::setCharge(const AssetKey& key, std::string_view period, Money amount) {
  requireAssetWritable();
  if (!tabWritable(Tab::AssetRevaluation))
    throw BusinessError(std::string(texts::kRightTitle) +
                        std::string(security::kWriteAccessDenied));
  std::optional<db::Record> asset = find(key);
  if (!asset) throw BusinessError("Asset " + key.assetNo + " not found");
  if (text::trim(asset->str("ASSET_FLAG")) == "D")
    throw BusinessError(std::string(texts::kDisposedRemove));
  // Nobody else may be editing the asset while one of its charges changes.
  const auto lock = lockForEdit(store(), *asset);
  // The DEPR row is keyed by the asset record, the year as the period's first four characters, and
  // the full period.
  auto where = keyOf(key, "ASSET_CODE", "DISPOSE_DATE", "DISPOSE_PERIOD");
  where.push_back(db::eq("YEAR", std::string(period.substr(0, 4))));
  where.push_back(db::eq("PERIOD", std::string(period)));
  db::Transaction tx(store());
  std::optional<db::Record> row = store().first(db::Read{"DEPR", where});
  if (!row) throw BusinessError("No depreciation for period " + std::string(period));
  row->set("AMOUNT", amount);
  store().update(*row);
  // The post runs inside the same transaction, so the new amount and whatever the post writes
  // commit together.
  post(*asset);
  tx.commit();
}

}  // namespace asset8::reg
