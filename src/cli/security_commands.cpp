// Login, users and their rights, the master password, the audit trail and the session.
#include <fmt/core.h>

#include <cstdlib>
#include <map>

#include "cli/context.h"
#include "cli/progress.h"
#include "core/error.h"
#include "core/text.h"
#include "query/apply.h"
#include "security/audit.h"
#include "security/login.h"
#include "security/passwords.h"
#include "security/rights.h"
#include "security/users.h"

namespace asset8::cli {

namespace {

// Turns an option's text into a Date and throws a ValidationError that names the option when
// Date::parseIso yields no value, so the command line reports which option was malformed.
Date dateOption(const std::string& name, const std::string& text) {
  auto d = Date::parseIso(text);
  if (!d) throw CLI::ValidationError(name, "expected YYYY-MM-DD, got " + text);
  return *d;
}

// "Y"/"N" from an option value (y, yes, t, true, on / n, no, f, false, off).
std::string flagOption(const std::string& name, const std::string& value) {
  // The value is trimmed and lower-cased before it is compared, so " Yes " and "ON" both give "Y".
  // Anything outside the ten accepted words throws with the untouched input in the message.
  const std::string v = text::lower(text::trim(value));
  if (v == "y" || v == "yes" || v == "t" || v == "true" || v == "on") return "Y";
  if (v == "n" || v == "no" || v == "f" || v == "false" || v == "off") return "N";
  throw CLI::ValidationError(name, "expected yes or no, got " + value);
}

// Prints one line for each status text of the session, in the order the session returns them.
void printStatus(const app::Session& session) {
  for (const auto& t : session.statusTexts()) fmt::print("{}\n", t);
}

// Builds one table row per right. Only the read access is a bool, so it is turned into Y/N here.
// The write and delete modes are already strings and are printed unchanged, so a value other than
// Y/N also shows as it is stored.
void printRights(Context& ctx, const std::vector<security::RightRow>& rows) {
  std::vector<std::vector<std::string>> out;
  out.reserve(rows.size());
  for (const auto& r : rows)
    out.push_back(
        {r.category, r.description, r.menu, r.access ? "Y" : "N", r.writeMode, r.deleteMode});
  ctx.print({"CATEGORY", "DESCRIPTION", "MENU", "READ", "WRITE", "DELETE"}, out);
}

// MENU=R,W,D with each of them Y or N (W and D may be left out or empty).
void applyRightSpec(security::UserMaintenance& m, const std::string& spec) {
  // The '=' must exist and must not be the first character, so "=Y" is rejected for having no MENU
  // key.
  const size_t eq = spec.find('=');
  if (eq == std::string::npos || eq == 0)
    throw CLI::ValidationError("--set", "expected MENU=R,W,D, got " + spec);
  const std::string menu = spec.substr(0, eq);
  // Everything after the first '=' is split on commas. One to three parts are accepted, so
  // "MENU=Y,N,N,Y" fails here.
  const auto parts = text::split(spec.substr(eq + 1), ',');
  if (parts.empty() || parts.size() > 3)
    throw CLI::ValidationError("--set", "expected MENU=R,W,D, got " + spec);
  // Read is mandatory and becomes a bool. Write and delete are passed on as "Y"/"N" strings, or as
  // no value when their part is missing or blank. For example, "X=Y,,N" gives read true, no write
  // value and delete "N".
  const bool read = flagOption("--set", parts[0]) == "Y";
  std::optional<std::string> write, del;
  if (parts.size() > 1 && !text::trim(parts[1]).empty()) write = flagOption("--set", parts[1]);
  if (parts.size() > 2 && !text::trim(parts[2]).empty()) del = flagOption("--set", parts[2]);
  m.setRight(menu, read, write, del);
}

// Options shared by user add and user edit. An empty string, or renew at -1, means the option was
// not given, and apply then leaves that field alone. A renew of 0 is therefore applied.
struct UserFieldOptions {
  std::string name, password, viewOnly, hideWage, audit, query, printer;
  int renew = -1;

