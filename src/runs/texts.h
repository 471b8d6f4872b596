#pragma once

#include <string_view>

// The texts of the whole-register runs and of the adjustment dialogs.
namespace asset8::runs::texts {

// Recalculation.
inline constexpr std::string_view kRecalculateCurrentQuestion =
    "Recalculate record for current period ?";
inline constexpr std::string_view kRecPrefix = "Rec:";
inline constexpr std::string_view kRecOf = " of ";
// The asset list of the run: every row with an asset number.
inline constexpr std::string_view kAssetListSql =
    "SELECT * FROM \"ASSET.ADT\" ASSET WHERE (ASSET.ASSET_NO <> '') AND (NOT(ASSET.ASSET_NO IS "
    "NULL))";

// Current values.
inline constexpr std::string_view kSomebodyRunning =
    "Somebody is running this process now, please wait until he/she finish the process before "
    "you can proceed.";
inline constexpr std::string_view kPreparing = "Preparing for calculation..";
inline constexpr std::string_view kCalculatingFor = "Calculating for ASSET NO : ";
// The table opened exclusively as the lock of the current-values run.
inline constexpr std::string_view kLockTable = "EMP_LVTX";

// Import.
inline constexpr std::string_view kNumberOfRecordsCaption = "Number of Records";
inline constexpr std::string_view kNumberOfRecordsPrompt =
    "Enter the number of records to processs";
inline constexpr std::string_view kImportQuestion = "Import Data From c:?";
inline constexpr std::string_view kImportHistoryQuestion =
    "Recalculate the Accumulated Depreciation ?";
inline constexpr std::string_view kImportDisposal =
    "an asset is disposed through Dispose Assets, not by import";

// Opening adjustment ("Adjustment").
inline constexpr std::string_view kNoAccDeprRow = "System unable to locate Acc Depreciation table!";
inline constexpr std::string_view kComputedAccDepr = "Computer Calculated  Acc.Depr.";
inline constexpr std::string_view kAdjustedAmount = "Adjusted Amount";
inline constexpr std::string_view kAdjustedAccDepr = "Adjusted Accumulated Depreciation";

// Revaluation and adjustment transactions.
inline constexpr std::string_view kRevaluationTransactionsCaption = "Revaluation Transactions";
inline constexpr std::string_view kDeleteTransactionQuestion = "Delete this transaction ?";

}  // namespace asset8::runs::texts
