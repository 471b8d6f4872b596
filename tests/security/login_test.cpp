#include "security/login.h"

#include "company_fixture.h"
#include "core/error.h"
#include "security/passwords.h"

namespace asset8::security {
namespace {

class LoginTest : public CompanyTest {
 protected:
  const Date today = Date::fromYmd(2010, 6, 15);

  // Logs in on a fresh session; returns the refusal text, or "" on success.
  std::string attempt(const std::string& id, const std::string& password,
                      const std::string& period = "201006", const std::string& previous = "",
                      bool serviceUser = true) {
    app::Session s(store(), "ACME");
    LoginOptions o;
    o.today = today;
    o.serviceUserEnabled = serviceUser;
    try {
      login(s, {id, password, period, previous}, o);
    } catch (const BusinessError& e) {
      return e.what();
    }
    lastUser = s.user();
    lastPeriod = s.period();
    return "";
  }

  app::UserContext lastUser;
  std::string lastPeriod;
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
  addUser("BUSY", "secret", "T", "T");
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
  EXPECT_EQ(attempt("ANN", "secret", "201007", "ANN"), "");
}

TEST_P(LoginTest, LockKeepsAnIdOffASecondWorkstationButNotOffItsOwnDialog) {
  addUser("ANN", "secret");
  addUser("BOB", "secret");
  ASSERT_EQ(attempt("ANN", "secret"), "");
  EXPECT_EQ(attempt("ANN", "secret"), "User already logged in!");
  // The same dialog logging ANN in again.
  EXPECT_EQ(attempt("ANN", "secret", "201006", "ANN"), "");
  // Another attempt from ANN's dialog releases ANN first, even a failing one.
  EXPECT_EQ(attempt("BOB", "wrong", "201006", "ANN"), "Invalid Password!");
  EXPECT_EQ(user("ANN").str("LOCK"), "F");
  EXPECT_EQ(attempt("ANN", "secret"), "");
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
  EXPECT_EQ(attempt("GLIMBERT", "7342wqmz65", "201006", "", false), "Unauthorized user");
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
