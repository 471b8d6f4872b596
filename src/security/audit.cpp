/*
 * Writes and reads the audit trail. logOperation and logLoginEvent append an AUDITDET header,
 * logDetail and logChanges append AUDITDTL details under that header's TRNNO, and logUpdate does
 * both in one transaction. The session-based writers do nothing unless the session is audited,
 * while logLoginEvent always writes. Texts are trimmed and cut to their column width before
 * storing, and times are written as local "YYYY-MM-DD HH:MM:SS" text that auditMoment reads back.
 * On the browsing side, a USERID;DATE range becomes a query condition for auditHeaders, details
 * are read by TRNNO, and clearAudit deletes a range's headers together with their details.
 */
#include "security/audit.h"

#include <chrono>
#include <ctime>

#include "core/error.h"
#include "core/text.h"

namespace asset8::security {

namespace {

// Cuts a text to the width of its column without splitting a character, so that an
// over-long value is kept as far as it fits instead of failing the operation it logs.
std::string fitTo(const db::Record& row, std::string_view field, std::string_view value) {
  // A field the table does not know, a non-character field or one without a positive width keeps
  // the whole trimmed text.
  const db::FieldDef* def = row.table().field(field);
  std::string s = text::trimRight(value);
  if (!def || def->type != db::FieldType::Char || def->width <= 0) return s;
  const auto width = static_cast<size_t>(def->width);
  if (s.size() <= width) return s;
  // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut lands on the start of a
  // character; with width 5 and a two-byte character at bytes 4 and 5, s[5] is a continuation
  // byte, so the cut moves to 4 and four bytes are kept.
  size_t cut = width;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  s.resize(cut);
  return s;
}

void setText(db::Record& row, db::FieldName field, std::string_view value) {
  row.set(field, fitTo(row, field, value));
}

// This is the one test every session-based writer makes before touching the store; logLoginEvent
// skips it.
bool writesTrail(const app::Session& session) {
  return session.audited();
}

std::tm localTm(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  // localtime_r fills the caller's struct rather than the shared one std::localtime returns.
  localtime_r(&t, &local);
  return local;
}

std::string timeText(std::chrono::system_clock::time_point when) {
  const std::tm local = localTm(when);
  char buf[32];
  // This is the same layout auditMoment parses, so a TIME written here can be turned back into a
  // moment for the login wait.
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  return buf;
}

std::string nowText() {
  return timeText(std::chrono::system_clock::now());
}

// The range as a condition on (USERID, DATE) taken together, with bound values.
std::string rangeCondition(const AuditRange& r, db::Params& params) {
  std::string where;
  // Conditions are joined by AND after one leading WHERE, so an open range adds no condition and
  // every header is listed.
  auto add = [&](const std::string& c) { where += (where.empty() ? " WHERE " : " AND ") + c; };
  // When both parts of a bound are given, the pair is compared, not each part alone: with fromId
  // "B" and fromDate D, user "C" is listed on any date, but user "B" only from D on.
  if (r.fromId) {
    params.emplace_back("FROMID", db::Value(*r.fromId));
    if (r.fromDate) {
      params.emplace_back("FROMDATE", db::Value(*r.fromDate));
      add("((A.\"USERID\" > :FROMID) OR (A.\"USERID\" = :FROMID AND A.\"DATE\" >= :FROMDATE))");
    } else {
      add("(A.\"USERID\" >= :FROMID)");
    }
  } else if (r.fromDate) {
    params.emplace_back("FROMDATE", db::Value(*r.fromDate));
    add("(A.\"DATE\" >= :FROMDATE)");
  }
  if (r.toId) {
    params.emplace_back("TOID", db::Value(*r.toId));
    if (r.toDate) {
      params.emplace_back("TODATE", db::Value(*r.toDate));
      add("((A.\"USERID\" < :TOID) OR (A.\"USERID\" = :TOID AND A.\"DATE\" <= :TODATE))");
    } else {
      add("(A.\"USERID\" <= :TOID)");
    }
  } else if (r.toDate) {
    params.emplace_back("TODATE", db::Value(*r.toDate));
    add("(A.\"DATE\" <= :TODATE)");
  }
  return where;
}

}  // namespace

std::string auditText(const db::Value& value) {
  return text::trimRight(value.display());
}

Snapshot takeSnapshot(const db::Record& record) {
  Snapshot s;
  const auto& fields = record.table().fields;
  s.reserve(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) s.emplace_back(fields[i].name, auditText(record[i]));
  return s;
}

std::optional<std::int64_t> logOperation(app::Session& session, std::string_view operation,
                                         std::string_view assetNo) {
  if (!writesTrail(session)) return std::nullopt;
  db::Store& store = session.store();
  db::Record row = store.newRecord("AUDITDET");
  setText(row, "USERID", session.userId());
  setText(row, "PERIOD", session.period());
  setText(row, "OPERATION", operation);
  setText(row, "EMPCODE", assetNo);
  row.set("DATE", Date::today());
  row.set("TIME", nowText());
  store.insert(row);
  // The details of this operation are filed under the TRNNO read back from the row after the
  // insert.
  return row.integer("TRNNO");
}

void logLoginEvent(db::Store& store, std::string_view userId, std::string_view period,
                   std::string_view operation, std::chrono::system_clock::time_point when) {
  db::Record row = store.newRecord("AUDITDET");
  setText(row, "USERID", userId);
  setText(row, "PERIOD", period);
  setText(row, "OPERATION", operation);
  setText(row, "EMPCODE", "");
  const std::tm local = localTm(when);
  // DATE is taken from the same moment as TIME, not from today, so both fields of the row agree.
  row.set("DATE", Date::fromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
  row.set("TIME", timeText(when));
  store.insert(row);
}

std::optional<std::chrono::system_clock::time_point> auditMoment(std::string_view timeText) {
  const std::string t(timeText);
  std::tm local{};
  const char* end = strptime(t.c_str(), "%Y-%m-%d %H:%M:%S", &local);
  // The whole text must match the layout; a shorter text or trailing characters give nullopt.
  if (!end || *end != '\0') return std::nullopt;
  // Lets mktime decide whether daylight saving applied at that local time instead of taking the
  // parsed zero.
  local.tm_isdst = -1;
  const std::time_t at = std::mktime(&local);
  // mktime signals an unrepresentable time with -1.
  if (at == static_cast<std::time_t>(-1)) return std::nullopt;
  return std::chrono::system_clock::from_time_t(at);
}

void logDetail(app::Session& session, std::int64_t trnno, std::string_view field,
               std::string_view newValue, std::string_view oldValue) {
  if (!writesTrail(session)) return;
  db::Store& store = session.store();
  db::Record row = store.newRecord("AUDITDTL");
  row.set("TRNNO", trnno);
  setText(row, "FIELD", field);
  setText(row, "OLD_VALUE", oldValue);
  setText(row, "NEW_VALUE", newValue);
  store.insert(row);
}

std::size_t logChanges(app::Session& session, std::int64_t trnno, const db::Record& record,
                       const Snapshot& snapshot) {
  if (!writesTrail(session)) return 0;
  std::size_t written = 0;
  const auto& fields = record.table().fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    std::string old;
    // Snapshot names are matched ignoring case; a field missing from the snapshot is compared with
    // empty text, so it is logged only if it now has a value.
    for (const auto& [name, value] : snapshot) {
      if (text::iequals(name, fields[i].name)) {
        old = value;
        break;
      }
    }
    const std::string now = auditText(record[i]);
    // Values are compared as display text, so a change that displays the same writes no detail.
    if (now == old) continue;
    logDetail(session, trnno, fields[i].name, now, old);
    ++written;
  }
  return written;
}

std::optional<std::int64_t> logUpdate(app::Session& session, std::string_view operation,
                                      std::string_view assetNo, const db::Record& record,
                                      const Snapshot& snapshot) {
  if (!writesTrail(session)) return std::nullopt;
  // The header and its details are committed as one unit.
  db::Transaction tx(session.store());
  const auto trnno = logOperation(session, operation, assetNo);
  if (trnno) logChanges(session, *trnno, record, snapshot);
  tx.commit();
  return trnno;
}

AuditRange defaultAuditRange(db::Store& store, Date today) {
  AuditRange r;
  const auto first = store.first(db::Read{"PASS", {}, {"ID"}, {}});
  const auto last = store.first(db::Read{"PASS", {}, {"ID DESC"}, {}});
  // With PASS empty, both IDs are empty strings rather than open bounds.
  r.fromId = first ? first->str("ID") : std::string();
  r.toId = last ? last->str("ID") : std::string();
  r.fromDate = today;
  r.toDate = today;
  return r;
}

void validateAuditRange(const AuditRange& range) {
  // IDs are compared as plain strings, byte by byte.
  if (range.fromId && range.toId && *range.fromId > *range.toId)
    throw BusinessError(std::string(kInvalidIdRange));
  if (range.fromDate && range.toDate && *range.toDate < *range.fromDate)
    throw BusinessError(std::string(kInvalidDateRange));
}

std::vector<AuditHeader> auditHeaders(db::Store& store, const AuditRange& range) {
  db::Params params;
  const std::string sql =
      "SELECT A.\"TRNNO\", A.\"USERID\", A.\"DATE\", A.\"TIME\", A.\"OPERATION\", A.\"EMPCODE\", "
      "A.\"PERIOD\" FROM \"AUDITDET.ADT\" A" +
      rangeCondition(range, params) + " ORDER BY A.\"USERID\", A.\"DATE\", A.\"TIME\", A.\"TRNNO\"";
  const db::ResultSet rs = store.query(sql, params);
  std::vector<AuditHeader> out;
  out.reserve(rs.size());
  // Columns are read by position, in the order of the SELECT list.
  for (const auto& row : rs.rows) {
    AuditHeader h;
    h.trnno = row[0].toInt();
    h.userId = row[1].toString();
    h.date = row[2].toDate();
    h.time = row[3].toString();
    h.operation = row[4].toString();
    h.assetNo = row[5].toString();
    h.period = row[6].toString();
    out.push_back(std::move(h));
  }
  return out;
}

std::vector<AuditDetail> auditDetails(db::Store& store, std::int64_t trnno) {
  std::vector<AuditDetail> out;
  store.each(
      db::Read{"AUDITDTL", {db::eq("TRNNO", trnno)}, {"TRNNO", "ID"}, {}},
      [&](const db::Record& r) {
        out.push_back({r.integer("ID"), r.str("FIELD"), r.str("OLD_VALUE"), r.str("NEW_VALUE")});
        return true;
      });
  return out;
}

std::int64_t clearAudit(db::Store& store, const AuditRange& range, Prompter& prompter) {
  validateAuditRange(range);
  // Answering No returns 0 and deletes nothing.
  if (!prompter.confirm(kClearAuditQuestion, MessageKind::Information)) return 0;
  db::Transaction tx(store);
  std::int64_t removed = 0;
  // The headers are listed before any delete; each header's details are removed before the header
  // itself, all in one transaction, and only header deletions are counted.
  for (const auto& h : auditHeaders(store, range)) {
    store.removeWhere("AUDITDTL", {db::eq("TRNNO", h.trnno)});
    removed += store.removeWhere("AUDITDET", {db::eq("TRNNO", h.trnno)});
  }
  tx.commit();
  return removed;
}

}  // namespace asset8::security
