#include "security/login.h"

#include "company_fixture.h"
#include "core/error.h"
#include "security/passwords.h"
#include "support/held_by_child.h"

namespace asset8::security {
namespace {

class LoginTest : public CompanyTest {
 protected:
  const Date today = Date::fromYmd(2010, 6, 15);

  void TearDown() override {
    logins.clear();
    CompanyTest::TearDown();
  }

  // Logs in on a session of its own, which stays logged in until logOut(); returns the
  // refusal text, or "" on success.
  std::string attempt(const std::string& id, const std::string& password,
                      const std::string& period = "201006", bool serviceUser = true) {
    auto s = std::make_unique<app::Session>(store(), "ACME");
    LoginOptions o;
    o.today = today;
    o.serviceUserEnabled = serviceUser;
    o.clock = [this] { return now; };
    try {
      login(*s, {id, password, period, ""}, o);
    } catch (const BusinessError& e) {
      return e.what();
    }
    lastUser = s->user();
    lastPeriod = s->period();
    logins.push_back(std::move(s));
    return "";
  }
  void logOut() { logins.clear(); }

  app::UserContext lastUser;
  std::string lastPeriod;
  std::vector<std::unique_ptr<app::Session>> logins;
  std::chrono::system_clock::time_point now =
      std::chrono::system_clock::from_time_t(1276560000);  // 15 June 2010
};
ASSET8_ON_BOTH_BACKENDS(LoginTest);

TEST_P(LoginTest, RefusalsCarryTheDialogsTexts) {
  addUser("ANN", "secret");
  addUser("OLD", "secret");
  {
    db::Record r = user("OLD");
    r.set("EXPIRED_DATE", today.addDays(-1));
    store().update(r);
  }
  addUser("BUSY", "secret");
  ASSERT_EQ(attempt("BUSY", "secret"), "");
  struct Case {
    std::string id, password, period, expected;
  };
  const std::vector<Case> cases = {
      {"MASTER", "wrong", "201006", "Invalid Password!"},
      {"NOBODY", "secret", "201006", "Unauthorized user"},
      {"ANN", "wrong", "201006", "Invalid Password!"},
      {"OLD", "secret", "201006",
       "Password already expired ! Please click Change Password button to change your "
       "password."},
      // The expiry is told before the password is looked at.
      {"OLD", "wrong", "201006",
       "Password already expired ! Please click Change Password button to change your "
       "password."},
      {"BUSY", "secret", "201006", "User already logged in!"},
      {"ANN", "secret", "201013", "Invalid Period !"},
      {"ANN", "secret", "201000", "Invalid Period !"},
      {"ANN", "secret", "2010AB", "Invalid Period !"},
      {"ANN", "secret", "203001", "Database Year Not Defined !"},
      {"GLIMBERT", "wrong", "201006", "Invalid Password!"},
  };
  // One failure of each ID at most: none of them is slowed down yet.
  for (const auto& c : cases) EXPECT_EQ(attempt(c.id, c.password, c.period), c.expected) << c.id;
  // Nothing was written by the refusals: ANN is not locked.
  EXPECT_EQ(user("ANN").str("LOCK"), "");
}

TEST_P(LoginTest, AcceptedUserGetsFlagsAndHerRowIsStamped) {
  addUser("ANN", "secret");  // kept upper case; typed in any case
  db::Record r = user("ANN");
  r.set("VIEWDATA", "T");
  r.set("HIDEWAGE", "T");
  r.set("PRINTER", "2");
  store().update(r);

  ASSERT_EQ(attempt("ann", "secret", "201007"), "");
  EXPECT_EQ(lastUser.id, "ANN");
  EXPECT_EQ(lastUser.kind, app::UserKind::Ordinary);
  EXPECT_EQ(lastUser.viewData, "T");
  EXPECT_EQ(lastUser.hideWage, "T");
  EXPECT_EQ(lastUser.audit, "T");
  EXPECT_EQ(lastUser.printer, 2);
  EXPECT_EQ(lastPeriod, "201007");

  const db::Record after = user("ANN");
  EXPECT_EQ(after.str("PERIOD"), "201007");
  EXPECT_EQ(after.str("CYCLE"), "E");
  EXPECT_EQ(after.str("LOCK"), "T");
  EXPECT_EQ(after.date("ACCESS_DATE"), today);
  // The plain password of an older version is replaced by its hash on this login.
  EXPECT_TRUE(isPasswordHash(after.str("PASSWORD")));
  EXPECT_TRUE(verifyPassword(after.str("PASSWORD"), "secret"));
  // ... and still opens the next time.
  logOut();
  EXPECT_EQ(user("ANN").str("LOCK"), "");
  EXPECT_EQ(attempt("ANN", "secret", "201007"), "");
}

TEST_P(LoginTest, ALiveLoginKeepsAnIdOffASecondWorkstationButNotOffItsOwnDialog) {
  addUser("ANN", "secret");
  addUser("BOB", "secret");
  app::Session dialog(store(), "ACME");
  LoginOptions o;
  o.today = today;
  login(dialog, {"ANN", "secret", "201006", ""}, o);
  EXPECT_EQ(user("ANN").str("LOCK"), "T");
  EXPECT_EQ(attempt("ANN", "secret"), "User already logged in!");
  // The same dialog logging ANN in again.
  login(dialog, {"ANN", "secret", "201007", "ANN"}, o);
  EXPECT_EQ(dialog.period(), "201007");
  // Another attempt from ANN's dialog releases ANN first, even a failing one.
  EXPECT_THROW(login(dialog, {"BOB", "wrong", "201006", "ANN"}, o), BusinessError);
  EXPECT_EQ(user("ANN").str("LOCK"), "F");
  EXPECT_EQ(attempt("ANN", "secret"), "");
}

// A workstation that dies logged in (kill -9, a power cut) leaves LOCK "T" and its place
// in the open-login count. While it lives its login stands; once it is gone the next
// login of the ID takes its place over: LOCK stays up, the count goes up no further.
TEST_P(LoginTest, ALoginLeftByADeadWorkstationIsTakenOverByTheNextOne) {
  addUser("ANN", "secret");
  testing::HeldByChild dead([&](const testing::HeldByChild::Holding& holding) {
    auto station = workstation();
    LoginOptions o;
    o.today = today;
    app::Session s = openSession(*station, "ACME", {"ANN", "secret", "201006", ""}, o);
    holding();
  });
  ASSERT_TRUE(dead.holds());
  EXPECT_EQ(catalogue().find("ACME")->openLogins, 1);
  EXPECT_EQ(user("ANN").str("LOCK"), "T");
  EXPECT_EQ(attempt("ANN", "secret"), "User already logged in!");

  dead.kill();
  LoginOptions o;
  o.today = today;
  {
    app::Session s = openSession(catalogue(), "ACME", {"ANN", "secret", "201006", ""}, o);
    EXPECT_EQ(catalogue().find("ACME")->openLogins, 1);
    EXPECT_EQ(user("ANN").str("LOCK"), "T");
    // The take-over counts once: a second workstation is turned away as before.
    EXPECT_EQ(attempt("ANN", "secret"), "User already logged in!");
  }
  EXPECT_EQ(catalogue().find("ACME")->openLogins, 0);
  EXPECT_EQ(user("ANN").str("LOCK"), "");

  // A stale LOCK found by a login made from inside the company (a change of user in the
  // login dialog) takes the dead workstation off the count at once.
  catalogue().enter("ACME");
  store().execute("UPDATE \"PASS.ADT\" SET \"LOCK\" = 'T' WHERE \"ID\" = 'ANN'");
  {
    app::Session s = openSession(catalogue(), "ACME", {"MASTER", "9468", "201006", ""}, o);
    EXPECT_EQ(catalogue().find("ACME")->openLogins, 2);
    login(s, {"ANN", "secret", "201006", "MASTER"}, o);
    EXPECT_EQ(catalogue().find("ACME")->openLogins, 1);
  }
  EXPECT_EQ(catalogue().find("ACME")->openLogins, 0);
}

// Failed logins of an ID slow its next attempts down, whichever workstation makes them:
// none for the first three, then a wait that doubles up to five minutes. An attempt
// made too soon is refused without looking at the password; a good login ends the run.
TEST_P(LoginTest, FailedLoginsMakeTheNextAttemptWait) {
  addUser("ANN", "secret");
  EXPECT_EQ(loginDelayAfter(0).count(), 0);
  EXPECT_EQ(loginDelayAfter(2).count(), 0);
  EXPECT_EQ(loginDelayAfter(3).count(), 1);
  EXPECT_EQ(loginDelayAfter(4).count(), 2);
  EXPECT_EQ(loginDelayAfter(5).count(), 4);
  EXPECT_EQ(loginDelayAfter(11).count(), 256);
  EXPECT_EQ(loginDelayAfter(12).count(), 300);
  EXPECT_EQ(loginDelayAfter(1000).count(), 300);

  for (const std::string id : {"MASTER", "ANN"}) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(attempt(id, "wrong"), "Invalid Password!") << id;
    // The fourth attempt waits one second, the right password too.
    EXPECT_EQ(attempt(id, id == "ANN" ? "secret" : "9468"),
              "Too many failed logins: try again in 1 second.")
        << id;
    now += std::chrono::seconds(1);
    EXPECT_EQ(attempt(id, "wrong"), "Invalid Password!");
    now += std::chrono::seconds(1);
    EXPECT_EQ(attempt(id, "wrong"), "Too many failed logins: try again in 1 second.");
    now += std::chrono::seconds(1);
    EXPECT_EQ(attempt(id, "wrong"), "Invalid Password!");
    EXPECT_EQ(attempt(id, "wrong"), "Too many failed logins: try again in 4 seconds.");
  }
  // The failures are in the trail, audited user or not.
  const auto failures = store().count(
      "AUDITDET",
      {db::eq("USERID", db::Value("MASTER")), db::eq("OPERATION", db::Value("Log In Failed"))});
  EXPECT_EQ(failures, 5);

