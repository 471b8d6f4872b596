/*
 * Checks the rights lookup and the audit trail. checkRight reads PASSTBL rows added with addRight
 * (user, menu, access, write mode, delete mode) and answers for one mode, or raises a refusal
 * built from a caption. itemReachable and requireItem walk from an item up through its sub-menu
 * and button, so a closed parent closes everything below it. The audit tests write through a
 * Session whose user kind, audit flag and period decide whether logOperation, logUpdate and
 * logDetail write AUDITDET headers and AUDITDTL details. The tests then read these back with
 * auditHeaders and auditDetails and clear them by AuditRange.
 */
#include "company_fixture.h"
#include "core/error.h"
#include "security/audit.h"
#include "security/rights.h"

namespace asset8::security {
namespace {

class RightsTest : public CompanyTest {};
ASSET8_ON_BOTH_BACKENDS(RightsTest);

TEST_P(RightsTest, ModesAndUsersAsTheCheckReadsThem) {
  addRight("ANN", "AssetPeriod", true, "", "", 1);
  addRight("ANN", "GL_Account_setup", true, "Y", "Y", 2);
  addRight("ANN", "DefaultCategorySetup1", true, "N", "N", 3);
  addRight("ANN", "DefaultCapitalSetup1", true, "B", "B", 4);
  struct Case {
    std::string user, menu;
    char mode;
    bool allowed;
  };
  // Read case by case: an empty mode or "Y" allows. "N" and "B" both refuse writing and deleting.
  // A mode other than W or D is allowed without looking. A user or menu without a row is allowed.
  const std::vector<Case> cases = {
      {"ANN", "AssetPeriod", 'W', true},  // empty counts as allowed
      {"ANN", "AssetPeriod", 'D', true},
      {"ANN", "gl_account_SETUP", 'W', true},  // the key is found in any case
      {"ANN", "DefaultCategorySetup1", 'W', false},
      {"ANN", "DefaultCategorySetup1", 'D', false},
      {"ANN", "DefaultCapitalSetup1", 'W', false},  // not applicable refuses writing
      {"ANN", "DefaultCapitalSetup1", 'D', false},
      {"ANN", "DefaultCategorySetup1", 'R', true},  // other modes are not checked
      {"ANN", "OtherCodesSetup1", 'W', true},       // no row for the key
      {"BOB", "DefaultCategorySetup1", 'W', true},  // no row at all
      {"MASTER", "DefaultCategorySetup1", 'W', true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(checkRight(store(), c.user, c.menu, c.mode), c.allowed)
        << c.user << " " << c.menu << " " << c.mode;
}

TEST_P(RightsTest, RefusalRaisesTheCaptionWithTheModesText) {
  addRight("ANN", "AssetPeriod", true, "N", "N");
  // With the raise flag true a refusal throws instead of returning false. For kWrite the word
  // Write is put between the caption and "Access Denied!". For kDelete the caption is used as
  // passed, so the caller puts Delete in it.
  EXPECT_EQ(refusal([&] { checkRight(store(), "ANN", "AssetPeriod", kWrite, true, "Period"); }),
            "Period Write Access Denied!");
  EXPECT_EQ(
      refusal([&] { checkRight(store(), "ANN", "AssetPeriod", kDelete, true, "Period Delete"); }),
      "Period Delete Access Denied!");

  app::Session s(store(), "ACME");
  s.setUser({"ANN"});
  // The Session overload checks the logged-in user; ANN's "N" row refuses and, without the raise
  // flag, returns false.
  EXPECT_FALSE(checkRight(s, "AssetPeriod", kWrite));
  s.setUser({"MASTER", app::UserKind::Master});
  // A master-kind user passes even with raising asked for, though ANN's row would refuse.
  EXPECT_TRUE(checkRight(s, "AssetPeriod", kWrite, true, "Period"));
}

TEST_P(RightsTest, AnItemIsReachedOnlyThroughTheButtonsAndSubMenusAboveIt) {
  addRight("ANN", "TAssetSetup", false, "", "", 1);       // the button hidden
  addRight("BOB", "OtherCodesSetup1", false, "", "", 2);  // the sub-menu disabled
  addRight("CAT", "DepartmentCode1", false, "", "", 3);   // the item itself disabled
  addRight("DAN", "TAssetSetup", true, "", "", 4);        // the button shown by its row
  addRight("DAN", "IMPORTDATA1", true, "", "", 5);        // the service user's item
  struct Case {
    std::string user, item, refusal;
  };
  // The refusal names the highest closed level: ANN's hidden button gives the Asset Setup caption
  // for every item under it, BOB's disabled sub-menu the Other Codes Setup caption, and CAT only
  // its own item. An empty refusal means the item is reachable.
  const std::vector<Case> cases = {
      {"ANN", "DepartmentCode1", "Asset Setup Access Denied!"},
      {"ANN", "CurrencyExchangeRateSetup1", "Asset Setup Access Denied!"},
      {"ANN", "MapGLtoNature1", "Asset Setup Access Denied!"},  // hidden by design, still under it
      {"ANN", "UpdateUsersPassword1", ""},                      // another button's item
      {"BOB", "DepartmentCode1", "Other Codes Setup Access Denied!"},
      {"BOB", "GroupCode1", "Other Codes Setup Access Denied!"},
      {"BOB", "GL_Account_Setup", ""},
      {"CAT", "DepartmentCode1", "Department Code Access Denied!"},
      {"CAT", "LocationCode1", ""},
      {"DAN", "DepartmentCode1", ""},
      {"DAN", "IMPORTDATA1", "Import Data Access Denied!"},
      {"EVE", "TTDisposeAssets", ""},  // no rows: everything as designed
  };
  app::Session s(store(), "ACME");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user + " " + c.item);
    // One session is reused, so each case replaces the user before checking.
    s.setUser({c.user});
    EXPECT_EQ(refusal([&] { requireItem(s, c.item); }), c.refusal);
    // itemReachable must agree with requireItem: true exactly when no refusal is raised.
    EXPECT_EQ(itemReachable(s, c.item), c.refusal.empty());
  }
  s.setUser({"MASTER", app::UserKind::Master});
  EXPECT_TRUE(itemReachable(s, "DepartmentCode1"));
  // The master reaches ordinary items but not the service item, which only the service kind
  // reaches.
  EXPECT_FALSE(itemReachable(s, "IMPORTDATA1"));
  EXPECT_FALSE(itemReachable(s, "GlobalChange1"));  // disabled whoever logs in
  s.setUser({std::string(app::kServiceUser), app::UserKind::Service});
  EXPECT_TRUE(itemReachable(s, "IMPORTDATA1"));
}

class AuditTest : public CompanyTest {
 protected:
  // Builds a session with the given id, kind and audit flag at period 201006, the period the
  // header test expects to see.
  app::Session session(const std::string& id, app::UserKind kind, const std::string& audit) {
    app::Session s(store(), "ACME");
    app::UserContext u;
    u.id = id;
    u.kind = kind;
    u.audit = audit;
    s.setUser(u);
    s.setPeriod("201006");
    return s;
  }
  db::Record asset(const std::string& no, const std::string& name) {
    db::Record a = store().newRecord("ASSET");
    a.set("ASSET_NO", no);
    a.set("ASSET_NAME", name);
    a.set("TOTAL_COST", Money::fromCents(100000));
    return a;
  }
};
ASSET8_ON_BOTH_BACKENDS(AuditTest);

TEST_P(AuditTest, OnlyAuditedOrdinaryUsersLeaveATrail) {
  struct Case {
    std::string id;
    app::UserKind kind;
    std::string audit;
    bool writes;
  };
  // Only an Ordinary user with audit "T" writes. "N", empty, master and service kinds write
  // nothing.
  const std::vector<Case> cases = {
      {"ANN", app::UserKind::Ordinary, "T", true},
      {"BOB", app::UserKind::Ordinary, "N", false},
      {"CID", app::UserKind::Ordinary, "", false},
      {"MASTER", app::UserKind::Master, "N", false},
      // The service account is left out even when its flag says otherwise.
      {"GLIMBERT", app::UserKind::Service, "T", false},
  };
  for (const auto& c : cases) {
    app::Session s = session(c.id, c.kind, c.audit);
    const auto trnno = logOperation(s, op::kAssetSetupLogIn);
    EXPECT_EQ(trnno.has_value(), c.writes) << c.id;
    // logDetail needs a header number, so it is called only when a header was written.
    if (trnno) logDetail(s, *trnno, "F", "new", "old");
    const db::Record a = asset("A1", "Lathe");
    logUpdate(s, op::kUpdateAsset, "A1", a, {});
    // An audited user gets two AUDITDET headers, one from logOperation and one from logUpdate; the
    // detail goes to AUDITDTL and is not counted here.
    EXPECT_EQ(store().count("AUDITDET", {db::eq("USERID", c.id)}), c.writes ? 2 : 0) << c.id;
  }
}

TEST_P(AuditTest, HeaderCarriesUserPeriodOperationAndAsset) {
  app::Session s = session("ANN", app::UserKind::Ordinary, "T");
  // The asset number is kept on the header, and the operation code is stored as its readable text.
  const auto trnno = logOperation(s, op::kInsertAsset, "A-001");
  ASSERT_TRUE(trnno);
  const auto headers = auditHeaders(store());
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(headers[0].trnno, *trnno);
  EXPECT_EQ(headers[0].userId, "ANN");
  EXPECT_EQ(headers[0].period, "201006");
  EXPECT_EQ(headers[0].operation, "Insert New Asset Record");
  EXPECT_EQ(headers[0].assetNo, "A-001");
  EXPECT_EQ(headers[0].date, Date::today());
  EXPECT_TRUE(headers[0].time.starts_with(Date::today().toIso())) << headers[0].time;
}

TEST_P(AuditTest, ChangesGiveOneDetailPerChangedFieldAndNoneForAnUnchangedSave) {
  app::Session s = session("ANN", app::UserKind::Ordinary, "T");
  db::Record a = asset("A1", "Lathe");
  store().insert(a);
  // The snapshot is taken once and used as the "before" state for both saves below.
  const Snapshot before = takeSnapshot(a);

  // An unchanged save still writes a header and returns its number, but no details.
  const auto unchanged = logUpdate(s, op::kUpdateAsset, "A1", a, before);
  ASSERT_TRUE(unchanged);
  EXPECT_TRUE(auditDetails(store(), *unchanged).empty());

  a.set("ASSET_NAME", "Lathe, big");
  a.set("LOCATION", "KL");  // from empty
  a.set("TOTAL_COST", Money::fromCents(123456));
  // Compared with the same earlier snapshot, each of the three changed fields gives one detail
  // carrying old and new text.
  const auto changed = logUpdate(s, op::kUpdateAsset, "A1", a, before);
  ASSERT_TRUE(changed);
  std::map<std::string, std::pair<std::string, std::string>> got;
  for (const auto& d : auditDetails(store(), *changed)) got[d.field] = {d.oldValue, d.newValue};
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got["ASSET_NAME"], std::make_pair(std::string("Lathe"), std::string("Lathe, big")));
  EXPECT_EQ(got["LOCATION"], std::make_pair(std::string(), std::string("KL")));
  // Money is written with four decimals: 100000 cents gives 1000.0000 and 123456 gives 1234.5600.
  EXPECT_EQ(got["TOTAL_COST"], std::make_pair(std::string("1000.0000"), std::string("1234.5600")));

