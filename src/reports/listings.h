#pragma once

// Listings printed from the setup and security screens: the GL accounts (GLLIST) and the
// audit trail (AUDIT).

#include <string_view>

#include "core/prompter.h"
#include "reports/data.h"
#include "reports/request.h"

namespace asset8::app {
class Session;
}

namespace asset8::reports {

// Told when the audit trail has nothing in the range: there is no report to show.
inline constexpr std::string_view kNoAuditRecords = "No audit record in the range selected !";

// Every GL account in code order: table GL with GLCODE, DESC and GL_TYPE (as the screen
// shows it: "Profit" or "Balance"). Headings: COMPANY.
ReportData buildGLLIST(const app::Session& session, const ReportRequest& request,
                       Progress& progress);
// The audit trail of the request's range on USERID;DATE, in USERID;DATE;TIME;TRNNO order:
// table AUDIT with USERID, ASSET_NO, OPERATION, DATE, TIME, PERIOD, FIELD, OLD_VALUE and
// NEW_VALUE, a line per header and under it a line per detail that names a field.
// Headings: COMPANY. Without headers it throws BusinessError kNoAuditRecords.
ReportData buildAUDIT(const app::Session& session, const ReportRequest& request,
                      Progress& progress);

}  // namespace asset8::reports