  // Another workstation is held to the same wait: it is counted from the trail.
  {
    auto station = workstation();
    auto conn = station->openCompany("ACME");
    app::Session s(*conn.store, "ACME");
    LoginOptions o;
    o.today = today;
    o.clock = [this] { return now; };
    try {
      login(s, {"ANN", "secret", "201006", ""}, o);
      ADD_FAILURE() << "let in before the wait was over";
    } catch (const BusinessError& e) {
      EXPECT_STREQ(e.what(), "Too many failed logins: try again in 4 seconds.");
    }
  }

  now += std::chrono::seconds(4);
  EXPECT_EQ(attempt("ANN", "secret"), "");
  logOut();
  // The good login ended the run: the next failures start from none again.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(attempt("ANN", "wrong"), "Invalid Password!");
  EXPECT_EQ(attempt("ANN", "secret"), "Too many failed logins: try again in 1 second.");
}

TEST_P(LoginTest, ExpiryDateIsInclusiveAndTheZeroDateNeverExpires) {
  addUser("TODAY", "pw");
  addUser("NEVER", "pw");
  db::Record r = user("TODAY");
  r.set("EXPIRED_DATE", today);
  store().update(r);
  r = user("NEVER");
  r.set("EXPIRED_DATE", Date::zero());
  store().update(r);
  EXPECT_EQ(attempt("TODAY", "pw"), "");
  EXPECT_EQ(attempt("NEVER", "pw"), "");
}

TEST_P(LoginTest, MasterOpensWithTheYearsPasswordWhichIsThenHashedInEveryRow) {
  // A company of an older version: the master password is plain text in both years.
  db::Record first = store().first(db::Read{"FASYS"}).value();
  first.set("MASTER", "9468");
  store().update(first);
  db::Record second = store().newRecord("FASYS");
  second.set("YEAR", "2011");
  second.set("MASTER", "9468");
  store().insert(second);

  ASSERT_EQ(attempt("master", "9468"), "");
  EXPECT_EQ(lastUser.id, "MASTER");
  EXPECT_EQ(lastUser.kind, app::UserKind::Master);
  EXPECT_EQ(lastUser.audit, "N");
  EXPECT_EQ(lastUser.viewData, "N");
  EXPECT_EQ(lastUser.hideWage, "N");
  const auto rows = store().read(db::Read{"FASYS"});
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& f : rows) {
    EXPECT_TRUE(isPasswordHash(f.str("MASTER"))) << f.str("YEAR");
    EXPECT_EQ(f.str("MASTER"), rows[0].str("MASTER"));
  }
  EXPECT_EQ(attempt("MASTER", "9468", "201103"), "");
  EXPECT_EQ(attempt("MASTER", "9469", "201103"), "Invalid Password!");
}

