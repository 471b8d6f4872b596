#pragma once

// The child rows of one asset record, taken along when the record is deleted or gets a
// new number (disposal, undisposal, renaming).

#include <string_view>

#include "db/store.h"
#include "register/rows.h"

namespace asset8::reg {

// Deletes the FAACCDEP, CAP_ALLW and DEPR rows of the asset record; unless the disposal
// screen does the delete, its TRANSFER, MAINTAIN and COSTCTR rows too; then its DISPDEPR,
// DISPOSAL and REVTRANS rows (a failure on REVTRANS leaves those rows and goes on).
// Nothing happens when the asset record does not exist.
void deleteAssetRows(db::Store& store, const AssetKey& key, bool fromDisposal = false);

// Gives every child row of the asset record the new asset number.
void renumberAssetRows(db::Store& store, const AssetKey& key, std::string_view newAssetNo);

}  // namespace asset8::reg