  void add(CLI::App& cmd) {
    cmd.add_option("--name", name, "User name");
    cmd.add_option("--user-password", password, "The user's password (at most 12 characters)");
    cmd.add_option("--view-only", viewOnly, "View data only: yes or no");
    cmd.add_option("--hide-wage", hideWage, "Hide wage: yes or no");
    cmd.add_option("--audit", audit, "Log the user's operations: yes or no");
    cmd.add_option("--query", query, "The user has a preset query: yes or no");
    cmd.add_option("--printer", printer, "Index of the user's printer");
    cmd.add_option("--renew", renew, "Months a password stays valid");
  }
  // Copies only the options that were given into the maintenance object. Plain fields are written
  // directly, while the renewal period and the password go through UserMaintenance methods.
  void apply(security::UserMaintenance& m) const {
    security::UserFields& f = m.fields();
    // The flags of a user record are stored as "T"/"N", not "Y"/"N". The yes/no answer is
    // therefore validated by flagOption and then mapped: "yes" becomes "T" and "no" becomes "N".
    auto tf = [](const std::string& n, const std::string& v) {
      return flagOption(n, v) == "Y" ? std::string("T") : std::string("N");
    };
    if (!name.empty()) f.name = name;
    if (!viewOnly.empty()) f.viewData = tf("--view-only", viewOnly);
    if (!hideWage.empty()) f.hideWage = tf("--hide-wage", hideWage);
    if (!audit.empty()) f.audit = tf("--audit", audit);
    if (!query.empty()) f.query = tf("--query", query);
    if (!printer.empty()) f.printer = printer;
    if (renew >= 0) m.setRenewPeriod(renew);
    if (!password.empty()) m.setPassword(password);
  }
};

// The user-ID and date bounds shared by audit list and audit clear. Empty strings mean the bound
// was not given.
struct AuditRangeOptions {
  std::string fromId, toId, fromDate, toDate;