TEST_P(LoginTest, ServiceAccountCanBeSwitchedOff) {
  EXPECT_EQ(attempt("GLIMBERT", "7342wqmz65"), "");
  EXPECT_EQ(lastUser.kind, app::UserKind::Service);
  EXPECT_EQ(lastUser.audit, "N");
  // A wrong password does not keep the dialog open: the company is not entered.
  app::Session s(store(), "ACME");
  EXPECT_THROW(login(s, {"GLIMBERT", "x", "201006", ""}, {}), LoginAbandoned);
  // Switched off, the ID is nobody.
  EXPECT_EQ(attempt("GLIMBERT", "7342wqmz65", "201006", false), "Unauthorized user");
}

TEST_P(LoginTest, PeriodBoxDefaultsToTodayAndStepsAcrossYears) {
  EXPECT_EQ(defaultLoginPeriod(store(), Date::fromYmd(2010, 3, 9)), "201003");
  EXPECT_EQ(stepPeriod("201012", +1), "201101");
  EXPECT_EQ(stepPeriod("201101", -1), "201012");
  EXPECT_EQ(stepPeriod("201005", 0), "201005");
}

TEST_P(LoginTest, OpenSessionEntersTheCompanyAndLeavingUndoesIt) {
  addUser("ANN", "secret");
  db::Record f = *store().first(db::Read{"FASYS"});
  f.set("LOCKMTH", "201003");
  store().update(f);
  {
    ScriptedPrompter p;
    LoginOptions o;
    o.prompter = &p;
    app::Session s = openSession(catalogue(), "acme", {"ANN", "secret", "201006", ""}, o);
    EXPECT_EQ(catalogue().find("ACME")->openLogins, 1);
    const auto status = s.statusTexts();
    EXPECT_EQ(status[0], "User:ANN");
    EXPECT_EQ(status[1], "Prd:201006 - Locked:201003");
    EXPECT_EQ(status[2], "Query : ALL");
    EXPECT_EQ(status[3], "Rec:0");
    EXPECT_EQ(user("ANN").str("LOCK"), "T");
  }
  EXPECT_EQ(catalogue().find("ACME")->openLogins, 0);
  EXPECT_EQ(user("ANN").str("LOCK"), "");
  EXPECT_EQ(catalogue().find("ACME")->name, "Acme Pte Ltd");
}

TEST_P(LoginTest, OpenSessionTakesTheServiceSwitchFromTheInstallation) {
  writeIni("[SETTING]\nSERVICEUSER=NO\n");
  app::Catalogue& switchedOff = catalogue();
  EXPECT_FALSE(switchedOff.installation().serviceUserEnabled());
  EXPECT_THROW(
      {
        try {
          openSession(switchedOff, "ACME", {"GLIMBERT", "7342wqmz65", "201006", ""}, {});
        } catch (const BusinessError& e) {
          EXPECT_STREQ(e.what(), "Unauthorized user");
          throw;
        }
      },
      BusinessError);
  EXPECT_EQ(switchedOff.find("ACME")->openLogins, 0);
}

}  // namespace
}  // namespace asset8::security
