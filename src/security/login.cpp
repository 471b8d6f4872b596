/*
 * Logs a user into a company session and opens that session. login picks and checks the period and
 * requires the year's FASYS row, then takes one of three routes: the service user, the master user
 * whose password is kept in FASYS, or an ordinary user from PASS. Each route first enforces a wait
 * worked out from the ID's failed logins in the audit trail. It then writes a failure row for a
 * wrong password, or a closing "Log In" row after a run of failures, before filling in the user
 * context. An ordinary login also takes a lock on its PASS row and writes period, cycle and LOCK
 * there; openSession wraps login with company preparation and entry.
 */
#include "security/login.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>

#include "core/period.h"
#include "core/text.h"
#include "periods/calendar.h"
#include "security/audit.h"
#include "security/passwords.h"

namespace asset8::security {

namespace {

// Used when the caller gives no prompter: every question is answered No.
class DecliningPrompter final : public Prompter {
 public:
  bool confirm(std::string_view, MessageKind) override { return false; }
  void message(std::string_view, MessageKind) override {}
  std::optional<std::string> ask(std::string_view, std::string_view, bool) override {
    return std::nullopt;
  }
};

int printerIndex(const std::string& stored) {
  const std::string t = text::trim(stored);
  // Blank or not wholly numeric text gives -1, so " 3 " reads as 3 but "3a" gives -1.
  if (t.empty()) return -1;
  char* end = nullptr;
  const long n = std::strtol(t.c_str(), &end, 10);
  return (end && *end == '\0') ? static_cast<int>(n) : -1;
}

app::UserContext builtIn(std::string id, app::UserKind kind) {
  app::UserContext u;
  u.id = std::move(id);
  u.kind = kind;
  u.hideWage = "N";
  u.viewData = "N";
  u.audit = "N";
  return u;
}

// The master password is kept alike in every FASYS row: a plain value found at login
// is replaced by one hash in every row that held it.
void rehashMaster(db::Store& store, const std::string& stored, std::string_view typed) {
  const std::string hash = hashPassword(typed);
  db::Transaction tx(store);
  // Only rows still holding the exact plain value are changed, so rows that are already hashed are
  // left alone.
  for (auto& row : store.read(db::Read{"FASYS"})) {
    if (row.str("MASTER") != stored) continue;
    row.set("MASTER", hash);
    store.update(row);
  }
  tx.commit();
}

struct FailedLogins {
  int count = 0;
  std::optional<std::chrono::system_clock::time_point> last;
};

// The failed logins of an ID since its last good one, from the audit trail, so that the
// wait holds whichever workstation tries next.
FailedLogins failedLogins(db::Store& store, const std::string& id) {
  FailedLogins failed;
  // Far enough back for the longest wait.
  constexpr std::int64_t kLookBack = 32;
  // Rows are read newest first, at most kLookBack of them; the "Log In" prefix picks up both the
  // failure rows and the closing "Log In" rows.
  store.each(db::Read{"AUDITDET",
                      {db::eq("USERID", db::Value(id)),
                       {"OPERATION", db::Condition::Op::StartsWith,
                        db::Value(std::string(op::kLoginAfterFailures))}},
                      {"TRNNO DESC"},
                      kLookBack},
             [&](const db::Record& r) {
               const std::string operation = r.str("OPERATION");
               // Returning false stops the scan at the most recent closing "Log In", so only the
               // current run of failures is counted; other operations sharing the prefix are
               // skipped.
               if (operation == op::kLoginAfterFailures) return false;
               if (operation != op::kLoginFailed) return true;
               // Because rows arrive in descending TRNNO, only the newest failure sets last; a
               // TIME that does not parse leaves last empty, and no wait is then enforced.
               if (failed.count++ == 0) failed.last = auditMoment(r.str("TIME"));
               return true;
             });
  return failed;
}

}  // namespace

std::chrono::seconds loginDelayAfter(int failures) {
  if (failures < kFreeLoginFailures) return std::chrono::seconds(0);
  // Each failure past the free ones doubles the wait: exactly kFreeLoginFailures failures wait 1
  // second, two more wait 4 seconds, up to kLongestLoginDelay.
  const int doublings = failures - kFreeLoginFailures;
  // Sixteen or more doublings go straight to the cap, which keeps the shift small.
  if (doublings >= 16) return kLongestLoginDelay;
  return std::min(std::chrono::seconds(std::int64_t{1} << doublings), kLongestLoginDelay);
}

std::string tooEarlyText(std::chrono::seconds wait) {
  const auto n = wait.count();
  return "Too many failed logins: try again in " + std::to_string(n) +
         (n == 1 ? " second." : " seconds.");
}

std::string defaultLoginPeriod(db::Store& store, Date today) {
  return periods::periodOfDate(store, today);
}

std::string stepPeriod(std::string_view p, int direction) {
  if (direction > 0) return period::next(p);
  if (direction < 0) return period::previous(p);
  return std::string(p);
}

void checkPeriod(std::string_view p) {
  if (!period::isWellFormed(p)) throw BusinessError(std::string(kInvalidPeriod));
  const int month = period::numberOf(p);
  if (month < 1 || month > 12) throw BusinessError(std::string(kInvalidPeriod));
}

void login(app::Session& session, const LoginRequest& typed, const LoginOptions& options) {
  db::Store& store = session.store();
  LoginRequest request = typed;
  // An empty period defaults to the period that contains options.today.
  if (request.period.empty()) request.period = defaultLoginPeriod(store, options.today);
  checkPeriod(request.period);
  // The first four characters name the year whose FASYS row must exist before any user is checked.
  const std::string year = request.period.substr(0, 4);
  const auto fasys = store.seek("FASYS", "PRIMARY", {db::Value(year)});
  if (!fasys) throw BusinessError(std::string(app::kDatabaseYearNotDefined));

  // IDs are compared trimmed and upper-cased, so " admin " and "ADMIN" are the same ID.
  const std::string id = text::upper(text::trim(request.id));
  const std::string previous = text::upper(text::trim(request.previousUser));

  // The user who logged in through this dialog before counts as logged out from the
  // moment another attempt is made, whatever its outcome.
  if (!previous.empty()) session.releaseLogin("F");

  // One moment serves the wait check and every row this attempt writes; options.clock lets a
  // caller fix it.
  const auto now = options.clock ? options.clock() : std::chrono::system_clock::now();
  // Refuses an attempt made too soon after failed ones; returns how many failed in a row.
  const auto checkWait = [&](const std::string& who) {
    const FailedLogins failed = failedLogins(store, who);
    const auto wait = loginDelayAfter(failed.count);
    // The wait counts from the newest failure: with a 4-second wait and the last failure 1.2
    // seconds ago, the message asks for 3 seconds (2.8 rounded up), and never for less than 1.
    if (wait.count() > 0 && failed.last && now < *failed.last + wait) {
      const auto left = std::chrono::ceil<std::chrono::seconds>(*failed.last + wait - now);
      throw BusinessError(tooEarlyText(std::max(left, std::chrono::seconds(1))));
    }
    return failed.count;
  };
  const auto failed = [&](const std::string& who) {
    logLoginEvent(store, who, request.period, op::kLoginFailed, now);
  };
  const auto passed = [&](const std::string& who, int failures) {
    // A closing row is written only after failures, and it ends the run that failedLogins counts.
    if (failures > 0) logLoginEvent(store, who, request.period, op::kLoginAfterFailures, now);
  };

  DecliningPrompter declining;
  Prompter& prompter = options.prompter ? *options.prompter : declining;
  app::UserContext user;
  std::string preset;

  // The service ID is treated specially only when enabled; otherwise it falls through to the PASS
  // lookup.
  if (options.serviceUserEnabled && id == app::kServiceUser) {
    // The wait is checked before the password, so an attempt refused for being too early neither
    // verifies the password nor logs a failure.
    const int failures = checkWait(id);
    if (!isServicePassword(request.password)) {
      failed(id);
      throw LoginAbandoned();
    }
    passed(id, failures);
    user = builtIn(id, app::UserKind::Service);
  } else if (id == app::kMasterUser) {
    const int failures = checkWait(id);
    const std::string stored = fasys->str("MASTER");
    if (!verifyPassword(stored, request.password)) {
      failed(id);
      throw BusinessError(std::string(kLoginInvalidPassword));
    }
    passed(id, failures);
    // After a correct password, a master value that needs rehashing is replaced in every FASYS row
    // that held it.
    if (needsRehash(stored)) rehashMaster(store, stored, request.password);
    user = builtIn(id, app::UserKind::Master);
  } else {
    const auto row = store.seek("PASS", "PRIMARY", {db::Value(id)});
    // An unknown ID, or an expiry date that is set and has passed, is refused before the wait
    // check and writes no failure row.
    if (!row) throw BusinessError(std::string(kUnauthorizedUser));
    const Date expires = row->date("EXPIRED_DATE");
    if (!expires.isZero() && options.today > expires)
      throw BusinessError(std::string(kPasswordExpired));
    const int failures = checkWait(id);
    const std::string stored = row->str("PASSWORD");
    if (!verifyPassword(stored, request.password)) {
      failed(id);
      throw BusinessError(std::string(kLoginInvalidPassword));
    }
    passed(id, failures);
    // Logged in means holding the user's row: a live login elsewhere holds it still,
    // one whose workstation is gone has lost it with its process.
    auto hold = store.tryLockRow("PASS", row->rowId());
    if (!hold) throw BusinessError(std::string(kAlreadyLoggedIn));

    user.id = id;
    user.kind = app::UserKind::Ordinary;
    user.hideWage = row->str("HIDEWAGE");
    user.viewData = row->str("VIEWDATA");
    user.audit = row->str("AUDIT");
    user.printer = printerIndex(row->str("PRINTER"));
    // A preset condition is built only when QUERY is "T" and a builder was given; the service and
    // master routes leave it empty.
    if (row->str("QUERY") == "T" && options.presetBuilder)
      preset = options.presetBuilder(store, id, prompter);

    // The new hash is computed before the transaction opens, and only when the stored value needs
    // rehashing.
    const std::string hash = needsRehash(stored) ? hashPassword(request.password) : std::string();
    db::Transaction tx(store);
    // Read again under the row lock: a LOCK still up now was left by a workstation that
    // ended without leaving.
    const auto current = store.seek("PASS", "PRIMARY", {db::Value(id)});
    const bool stale = current && current->str("LOCK") == "T";
    store.execute(
        "UPDATE \"PASS.ADT\" SET \"PERIOD\" = :PERIOD, \"CYCLE\" = :CYCLE, \"LOCK\" = 'T', "
        "\"ACCESS_DATE\" = :TODAY WHERE \"ID\" = :ID",
        {{"PERIOD", db::Value(request.period)},
         {"CYCLE", db::Value(request.cycle)},
         {"TODAY", db::Value(options.today)},
         {"ID", db::Value(id)}});
    if (!hash.empty())
      store.execute("UPDATE \"PASS.ADT\" SET \"PASSWORD\" = :HASH WHERE \"ID\" = :ID",
                    {{"HASH", db::Value(hash)}, {"ID", db::Value(id)}});
    tx.commit();
    // The row lock is handed to the session only after the PASS update commits.
    session.holdLogin(id, std::move(hold));
    if (stale) session.takeOverStaleLogin();
  }

  // These run for every route that got this far.
  session.setUser(std::move(user));
  session.setPresetCondition(std::move(preset));
  session.setPeriod(request.period);
}

app::Session openSession(app::Catalogue& catalogue, const std::string& companyCode,
                         const LoginRequest& request, LoginOptions options) {
  options.serviceUserEnabled =
      options.serviceUserEnabled && catalogue.installation().serviceUserEnabled();
  app::Session session(catalogue.openCompany(companyCode));
  // A preparation failure is shown only when a prompter is given, and login goes ahead either way.
  if (auto failure = session.prepareCompany(); failure && options.prompter)
    options.prompter->message(*failure, MessageKind::Error);
  login(session, request, options);
  session.enter(catalogue);
  session.show();
  return session;
}

}  // namespace asset8::security