  void add(CLI::App& cmd) {
    cmd.add_option("--from-id", fromId, "First user ID of the range");
    cmd.add_option("--to-id", toId, "Last user ID of the range");
    cmd.add_option("--from-date", fromDate, "First date YYYY-MM-DD (with --from-id: of that user)");
    cmd.add_option("--to-date", toDate, "Last date YYYY-MM-DD (with --to-id: of that user)");
  }
  // Bounds that are not given stay open; without any the whole trail is meant.
  security::AuditRange range() const {
    security::AuditRange r;
    // IDs are upper-cased so that the bound compares against stored user IDs regardless of how it
    // was typed.
    if (!fromId.empty()) r.fromId = text::upper(fromId);
    if (!toId.empty()) r.toId = text::upper(toId);
    if (!fromDate.empty()) r.fromDate = dateOption("--from-date", fromDate);
    if (!toDate.empty()) r.toDate = dateOption("--to-date", toDate);
    // The assembled range is checked as a whole before it is returned. List and clear therefore
    // reject the same combinations, and they do so after the login has already happened.
    security::validateAuditRange(r);
    return r;
  }
};

// The year whose FASYS row the password dialog works on when nobody is logged in.
std::string workingYearOf(db::Store& store, const CompanyOptions& o) {
  // Without --period, the store's default login period is used. The period is checked, and its
  // first four characters give the year, so "202406" yields "2024".
  const std::string p = o.period.empty() ? security::defaultLoginPeriod(store) : o.period;
  security::checkPeriod(p);
  return p.substr(0, 4);
}

// Each subcommand's options live in a shared_ptr that its callback captures by value. CLI11 writes
// parsed values into that storage, so the storage must outlive this function, which returns long
// before any callback runs.
void addUserCommands(CLI::App& app, Context& ctx) {
  auto* user = app.add_subcommand("user", "Users of a company and their rights");
  user->require_subcommand(1);

  auto list = std::make_shared<CompanyOptions>();
  auto* ls = user->add_subcommand("list", "List the users");
  list->add(*ls, false);
  ls->callback([&ctx, list] {
    app::Session s = loginFromOptions(ctx, *list);
    // Every user command except passwd first checks that the logged-in user may reach this
    // control-centre item, before anything is read or changed.
    security::requireItem(s, "UpdateUsersPassword1");
    std::vector<std::vector<std::string>> rows;
    s.store().each(db::Read{"PASS", {}, {"ID"}, {}}, [&](const db::Record& r) {
      auto date = [&](db::FieldName f) {
        // A zero date is shown as an empty cell instead of the ISO form of the zero date.
        return r.date(f).isZero() ? std::string() : r.date(f).toIso();
      };
      rows.push_back({r.str("ID"), r.str("PASS_NAME"), r.str("VIEWDATA"), r.str("HIDEWAGE"),
                      r.str("AUDIT"), r.str("QUERY"), r.str("LOCK"), r.str("PERIOD"),
                      date("EFF_DATE"), std::to_string(r.integer("RENEW_PERIOD")),
                      date("EXPIRED_DATE"), date("ACCESS_DATE")});
      return true;
    });
    ctx.print({"ID", "PASS_NAME", "VIEWDATA", "HIDEWAGE", "AUDIT", "QUERY", "LOCK", "PERIOD",
               "EFF_DATE", "RENEW_PERIOD", "EXPIRED_DATE", "ACCESS_DATE"},
              rows);
  });

  struct EditOptions {
    CompanyOptions company;
    std::string id;
    UserFieldOptions fields;
  };
  // The add and edit commands reuse one options shape: company login, the positional ID and the
  // user fields.
  auto add = std::make_shared<EditOptions>();
  auto* ad =
      user->add_subcommand("add", "Add a user with every right (password 9468 unless given)");
  add->company.add(*ad, false);
  ad->add_option("ID", add->id, "User ID (up to 8 characters)")->required();
  add->fields.add(*ad);
  ad->callback([&ctx, add] {
    app::Session s = loginFromOptions(ctx, add->company);
    security::requireItem(s, "UpdateUsersPassword1");
    // The operation is logged right after the rights check, before the maintenance work begins. A
    // later failure still leaves the log entry.
    security::logOperation(s, security::op::kUpdateUsersPasswordLogIn);
    security::UserMaintenance m(s);
    // The sequence is: create a blank record, set its ID, apply the options, then save and close.
    // The options are applied after the ID, so they fill in the new row.
    m.create();
    m.fields().id = add->id;
    add->fields.apply(m);
    m.save();
    m.close();
    // The echoed ID is trimmed and upper-cased. The raw option text is what went into the record.
    fmt::print("User {} added.\n", text::upper(text::trim(add->id)));
  });

  auto edit = std::make_shared<EditOptions>();
  auto* ed = user->add_subcommand("edit", "Change a user's name, flags, renewal or password");
  edit->company.add(*ed, false);
  ed->add_option("ID", edit->id, "User ID")->required();
  edit->fields.add(*ed);
  ed->callback([&ctx, edit] {
    app::Session s = loginFromOptions(ctx, edit->company);
    security::requireItem(s, "UpdateUsersPassword1");
    security::logOperation(s, security::op::kUpdateUsersPasswordLogIn);
    security::UserMaintenance m(s);
    // Loads the named user into the maintenance object. After that, only the options that were
    // given change the stored fields.
    m.edit(edit->id);
    edit->fields.apply(m);
    m.save();
    m.close();
    fmt::print("User {} saved.\n", text::upper(text::trim(edit->id)));
  });

  struct IdOptions {
    CompanyOptions company;
    std::string id;
  };
  auto del = std::make_shared<IdOptions>();
  auto* dl = user->add_subcommand("delete", "Delete a user with its rights and preset query");
  del->company.add(*dl, false);
  dl->add_option("ID", del->id, "User ID")->required();
  dl->callback([&ctx, del] {
    app::Session s = loginFromOptions(ctx, del->company);
    security::requireItem(s, "UpdateUsersPassword1");
    security::logOperation(s, security::op::kUpdateUsersPasswordLogIn);
    security::UserMaintenance m(s);
    // The user is loaded first and then removed. No save call follows, only the close.
    m.edit(del->id);
    m.remove();
    m.close();
    fmt::print("User {} deleted.\n", text::upper(text::trim(del->id)));
  });

  auto reset = std::make_shared<IdOptions>();
  auto* rs = user->add_subcommand("reset", "Reset a user's password to 9468");
  reset->company.add(*rs, false);
  rs->add_option("ID", reset->id, "User ID")->required();
  // The answer flags let the confirmation that reset asks through the prompter be answered from
  // the command line.
  addAnswerFlags(*rs, ctx);
  rs->callback([&ctx, reset] {
    app::Session s = loginFromOptions(ctx, reset->company);
    security::requireItem(s, "UpdateUsersPassword1");
    security::logOperation(s, security::op::kUpdateUsersPasswordLogIn);
    security::UserMaintenance m(s);
    m.edit(reset->id);
    // A false result from reset, such as a declined confirmation, becomes an error, so the command
    // fails instead of printing success.
    if (!m.reset(ctx.prompter())) throw BusinessError("The password was not reset.");
    m.close();
    fmt::print("Password of {} reset.\n", text::upper(text::trim(reset->id)));
  });

  struct PasswdOptions {
    CompanyOptions company;
    std::string id, oldPassword, newPassword, confirm;
  };
  auto pw = std::make_shared<PasswdOptions>();
  auto* pd = user->add_subcommand(
      "passwd", "Change a user's password (the old one is asked for instead of a login)");
  pw->company.add(*pd, false);
  pd->add_option("ID", pw->id, "User ID")->required();
  pd->add_option("--old", pw->oldPassword, "Old password")->required();
  pd->add_option("--new", pw->newPassword, "New password")->required();
  pd->add_option("--confirm", pw->confirm, "The new password again (default: --new)");
  pd->callback([&ctx, pw] {
    // There is no login here, because the old password takes its place. The company store is
    // opened directly, and the year comes from workingYearOf rather than from a session.
    auto conn = ctx.catalogue().openCompany(pw->company.code);
    const std::string year = workingYearOf(*conn.store, pw->company);
    fmt::print("{}\n", security::changePasswordFromLogin(
                           *conn.store, pw->id, pw->oldPassword, pw->newPassword,
                           pw->confirm.empty() ? pw->newPassword : pw->confirm, year,
                           ctx.catalogue().installation().serviceUserEnabled(), ctx.prompter()));
  });

  struct RightsOptions {
    CompanyOptions company;
    std::string id;
    std::vector<std::string> set;
    bool all = false, none = false;
  };
  // The rights command is read-only unless --all, --none or --set is given.
  auto rights = std::make_shared<RightsOptions>();
  auto* rt = user->add_subcommand("rights", "Show a user's rights, or set them per MENU key");
  rights->company.add(*rt, false);
  rt->add_option("ID", rights->id, "User ID")->required();
  rt->add_option("--set", rights->set,
                 "MENU=R,W,D: read, write and delete right as Y or N (W and D may be left "
                 "empty; not applicable rights stay B)");
  auto* all = rt->add_flag("--all", rights->all, "Select every right first");
  // --none excludes --all, so at most one of the two bulk selections runs.
  rt->add_flag("--none", rights->none, "Unselect every right first")->excludes(all);
  rt->callback([&ctx, rights] {
    app::Session s = loginFromOptions(ctx, rights->company);
    security::requireItem(s, "UpdateUsersPassword1");
    security::UserMaintenance m(s);
    m.edit(rights->id);
    // When nothing is changing, the command neither logs an operation nor saves. It just shows the
    // rights.
    const bool changing = rights->all || rights->none || !rights->set.empty();
    if (changing) {
      security::logOperation(s, security::op::kUpdateUsersPasswordLogIn);
      // The bulk selection runs before the --set specs, so the specs override it. For example,
      // "--none --set X=Y" leaves only X readable.
      if (rights->all || rights->none) m.selectAll(rights->all);
      for (const auto& spec : rights->set) applyRightSpec(m, spec);
    }
    // The rights are taken from the maintenance object before save and close, so they already
    // include the changes made above.
    const auto rows = m.rights();
    if (changing) m.save();
    m.close();
    printRights(ctx, rows);
  });
}

}  // namespace

// Every logged-in command goes through here. The user defaults to the master user. The password
// comes from the option, or otherwise from the ASSET8_PASSWORD environment variable. The preset
// query is built during openSession and completed afterwards, and then any --query is applied.
app::Session loginFromOptions(Context& ctx, const CompanyOptions& options) {
  security::LoginRequest request;
  request.id = options.user.empty() ? std::string(app::kMasterUser) : options.user;
  request.password = options.password;
  // The environment variable is read only when no password option was given, so an explicit option
  // always wins.
  if (request.password.empty())
    if (const char* env = std::getenv("ASSET8_PASSWORD")) request.password = env;
  request.period = options.period;
  security::LoginOptions login;
  login.prompter = &ctx.prompter();
  // The same preset object supplies the builder used during openSession and then finishes its work
  // on the opened session, so it must stay alive across both calls.
  const query::PresetAtLogin preset;
  login.presetBuilder = preset.builder();
  app::Session s = security::openSession(ctx.catalogue(), options.code, request, login);
  StderrProgress progress;
  preset.finish(s, ctx.prompter(), progress);
  // The saved query's name is upper-cased before it is looked up and applied. Progress is reported
  // on stderr, so stdout keeps only the command's output.
  if (!options.query.empty())
    query::applySavedQuery(s, text::upper(options.query), ctx.prompter(), progress);
  return s;
}

void addSecurityCommands(CLI::App& app, Context& ctx) {
  auto in = std::make_shared<CompanyOptions>();
  auto* lg = app.add_subcommand("login", "Log in to a company and show the status bar");
  in->add(*lg, false);
  // login only opens the session, through the shared login path, and prints its status lines.
  lg->callback([&ctx, in] { printStatus(loginFromOptions(ctx, *in)); });

  addUserCommands(app, ctx);

  struct MasterOptions {
    CompanyOptions company;
    std::string oldPassword, newPassword, confirm;
  };
  auto mp = std::make_shared<MasterOptions>();
  auto* ms = app.add_subcommand("master-password", "Change the company's master password");
  mp->company.add(*ms, false);
  ms->add_option("--old", mp->oldPassword, "The master password now")->required();
  ms->add_option("--new", mp->newPassword, "The new master password")->required();
  ms->add_option("--confirm", mp->confirm, "The new password again (default: --new)");
  // Follows the same pattern as user passwd: no login, a direct store, and the year from
  // workingYearOf. The confirmation defaults to the new password.
  ms->callback([&ctx, mp] {
    auto conn = ctx.catalogue().openCompany(mp->company.code);
    const std::string year = workingYearOf(*conn.store, mp->company);
    fmt::print("{}\n", security::changeMasterPassword(
                           *conn.store, mp->oldPassword, mp->newPassword,
                           mp->confirm.empty() ? mp->newPassword : mp->confirm, year,
                           ctx.catalogue().installation().serviceUserEnabled(), ctx.prompter()));
  });

  auto* audit = app.add_subcommand("audit", "The audit trail");
  audit->require_subcommand(1);
  struct AuditOptions {
    CompanyOptions company;
    AuditRangeOptions range;
    bool details = false;
  };
  auto al = std::make_shared<AuditOptions>();
  auto* ls = audit->add_subcommand("list", "List the trail in USERID, DATE, TIME order");
  al->company.add(*ls, false);
  al->range.add(*ls);
  ls->add_flag("--details", al->details, "One line per changed field");
  ls->callback([&ctx, al] {
    app::Session s = loginFromOptions(ctx, al->company);
    security::requireItem(s, "AuditReport1");
    // The range is built after the login and the rights check, so a bad date is reported only once
    // the user has logged in.
    const auto range = al->range.range();
    std::vector<std::string> columns = {"TRNNO",    "USERID",    "DATE",  "TIME",
                                        "ASSET NO", "OPERATION", "PERIOD"};
    // With --details, three columns are added, and each header expands into one row per changed
    // field.
    if (al->details) columns.insert(columns.end(), {"FIELD", "OLD_VALUE", "NEW_VALUE"});
    std::vector<std::vector<std::string>> rows;
    for (const auto& h : security::auditHeaders(s.store(), range)) {
      std::vector<std::string> row = {std::to_string(h.trnno),
                                      h.userId,
                                      h.date.toIso(),
                                      h.time,
                                      h.assetNo,
                                      h.operation,
                                      h.period};
      // Without --details, each audit header becomes exactly one row.
      if (!al->details) {
        rows.push_back(std::move(row));
        continue;
      }
      const auto details = security::auditDetails(s.store(), h.trnno);
      // A header that has no detail records still gets a row, padded with three empty cells so
      // that it has as many cells as the columns.
      if (details.empty()) {
        row.insert(row.end(), {"", "", ""});
        rows.push_back(std::move(row));
        continue;
      }
      // The header cells are copied into each detail line. A header with three changed fields
      // prints three rows that repeat its TRNNO and the rest of the header.
      for (const auto& d : details) {
        std::vector<std::string> line = row;
        line.insert(line.end(), {d.field, d.oldValue, d.newValue});
        rows.push_back(std::move(line));
      }
    }
    ctx.print(columns, rows);
  });

  auto ac = std::make_shared<AuditOptions>();
  auto* cl = audit->add_subcommand("clear", "Delete the trail of a range (all without one)");
  ac->company.add(*cl, false);
  ac->range.add(*cl);
  addAnswerFlags(*cl, ctx);
  cl->callback([&ctx, ac] {
    app::Session s = loginFromOptions(ctx, ac->company);
    security::requireItem(s, "AuditReport1");
    // The answer flags added above feed the prompter, so any confirmation clearAudit asks can be
    // answered non-interactively. The number of removed records it returns is printed.
    const auto removed = security::clearAudit(s.store(), ac->range.range(), ctx.prompter());
    fmt::print("{} audit records cleared.\n", removed);
  });

  struct SessionOptions {
    CompanyOptions company;
    std::string view, disposed, retired, later;
  };
  auto so = std::make_shared<SessionOptions>();
  auto* ss =
      app.add_subcommand("session",
                         "The status bar and the selected assets after a login, in a view and with "
                         "the exclusion toggles");
  so->company.add(*ss, false);
  // The map sends each view name to itself. Together with ignore_case, this accepts "ALT" and
  // stores it as "alt", so the comparisons below only ever see lower-case names.
  const std::map<std::string, std::string> views{{"std", "std"}, {"alt", "alt"}, {"rate", "rate"}};
  ss->add_option("--view", so->view, "Currency view: std, alt or rate")
      ->transform(CLI::CheckedTransformer(views, CLI::ignore_case));
  ss->add_option("--exclude-disposed", so->disposed,
                 "Exclude assets disposed before/on the period: yes or no (default yes)");
  ss->add_option("--exclude-retired", so->retired,
                 "Exclude assets retired before/on the period: yes or no (default no)");
  ss->add_option("--exclude-later", so->later,
                 "Exclude assets purchased after the period: yes or no (default yes)");
  ss->callback([&ctx, so] {
    app::Session s = loginFromOptions(ctx, so->company);
    // A toggle is changed only when its option was given. Otherwise the session keeps whatever
    // exclusion the login left.
    auto toggle = [&](const std::string& value, const char* name, app::Exclusion which) {
      if (!value.empty()) s.setExcluded(which, flagOption(name, value) == "Y");
    };
    toggle(so->disposed, "--exclude-disposed", app::Exclusion::DisposedUpToPeriod);
    toggle(so->retired, "--exclude-retired", app::Exclusion::RetiredUpToPeriod);
    toggle(so->later, "--exclude-later", app::Exclusion::PurchasedAfterPeriod);
    if (!so->view.empty()) {
      // Messages that setView sends through this prompter are recorded. If any were recorded, the
      // first one is raised as an error, so the command fails rather than printing a status for a
      // view that was refused.
      RecordingPrompter told(ctx.prompter());
      const auto view = so->view == "alt"    ? app::CurrencyView::Alternative
                        : so->view == "rate" ? app::CurrencyView::ExgRate
                                             : app::CurrencyView::Standard;
      s.setView(view, told);
      if (!told.told.empty()) throw BusinessError(told.told.front());
    }
    printStatus(s);
    fmt::print("Selected: {}\n", s.selectedCount());
    // The display rate is printed with four decimals, and the rate label only when the session
    // says it is visible.
    fmt::print("Display rate: {}\n", s.displayRate().toString(4));
    if (s.rateLabelVisible()) fmt::print("{}\n", s.rateLabel());
  });
}

}  // namespace asset8::cli
