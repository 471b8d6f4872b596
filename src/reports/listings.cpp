/*
 * Builds the data of two listings, the GL accounts and the audit trail, from the session's store.
 * Each builder sets the COMPANY parameter and adds one table with a single group. buildAUDIT turns
 * the request's text bounds into an AuditRange and validates it before reading anything. For each
 * audit header it then adds a header line followed by one line per detail that names a field,
 * checking progress once per header.
 */
#include "reports/listings.h"

#include "app/session.h"
#include "core/error.h"
#include "core/text.h"
#include "reports/catalog.h"
#include "security/audit.h"
#include "setup/ledger_codes.h"

namespace asset8::reports {

namespace {

void companyParam(const app::Session& session, ReportData& data) {
  // Without FASYS the COMPANY heading is an empty text.
  data.params["COMPANY"] = session.hasFasys() ? text::trim(session.fasys().str("COMPANY")) : "";
}

std::optional<std::string> bound(const std::string& s) {
  // An empty bound leaves that side of the range open.
  if (s.empty()) return std::nullopt;
  return s;
}

std::optional<Date> dateBound(const std::string& s) {
  if (s.empty()) return std::nullopt;
  auto d = Date::parseIso(s);
  // Any non-empty text not in YYYY-MM-DD form throws UsageError quoting it.
  if (!d) throw UsageError(s + ": expected a date YYYY-MM-DD");
  return d;
}

}  // namespace

ReportData buildGLLIST(const app::Session& session, const ReportRequest&, Progress&) {
  ReportData data;
  companyParam(session, data);
  DataTable& t = data.addTable("GL", {"GLCODE", "DESC", "GL_TYPE"});
  DataGroup& g = t.addGroup();
  // Read in GLCODE order; the callback always returns true, so every account is listed.
  session.store().each(db::Read("GLCODE", {}, {"GLCODE"}), [&](const db::Record& r) {
    g.rows.push_back(
        {r.str("GLCODE"), r.str("DESC"), std::string(setup::glTypeCaption(r.str("GL_TYPE")))});
    return true;
  });
  return data;
}

ReportData buildAUDIT(const app::Session& session, const ReportRequest& request,
                      Progress& progress) {
  security::AuditRange range;
  range.fromId = bound(request.fromUser);
  range.toId = bound(request.toUser);
  range.fromDate = dateBound(request.fromDate);
  range.toDate = dateBound(request.toDate);
  security::validateAuditRange(range);
  const auto headers = security::auditHeaders(session.store(), range);
  // Checked before any data is built, so an empty range throws instead of producing an empty
  // report.
  if (headers.empty()) throw BusinessError(std::string(kNoAuditRecords));

  ReportData data;
  companyParam(session, data);
  DataTable& t = data.addTable("AUDIT", {"USERID", "ASSET_NO", "OPERATION", "DATE", "TIME",
                                         "PERIOD", "FIELD", "OLD_VALUE", "NEW_VALUE"});
  DataGroup& g = t.addGroup();
  progress.start(static_cast<long>(headers.size()), "Audit trail");
  // Dates print in the FASYS date format, or DD/MM/YYYY when there is no FASYS.
  const std::string dateFormat =
      session.hasFasys() ? session.fasys().str("DATE_FORMAT") : std::string("DD/MM/YYYY");
  for (const security::AuditHeader& h : headers) {
    // When progress.step returns false, throwing Stopped ends the build and drops the lines
    // gathered so far.
    if (!progress.step()) throw Stopped{};
    // A header line leaves the three detail cells empty and a detail line leaves the six header
    // cells empty, so each detail prints under its header.
    g.rows.push_back({h.userId, h.assetNo, h.operation, h.date.toText(dateFormat), h.time, h.period,
                      Value{}, Value{}, Value{}});
    for (const security::AuditDetail& d : security::auditDetails(session.store(), h.trnno)) {
      // Details with an empty field name add no line.
      if (d.field.empty()) continue;
      g.rows.push_back(
          {Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, d.field, d.oldValue, d.newValue});
    }
  }
  progress.finish();
  return data;
}

}  // namespace asset8::reports