  // Longer than the 60 characters of the value columns: kept as far as it fits.
  logDetail(s, *changed, op::kAccDeprField, std::string(100, 'x'), "1.00");
  const auto details = auditDetails(store(), *changed);
  EXPECT_EQ(details.back().field, "Acc_Depr");
  // The 100-character value is cut to 60; the field code is stored as the name Acc_Depr.
  EXPECT_EQ(details.back().newValue, std::string(60, 'x'));
}

TEST_P(AuditTest, RangeIsOnTheCombinedKeyAndClearRemovesHeadersWithDetails) {
  // Headers of three users on three days, written straight into the trail.
  std::int64_t n = 0;
  for (const std::string id : {"ANN", "BOB", "CID"}) {
    for (int day : {1, 2, 3}) {
      db::Record h = store().newRecord("AUDITDET");
      h.set("USERID", id);
      h.set("DATE", Date::fromYmd(2010, 6, day));
      h.set("TIME", "2010-06-0" + std::to_string(day) + " 10:00:00");
      h.set("OPERATION", "Asset Setup Log In");
      store().insert(h);
      db::Record d = store().newRecord("AUDITDTL");
      // The detail takes the TRNNO that insert gave the header, read back from h.
      d.set("TRNNO", h.integer("TRNNO"));
      d.set("FIELD", "X");
      store().insert(d);
      ++n;
    }
  }
  // User and date are compared together as one key, from (ANN, 2 June) to (CID, 2 June). Every BOB
  // day falls inside whatever its date, while ANN's 1st and CID's 3rd fall outside: seven headers.
  AuditRange r{"ANN", Date::fromYmd(2010, 6, 2), "CID", Date::fromYmd(2010, 6, 2)};
  std::vector<std::string> listed;
  for (const auto& h : auditHeaders(store(), r))
    listed.push_back(h.userId + h.date.toIso().substr(8));
  // ANN from the 2nd, every day of BOB, CID up to the 2nd.
  EXPECT_EQ(listed, (std::vector<std::string>{"ANN02", "ANN03", "BOB01", "BOB02", "BOB03", "CID01",
                                              "CID02"}));
  // Without a range, every header is listed.
  EXPECT_EQ(auditHeaders(store()).size(), static_cast<size_t>(n));

  // A from id after the to id is refused; with ids left empty, a from date after the to date is
  // refused.
  EXPECT_EQ(refusal([&] { validateAuditRange({"CID", {}, "ANN", {}}); }), "Invalid ID range ");
  EXPECT_EQ(refusal([&] {
              validateAuditRange({{}, Date::fromYmd(2010, 6, 2), {}, Date::fromYmd(2010, 6, 1)});
            }),
            "Invalid Date Range ");

  ScriptedPrompter p;
  p.answers = {false};
  // Answering no deletes nothing and returns 0 after asking once.
  EXPECT_EQ(clearAudit(store(), r, p), 0);
  EXPECT_EQ(p.said, std::vector<std::string>{"Clear Audit record ?"});
  p.answers = {true};
  // The seven headers in range go with their details, leaving ANN's 1st and CID's 3rd.
  EXPECT_EQ(clearAudit(store(), r, p), 7);
  EXPECT_EQ(store().count("AUDITDET", {}), 2);
  EXPECT_EQ(store().count("AUDITDTL", {}), 2);
  // Without a range the whole trail goes.
  p.answers = {true};
  // An empty range clears the two left.
  EXPECT_EQ(clearAudit(store(), {}, p), 2);
  EXPECT_EQ(store().count("AUDITDTL", {}), 0);
}

TEST_P(AuditTest, DefaultRangeSpansThePassIdsOnToday) {
  addUser("BOB", "x");
  addUser("ANN", "x");
  // The ids are the lowest and highest PASS ids, ANN and BOB whatever the insertion order, and
  // both dates are the day passed in.
  const AuditRange r = defaultAuditRange(store(), Date::fromYmd(2010, 6, 9));
  EXPECT_EQ(r.fromId, "ANN");
  EXPECT_EQ(r.toId, "BOB");
  EXPECT_EQ(r.fromDate, Date::fromYmd(2010, 6, 9));
  EXPECT_EQ(r.toDate, Date::fromYmd(2010, 6, 9));
}

}  // namespace
}  // namespace asset8::security
