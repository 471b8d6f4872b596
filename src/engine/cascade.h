#pragma once

// The rows that hang off one asset record (schedule, accumulated depreciation, capital
// allowances, movements, maintenance, cost-centre splits, disposal figures and the
// revaluation transactions), taken along when the record is deleted or renumbered.
//
// An asset record is ASSET_NO + DISPOSE_DATE (+ DISPOSE_PERIOD): a disposed record keeps
// the number of the live asset it came from, so every child row is picked by the number
// and the disposal date, and the DEPR rows by the disposal period as well. The rows of
// another record of the same number are never touched.
//
// Both run in one transaction; inside a caller's transaction they join it. Call them while
// the asset record is still stored under its old key: they do nothing when it is not.

#include <string_view>

#include "core/date.h"
#include "db/store.h"

namespace asset8::engine {

// A table whose rows hang off one asset record, and how its rows name the record.
struct ChildTable {
  db::TableName table;
  db::FieldName code;  // the asset number
  db::FieldName date;  // the disposal date
  bool period;         // DEPR is tied to the disposal period too
};

inline constexpr ChildTable kFaAccDep{"FAACCDEP", "ASSET_CODE", "DISPOSE_DATE", false};
inline constexpr ChildTable kCapAllw{"CAP_ALLW", "ASSET_NO", "DISPOSE_DATE", false};
inline constexpr ChildTable kDepr{"DEPR", "ASSET_CODE", "DISPOSE_DATE", true};
inline constexpr ChildTable kTransfer{"TRANSFER", "ASSETS_CODE", "DISPOSE_DATE", false};
inline constexpr ChildTable kMaintain{"MAINTAIN", "ASSET_CODE", "DISPOSE_DATE", false};
inline constexpr ChildTable kCostCtr{"COSTCTR", "ASSET_CODE", "DISPOSE_DATE", false};
inline constexpr ChildTable kDispDepr{"DISPDEPR", "ASSET_CODE", "DISP_DATE", false};
inline constexpr ChildTable kDisposal{"DISPOSAL", "ASSET_CODE", "DISPOSE_DATE", false};
inline constexpr ChildTable kRevTrans{"REVTRANS", "ASSET_NO", "DISPOSE_DATE", false};

// Every child table of an asset record.
inline constexpr const ChildTable* kAssetChildTables[] = {&kFaAccDep, &kCapAllw,  &kDepr,
                                                          &kTransfer, &kRevTrans, &kMaintain,
                                                          &kCostCtr,  &kDispDepr, &kDisposal};

// Removes the record's FAACCDEP, CAP_ALLW and DEPR rows; unless the disposal screen is
// open (it keeps the record's movements, maintenance and cost-centre splits for the
// record it creates), its TRANSFER, MAINTAIN and COSTCTR rows; then its DISPDEPR,
// DISPOSAL and REVTRANS rows. A failure on REVTRANS leaves those rows in place and does
// not undo the rest. Nothing happens when the asset record (assetNo, disposeDate,
// disposePeriod) is not in ASSET.
void deleteAssetChildren(db::Store& store, std::string_view assetNo, Date disposeDate,
                         std::string_view disposePeriod, bool disposalScreenOpen);

// Gives the rows of FAACCDEP, CAP_ALLW, DEPR, TRANSFER, REVTRANS, MAINTAIN, COSTCTR,
// DISPDEPR and DISPOSAL of the record (assetNo, disposeDate) the number newAssetNo. The
// DEPR rows are those of the record's own disposal period, as ASSET holds it. Nothing
// happens when the record is not in ASSET. A key that the new number would duplicate
// throws KeyViolation and leaves every row as it was.
void renumberAssetChildren(db::Store& store, std::string_view assetNo, Date disposeDate,
                           std::string_view newAssetNo);

}  // namespace asset8::engine
