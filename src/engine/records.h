#pragma once

// The engine's row structs filled from the store's records and written back into them,
// field by field under the schema's names. Fields a company table lacks (ACC_ADJ_DEP of
// an older FAACCDEP, RESIDUE_LAST of an older FASYS) read as their defaults and are not
// written.

#include "db/record.h"
#include "engine/rows.h"

namespace asset8::engine {

AssetFigures assetFiguresOf(const db::Record& asset);
DeprRow deprRowOf(const db::Record& depr);
AccDepRow accDepRowOf(const db::Record& faaccdep);
RevTransRow revTransRowOf(const db::Record& revtrans);
TransferRow transferRowOf(const db::Record& transfer);
CompanyParams companyParamsOf(const db::Record& fasys);

// Every field of the row except the identity the store assigns (ID).
void writeDeprRow(const DeprRow& row, db::Record& depr);
void writeAccDepRow(const AccDepRow& row, db::Record& faaccdep);
// The figures the spreading writes back: MTH_AMOUNT and ACC_AMOUNT.
void writeRevTransFigures(const RevTransRow& row, db::Record& revtrans);

}  // namespace asset8::engine
