#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/session.h"
#include "core/date.h"
#include "core/prompter.h"
#include "db/record.h"
#include "db/store.h"

// The audit trail: one AUDITDET header per logged operation, one AUDITDTL detail per
// changed field. Rows are only ever appended by the writers below and deleted by
// clearAudit; nothing in the system updates them.
namespace asset8::security {

// Operation texts of the trail.
namespace op {
inline constexpr std::string_view kAssetSetupLogIn = "Asset Setup Log In";
inline constexpr std::string_view kCompanyProfileLogIn = "Company Profile Log In";
inline constexpr std::string_view kModifyFieldsLogIn = "Modify Fields Log In";
inline constexpr std::string_view kUpdateMasterPasswordLogIn = "Update Master Password Log In";
inline constexpr std::string_view kUpdateUsersPasswordLogIn = "Update Users Password Log In";
inline constexpr std::string_view kQueryExpertLogIn = "Query Expert Log In";
inline constexpr std::string_view kQuerySelectionLogIn = "Query Selection Log In";
inline constexpr std::string_view kReportWriterLogIn = "Report Writer Log In";
inline constexpr std::string_view kCustomReportLogIn = "Custom Report Log In";
inline constexpr std::string_view kGlobalChangesLogIn = "Global Changes log In";
inline constexpr std::string_view kGlobalInsertMovementLogIn = "Global insert movement Log In";
inline constexpr std::string_view kTransferRecordLogIn = "Transfer Record log In";
inline constexpr std::string_view kJournalLedgerExportLogIn = "Journal Ledger Export Log In";
inline constexpr std::string_view kInitializeNewPeriod = "Initialize New Period";
inline constexpr std::string_view kRecalculateCurrentPeriod =
    "Recalculate Asset For Current Period";
inline constexpr std::string_view kUpdateAssetLogIn = "Update Asset Log in";
inline constexpr std::string_view kInsertAsset = "Insert New Asset Record";
inline constexpr std::string_view kUpdateAsset = "Update Asset Record";
inline constexpr std::string_view kInsertMovement = "Insert New Asset Movement Record";
inline constexpr std::string_view kUpdateMovement = "Update Asset Movement Record";
inline constexpr std::string_view kInsertMaintain = "Insert New Asset Maintain Record";
inline constexpr std::string_view kUpdateMaintain = "Update Asset Maintain Record";
inline constexpr std::string_view kDisposeAssetLogIn = "Dispose Asset Log In";
inline constexpr std::string_view kDisposeAsset = "Dispose Asset Record";
inline constexpr std::string_view kUpdateDispose = "Update Dispose Asse Record";
inline constexpr std::string_view kUndisposeAsset = "Undispose Asset Record";
inline constexpr std::string_view kCostAllocateLogIn = "Cost Allocate Log in";
// Failed logins, and the first login after them, which ends their run. Both are written
// for whoever the ID is, audited or not: they are what slows down the guessing of a
// password, across workstations.
inline constexpr std::string_view kLoginFailed = "Log In Failed";
inline constexpr std::string_view kLoginAfterFailures = "Log In";
// The detail FIELD of a hand-changed accumulated depreciation.
inline constexpr std::string_view kAccDeprField = "Acc_Depr";
}  // namespace op

// The audit screen's texts.
inline constexpr std::string_view kInvalidIdRange = "Invalid ID range ";
inline constexpr std::string_view kInvalidDateRange = "Invalid Date Range ";
inline constexpr std::string_view kClearAuditQuestion = "Clear Audit record ?";

// A record's fields as "name" and value text, taken just before the record is edited.
using Snapshot = std::vector<std::pair<std::string, std::string>>;

// A field value as the trail writes it.
std::string auditText(const db::Value& value);
Snapshot takeSnapshot(const db::Record& record);

// Writes a header for the session's user (nothing for the service user or a user whose
// audit flag is not "T"). Returns the header's TRNNO, or nullopt when nothing was written.
std::optional<std::int64_t> logOperation(app::Session& session, std::string_view operation,
                                         std::string_view assetNo = {});
// Writes a header for an ID that is not logged in (yet), at the given moment, whatever
// its audit flag.
void logLoginEvent(db::Store& store, std::string_view userId, std::string_view period,
                   std::string_view operation, std::chrono::system_clock::time_point when);
// The moment of a header as written in TIME (local time to the second); nullopt when
// the text is no such moment.
std::optional<std::chrono::system_clock::time_point> auditMoment(std::string_view timeText);
// Writes one detail under the header `trnno` (same two exemptions).
void logDetail(app::Session& session, std::int64_t trnno, std::string_view field,
               std::string_view newValue, std::string_view oldValue);
// One detail per field of the record whose text differs from the snapshot's value;
// returns how many were written.
std::size_t logChanges(app::Session& session, std::int64_t trnno, const db::Record& record,
                       const Snapshot& snapshot);
// A header and the changes of an updated record, in one transaction.
std::optional<std::int64_t> logUpdate(app::Session& session, std::string_view operation,
                                      std::string_view assetNo, const db::Record& record,
                                      const Snapshot& snapshot);

// The audit browser.
struct AuditDetail {
  std::int64_t id = 0;
  std::string field;
  std::string oldValue;
  std::string newValue;
};

struct AuditHeader {
  std::int64_t trnno = 0;
  std::string userId;
  Date date;
  std::string time;
  std::string operation;
  std::string assetNo;
  std::string period;
};

// A range on the combined key USERID;DATE: from (fromId, fromDate) to (toId, toDate),
// so that users strictly between the two IDs are listed on every date. A bound left
// empty is open.
struct AuditRange {
  std::optional<std::string> fromId;
  std::optional<Date> fromDate;
  std::optional<std::string> toId;
  std::optional<Date> toDate;
};

// The screen's starting range: the first and last PASS IDs and today for both dates.
AuditRange defaultAuditRange(db::Store& store, Date today = Date::today());
// Throws "Invalid ID range " or "Invalid Date Range ".
void validateAuditRange(const AuditRange& range);
// The headers in the range, in USERID;DATE;TIME;TRNNO order.
std::vector<AuditHeader> auditHeaders(db::Store& store, const AuditRange& range = {});
std::vector<AuditDetail> auditDetails(db::Store& store, std::int64_t trnno);
// "&Clear Audit": asks "Clear Audit record ?" and on Yes deletes the headers of the
// range with their details. Returns the number of headers deleted.
std::int64_t clearAudit(db::Store& store, const AuditRange& range, Prompter& prompter);

}  // namespace asset8::security
