#include "security/login.h"

#include <cstdlib>

#include "core/period.h"
#include "core/text.h"
#include "periods/calendar.h"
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
  for (auto& row : store.read(db::Read{"FASYS"})) {
    if (row.str("MASTER") != stored) continue;
    row.set("MASTER", hash);
    store.update(row);
  }
  tx.commit();
}

}  // namespace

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
  if (request.period.empty()) request.period = defaultLoginPeriod(store, options.today);
  checkPeriod(request.period);
  const std::string year = request.period.substr(0, 4);
  const auto fasys = store.seek("FASYS", "PRIMARY", {db::Value(year)});
  if (!fasys) throw BusinessError(std::string(app::kDatabaseYearNotDefined));

  const std::string id = text::upper(text::trim(request.id));
  const std::string previous = text::upper(text::trim(request.previousUser));

  // The user who logged in through this dialog before counts as logged out from the
  // moment another attempt is made, whatever its outcome.
  if (!previous.empty())
    store.execute("UPDATE \"PASS.ADT\" SET \"LOCK\" = 'F' WHERE \"ID\" = :ID",
                  {{"ID", db::Value(previous)}});

  DecliningPrompter declining;
  Prompter& prompter = options.prompter ? *options.prompter : declining;
  app::UserContext user;
  std::string preset;

  if (options.serviceUserEnabled && id == app::kServiceUser) {
    if (!isServicePassword(request.password)) throw LoginAbandoned();
    user = builtIn(id, app::UserKind::Service);
  } else if (id == app::kMasterUser) {
    const std::string stored = fasys->str("MASTER");
    if (!verifyPassword(stored, request.password))
      throw BusinessError(std::string(kLoginInvalidPassword));
    if (needsRehash(stored)) rehashMaster(store, stored, request.password);
    user = builtIn(id, app::UserKind::Master);
  } else {
    const auto row = store.seek("PASS", "PRIMARY", {db::Value(id)});
    if (!row) throw BusinessError(std::string(kUnauthorizedUser));
    const Date expires = row->date("EXPIRED_DATE");
    if (!expires.isZero() && options.today > expires)
      throw BusinessError(std::string(kPasswordExpired));
    const std::string stored = row->str("PASSWORD");
    if (!verifyPassword(stored, request.password))
      throw BusinessError(std::string(kLoginInvalidPassword));
    if (id != previous && row->str("LOCK") == "T")
      throw BusinessError(std::string(kAlreadyLoggedIn));

    user.id = id;
    user.kind = app::UserKind::Ordinary;
    user.hideWage = row->str("HIDEWAGE");
    user.viewData = row->str("VIEWDATA");
    user.audit = row->str("AUDIT");
    user.printer = printerIndex(row->str("PRINTER"));
    if (row->str("QUERY") == "T" && options.presetBuilder)
      preset = options.presetBuilder(store, id, prompter);

    const std::string hash = needsRehash(stored) ? hashPassword(request.password) : std::string();
    db::Transaction tx(store);
    // The lock is taken by one statement that fails when another workstation took it
    // in the meantime.
    const std::int64_t taken = store.execute(
        "UPDATE \"PASS.ADT\" SET \"PERIOD\" = :PERIOD, \"CYCLE\" = :CYCLE, \"LOCK\" = 'T', "
        "\"ACCESS_DATE\" = :TODAY WHERE \"ID\" = :ID AND (\"LOCK\" <> 'T' OR :SAME = 1)",
        {{"PERIOD", db::Value(request.period)},
         {"CYCLE", db::Value(request.cycle)},
         {"TODAY", db::Value(options.today)},
         {"ID", db::Value(id)},
         {"SAME", db::Value(id == previous ? 1 : 0)}});
    if (taken == 0) throw BusinessError(std::string(kAlreadyLoggedIn));
    if (!hash.empty())
      store.execute("UPDATE \"PASS.ADT\" SET \"PASSWORD\" = :HASH WHERE \"ID\" = :ID",
                    {{"HASH", db::Value(hash)}, {"ID", db::Value(id)}});
    tx.commit();
  }

  session.setUser(std::move(user));
  session.setPresetCondition(std::move(preset));
  session.setPeriod(request.period);
}

app::Session openSession(app::Catalogue& catalogue, const std::string& companyCode,
                         const LoginRequest& request, LoginOptions options) {
  options.serviceUserEnabled =
      options.serviceUserEnabled && catalogue.installation().serviceUserEnabled();
  app::Session session(catalogue.openCompany(companyCode));
  if (auto failure = session.prepareCompany(); failure && options.prompter)
    options.prompter->message(*failure, MessageKind::Error);
  login(session, request, options);
  session.enter(catalogue);
  session.show();
  return session;
}

}  // namespace asset8::security
