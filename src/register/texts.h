/*
 * Holds the asset register's user-facing texts: messages, confirmation questions, progress notes
 * and values it writes into records. Each is an inline constexpr std::string_view, grouped by the
 * operation that uses it. Several messages carry their own \r or \r\n breaks and space padding,
 * and are shown exactly as written.
 */
#pragma once

#include <string_view>

// The asset register's own texts: questions, messages and the values it writes.
namespace asset8::reg::texts {

// Save.
inline constexpr std::string_view kUpdateFirstPeriod = "Update First Period Depreciation Value ?";
inline constexpr std::string_view kAssetNoBlank = "Asset No can not be blank.";
inline constexpr std::string_view kSlmProrateOnly = "SLM method only available by Prorate.";
inline constexpr std::string_view kInvalidStartPeriod = "Invalid Start Depreciation Period.";
inline constexpr std::string_view kSlnAfterWorkingPeriod =
    "SLN Method only available when login period is greater than start \r\ndepreciation "
    "period.";
inline constexpr std::string_view kMethodNotEntered = "Warning ! Method not yet enter";
inline constexpr std::string_view kFactorNotEntered = "Warning ! Depreciation Factor not yet enter";
inline constexpr std::string_view kProrateNotEntered =
    "Warning ! Depreciation By Prorate/Full not yet enter";
inline constexpr std::string_view kProcessSave = "Process Save Record...";
inline constexpr std::string_view kProcessingDepreciation = "Processing Depreciation...";
inline constexpr std::string_view kProcessingFirstPeriod = "Processing 1st Period adjustment";
// The lines are split by bare \r characters with space padding between them. The text is shown
// unchanged.
inline constexpr std::string_view kRecalculateQuestion =
    "All fields recalculate ,include                      \rAll depreciation details ,      "
    "                     \rAre you SURE you want to proceed ?                   \rNOTE:Set 1st "
    "period to Zero(if applicable) if need to\r     process 1st period";
inline constexpr std::string_view kDone = "done";
// This hint breaks its lines with \r\n, unlike the question above, which uses bare \r.
inline constexpr std::string_view kRecalculateHint =
    "It Will activate the Accumalation recalculation Process ,\r\nBUT TAKE LONGER TIME !";

// Edit.
inline constexpr std::string_view kRecordInUse = "Record is being edited by another user.";

// Field rules.
inline constexpr std::string_view kDuplicatedAssetCode = "Duplicated Asset Code !";
inline constexpr std::string_view kUpdateGroupQuestion =
    "Do you want to update Group code information to master?";
inline constexpr std::string_view kUpdateCategoryQuestion = "Do you want to update CATEGORY ?";
inline constexpr std::string_view kNewAssetMethod = "New Asset can not using this method.";
inline constexpr std::string_view kRevaluePeriod =
    "Revalue Period must in current Financial Period or greater than it.";
inline constexpr std::string_view kMaxAmount =
    "[Max Amount] greater than Purchase Cost,\n[Purchase cost] assigned!";

// Remove.
inline constexpr std::string_view kDisposedRemove =
    "Disposed Asset , p/s go back to Dispose module\rand Undispose before proceed!";
inline constexpr std::string_view kDeleteQuestion = "Are you sure you want to Delete ?";
// removeMaintenance asks this question. Declining keeps the row.
inline constexpr std::string_view kDeleteMaintainQuestion = "Delete Record? ";

// Rename.
inline constexpr std::string_view kDisposedRename = "Can not rename disposed asset.";
inline constexpr std::string_view kRenameQuestion = "Are you sure you want to change Asset No ?";

// Movement rows.
inline constexpr std::string_view kOriginalLocation = "ORIGINAL LOCATION ";
// This becomes the start of a new TRANSFER row's REMARK1. saveMovement appends the destination
// location's description directly after the dash, with no space.
inline constexpr std::string_view kTransferTo = "TRANSFER TO LOCATION -";

// Photos.
inline constexpr std::string_view kRemovePhotoQuestion = "Do you really want to remove this image?";
inline constexpr std::string_view kCannotCreate = "Cannot create ";
// Two '|'-separated parts, both the same JPG pattern.
inline constexpr std::string_view kPhotoFilter = "*.JPG|*.JPG";

// The screen's rights: title and keys of its tabs; codes added from a field.
inline constexpr std::string_view kRightTitle = "ASSET";
// The menu key and title checked when codes are added from a field, separate from the screen's own
// title above.
inline constexpr std::string_view kCodeRightMenu = "OtherCodesSetup1";
inline constexpr std::string_view kCodeRightTitle = "Code";

// Defaults of a new asset.
inline constexpr std::string_view kNoRevaluationStart = "000000";
inline constexpr std::string_view kNoSubGroup = "NONE";

}  // namespace asset8::reg::texts
