/*
 * Tests UserMaintenance, the screen that creates, edits, renames and removes users with their
 * rights. Each open screen takes a PASSWORK work key and fills it with one RightRow per offered
 * PASSDEF function. Edits to fields and rights stay in those rows until save writes PASS and
 * PASSTBL, and closing drops the work rows. A master session built in SetUp drives most tests.
 * Results are read back through checkRight, Session::applyRights, login and the stored records.
 */
#include "security/users.h"

#include "company_fixture.h"
#include "core/error.h"
#include "security/login.h"
#include "security/rights.h"

namespace asset8::security {
namespace {

class UsersTest : public CompanyTest {
 protected:
  void SetUp() override {
    CompanyTest::SetUp();
    // A skipped backend has no store to open the session on.
    if (IsSkipped()) return;
    master.emplace(store(), "ACME");
    master->setUser({"MASTER", app::UserKind::Master});
    master->setPeriod("201006");
  }
  void TearDown() override {
    // The session refers to the store, so it is dropped before the fixture tears the store down.
    master.reset();
    CompanyTest::TearDown();
  }
  const RightRow& row(const std::vector<RightRow>& rows, const std::string& menu) {
    for (const auto& r : rows)
      if (r.menu == menu) return r;
    // A missing menu is reported as a test failure naming it.
    ADD_FAILURE() << menu;
    return rows.front();
  }
  std::optional<app::Session> master;
  const Date today = Date::fromYmd(2010, 6, 15);
};
ASSET8_ON_BOTH_BACKENDS(UsersTest);

TEST_P(UsersTest, WorkKeyIsTheFirstFreeAndHoldsTheOfferedFunctions) {
  // Functions that are never offered.
  for (auto [category, menu] : {std::pair{"999", "Hidden1"}, std::pair{"0063", "TimeClkSetup1"},
                                std::pair{"0063", "TimeClkInterface1"}}) {
    db::Record d = store().newRecord("PASSDEF");
    d.set("CATEGORY", category);
    d.set("MENU", menu);
    d.set("DESCRIPTION", menu);
    store().insert(d);
  }
  // The three rows just added are never offered, so the offered count is the PASSDEF total less
  // three: category 999 and the two time-clock items under 0063.
  const auto offered = store().count("PASSDEF", {}) - 3;
  UserMaintenance first(*master);
  UserMaintenance second(*master);
  // Each open screen takes the first free USERn key, so two screens open together get USER1 and
  // USER2.
  EXPECT_EQ(first.workKey(), "USER1");
  EXPECT_EQ(second.workKey(), "USER2");
  const auto rows = first.rights();
  EXPECT_EQ(static_cast<std::int64_t>(rows.size()), offered);
  for (const auto& r : rows) EXPECT_NE(r.category, "999");
  // WRITENO / DELETENO become "B".
  EXPECT_EQ(row(rows, "TTUpdateAssets").writeMode, "B");
  EXPECT_EQ(row(rows, "AssetDetails1").writeMode, "");
  // AssetDetails1 may be written but not deleted, so only its delete mode shows "B".
  EXPECT_EQ(row(rows, "AssetDetails1").deleteMode, "B");
  first.close();
  // Closing deletes the screen's work rows, so the next screen takes USER1 again.
  EXPECT_EQ(store().count("PASSWORK", {db::eq("USER", "USER1")}), 0);
  UserMaintenance third(*master);
  EXPECT_EQ(third.workKey(), "USER1");
}

TEST_P(UsersTest, NewUserHasTheDefaultsAndEveryRightButTheNotApplicableOnes) {
  UserMaintenance m(*master);
  // A new user starts with query and view "N", audit "T" and a three-month renewal from the given
  // day.
  const UserFields& u = m.create(today);
  EXPECT_EQ(u.query, "N");
  EXPECT_EQ(u.viewData, "N");
  EXPECT_EQ(u.audit, "T");
  EXPECT_EQ(u.renewPeriod, 3);
  EXPECT_EQ(u.effDate, today);
  for (const auto& r : m.rights()) {
    EXPECT_TRUE(r.access) << r.menu;
    // Every offered function is granted, with not-applicable modes kept as "B" instead of "Y".
    EXPECT_TRUE(r.writeMode == "Y" || r.writeMode == "B") << r.menu;
    EXPECT_TRUE(r.deleteMode == "Y" || r.deleteMode == "B") << r.menu;
  }
  // Clearing all turns access off and write to "N", but a "B" mode stays "B".
  m.selectAll(false);
  const auto rows = m.rights();
  EXPECT_FALSE(row(rows, "AssetDetails1").access);
  EXPECT_EQ(row(rows, "AssetDetails1").writeMode, "N");
  EXPECT_EQ(row(rows, "AssetDetails1").deleteMode, "B");
  // "B" cannot be changed one by one either.
  m.setRight("TTUpdateAssets", true, "Y", "Y");
  EXPECT_EQ(row(m.rights(), "TTUpdateAssets").writeMode, "B");
  EXPECT_TRUE(row(m.rights(), "TTUpdateAssets").access);
  EXPECT_EQ(refusal([&] { m.setRight("NoSuchMenu", true); }), "No function NoSuchMenu to grant.");
}

TEST_P(UsersTest, BuiltInIdsAndIdsTooLongToLogInWithAreDenied) {
  UserMaintenance m(*master);
  // Ids are trimmed and upper-cased before being compared with the built-in ids, so " Master " is
  // refused too, and the service account's id is refused the same way.
  for (const std::string id : {"master", "MASTER", " Master ", "glimbert"}) {
    m.create(today);
    m.fields().id = id;
    EXPECT_EQ(refusal([&] { m.save(); }), "Master ID denied !") << id;
  }
  // Cut to eight characters, "ACCOUNTANT" would be stored as a user nobody asked for.
  m.create(today);
  m.fields().id = "accountant";
  // The id is upper-cased and refused rather than cut to eight characters, so no PASS row is
  // written.
  EXPECT_EQ(refusal([&] { m.save(); }), "User ID ACCOUNTANT is longer than 8 characters !");
  EXPECT_EQ(store().count("PASS", {}), 0);
  // Trimmed and upper-cased, " account " becomes ACCOUNT, seven characters, and saves.
  m.fields().id = " account ";
  m.save();
  EXPECT_TRUE(store().seek("PASS", "PRIMARY", {db::Value("ACCOUNT")}));
}

TEST_P(UsersTest, SavedRightsAreWhatTheCheckAndTheControlsRead) {
  {
    UserMaintenance m(*master);
    m.create(today);
    m.fields().id = "ann";
    m.fields().name = "Ann Lee";
    m.setPassword("pw");
    // Write "N" and delete "Y" on one function, checked separately below.
    m.setRight("AssetPeriod", true, "N", "Y");
    // Access off on TAssetSetup hides that button for ANN.
    m.setRight("TAssetSetup", false);
    // Access off disables QueryExpert1 whatever its modes say.
    m.setRight("QueryExpert1", false, "Y", "Y");
    m.save();
    EXPECT_FALSE(m.editing());
  }
  const db::Record u = user("ANN");
  EXPECT_EQ(u.str("PASS_NAME"), "Ann Lee");
  EXPECT_TRUE(verifyPassword(u.str("PASSWORD"), "pw"));
  EXPECT_EQ(store().count("PASSWORK", {}), 0);  // closed with the screen

  EXPECT_FALSE(checkRight(store(), "ANN", "AssetPeriod", kWrite));
  EXPECT_TRUE(checkRight(store(), "ANN", "AssetPeriod", kDelete));
  app::Session ann(store(), "ACME");
  ann.setUser({"ANN"});
  std::map<std::string, app::ControlState> states;
  for (const auto& s : ann.applyRights()) states[s.name] = s;
  EXPECT_FALSE(states["TAssetSetup"].visible);
  EXPECT_FALSE(states["QueryExpert1"].enabled);
  // A sibling with access kept stays enabled.
  EXPECT_TRUE(states["QuerySelection1"].enabled);

  // Loaded again, the screen shows what was saved.
  UserMaintenance again(*master);
  // Loading reads the user's PASSTBL rows back into the work rows.
  again.edit("ANN");
  const auto rows = again.rights();
  EXPECT_EQ(row(rows, "AssetPeriod").writeMode, "N");
  EXPECT_FALSE(row(rows, "TAssetSetup").access);
  EXPECT_TRUE(row(rows, "QuerySelection1").access);
}

TEST_P(UsersTest, LoadingAUserDoesNotShowTheRightsOfTheOneLoadedBefore) {
  UserMaintenance m(*master);
  m.create(today);
  m.fields().id = "ANN";
  m.save();
  // BOB has a PASS row but no PASSTBL rows.
  addUser("BOB", "pw");  // a user without any PASSTBL row
  m.edit("ANN");
  EXPECT_TRUE(row(m.rights(), "AssetPeriod").access);
  m.edit("BOB");
  // Loading BOB replaces ANN's rows: with no PASSTBL row, access is off and the modes are empty,
  // nothing carried over.
  EXPECT_FALSE(row(m.rights(), "AssetPeriod").access);
  EXPECT_EQ(row(m.rights(), "AssetPeriod").writeMode, "");
}

TEST_P(UsersTest, RenewPeriodMovesTheExpiryAndNewUsersGetTheResetPassword) {
  UserMaintenance m(*master);
  m.create(Date::fromYmd(2010, 1, 31));
  m.fields().id = "CID";
  // One month from 31 January clips to 28 February 2010.
  m.setRenewPeriod(1);
  EXPECT_EQ(m.user().expiredDate, Date::fromYmd(2010, 2, 28));
  m.save();
  const db::Record u = user("CID");
  EXPECT_EQ(u.date("EXPIRED_DATE"), Date::fromYmd(2010, 2, 28));
  EXPECT_EQ(u.integer("RENEW_PERIOD"), 1);
  // A user saved without setPassword gets the reset value, stored hashed.
  EXPECT_TRUE(verifyPassword(u.str("PASSWORD"), "9468"));
}

TEST_P(UsersTest, DeleteTakesRightsAndPresetQueryAlong) {
  addUser("ANN", "pw");
  addRight("ANN", "AssetPeriod", true, "Y", "Y");
  db::Record hd = store().newRecord("PQUERYHD");
  hd.set("CODE", "ANN");
  hd.set("DESCRIPTION", "QUERY");
  store().insert(hd);
  db::Record line = store().newRecord("PQUERY");
  line.set("CODE", "ANN");
  line.set("FIELD", "CATEGORY");
  store().insert(line);
  addUser("BOB", "pw");
  addRight("BOB", "AssetPeriod", true, "Y", "Y");

  UserMaintenance m(*master);
  // With nothing created or loaded, remove leaves every table alone.
  m.remove();  // nothing is being edited: nothing happens
  EXPECT_EQ(store().count("PASS", {}), 2);
  m.edit("ANN");
  // Removing deletes the PASS row, the user's PASSTBL rows and the PQUERYHD and PQUERY rows whose
  // CODE is the id; BOB's rows stay.
  m.remove();
  EXPECT_FALSE(store().seek("PASS", "PRIMARY", {db::Value("ANN")}));
  EXPECT_EQ(store().count("PASSTBL", {db::eq("ID", "ANN")}), 0);
  EXPECT_EQ(store().count("PQUERY", {}), 0);
  EXPECT_EQ(store().count("PQUERYHD", {}), 0);
  EXPECT_EQ(store().count("PASSTBL", {db::eq("ID", "BOB")}), 1);
}

TEST_P(UsersTest, RenamedUserTakesPresetQueryAndLeavesNoRightsBehind) {
  addUser("ANN", "pw");
  db::Record line = store().newRecord("PQUERY");
  line.set("CODE", "ANN");
  store().insert(line);
  UserMaintenance m(*master);
  m.edit("ANN");
  m.setRight("AssetPeriod", true, "N", "N");
  m.save();
  // Saving writes one PASSTBL row per right on the screen.
  ASSERT_EQ(store().count("PASSTBL", {db::eq("ID", "ANN")}),
            static_cast<std::int64_t>(m.rights().size()));
  m.edit("ANN");
  // Changing the id while editing renames: the old PASS row goes, the password hash moves to ANNE,
  // PQUERY rows follow and the old PASSTBL rows are deleted.
  m.fields().id = "ANNE";
  m.save();
  EXPECT_FALSE(store().seek("PASS", "PRIMARY", {db::Value("ANN")}));
  EXPECT_TRUE(verifyPassword(user("ANNE").str("PASSWORD"), "pw"));
  EXPECT_EQ(store().count("PQUERY", {db::eq("CODE", "ANNE")}), 1);
  EXPECT_EQ(store().count("PASSTBL", {db::eq("ID", "ANN")}), 0);
  EXPECT_FALSE(checkRight(store(), "ANNE", "AssetPeriod", kWrite));
}

TEST_P(UsersTest, ClosingRefreshesTheLoggedInUsersFlags) {
  addUser("ANN", "pw");
  app::Session ann(store(), "ACME");
  ann.setUser({"ANN"});
  // A preset condition that must be cleared once QUERY is "N".
  ann.setPresetCondition(" AND (CATEGORY='C1')!");
  // The screen is opened on ANN's own session, so closing it refreshes that session's user.
  UserMaintenance m(ann);
  m.edit("ANN");
  m.fields().viewData = "T";
  m.fields().audit = "N";
  m.fields().printer = "1";
  m.save();
  m.close();
  EXPECT_EQ(ann.user().viewData, "T");
  EXPECT_EQ(ann.user().audit, "N");
  // The printer entered as text "1" reaches the session as the integer 1.
  EXPECT_EQ(ann.user().printer, 1);
  // QUERY is "N": the preset condition goes.
  EXPECT_EQ(ann.selection().presetCondition, "");
}

// No table of the company holds a password as it was typed, after any of the
// operations that set one.
TEST_P(UsersTest, NoPasswordIsStoredInPlainText) {
  // Every password typed in this test, including the fixture's master password and the reset
  // value.
  const std::vector<std::string> typed = {"9468", "Alpha-one", "Bravo-two", "Charlie3", "mst-x1"};
  addUser("OLD", "Alpha-one");  // as an older version left it
  {
    app::Session s(store(), "ACME");
    // Logins run in this test too, so anything they write is covered by the scan below.
    login(s, {"MASTER", "9468", "201006", ""}, {});
    login(s, {"OLD", "Alpha-one", "201006", ""}, {});
  }
  {
    UserMaintenance m(*master);
    m.create(today);
    m.fields().id = "NEW";
    m.setPassword("Bravo-two");
    m.save();
    m.create(today);
    m.fields().id = "RST";
    // RST is saved without a password and so gets the reset value.
    m.save();
  }
  changeUserPassword(store(), "NEW", "Bravo-two", "Charlie3", "Charlie3", today);
  ScriptedPrompter p;
  p.answers = {true};
  resetUserPassword(store(), "OLD", p);
  changeMasterPassword(store(), "9468", "mst-x1", "mst-x1", "2010", true, p);

  size_t cells = 0;
  for (const auto& table : store().schema().tables()) {
    // Tables in the schema that this company does not hold are skipped.
    if (!store().tableExists(table->name)) continue;
    store().each(db::Read{db::TableName::runtime(table->name)}, [&](const db::Record& r) {
      for (size_t i = 0; i < r.values().size(); ++i) {
        // Each cell is compared as text, and a typed password anywhere inside it fails.
        const std::string v = r[i].toString();
        ++cells;
        for (const auto& pw : typed)
          EXPECT_EQ(v.find(pw), std::string::npos)
              << table->name << "." << r.table().fields[i].name << " holds " << pw;
      }
      return true;
    });
  }
  // A floor on the cells read, so an empty scan cannot pass.
  EXPECT_GT(cells, 100u);
}

}  // namespace
}  // namespace asset8::security
