/*
 * Tests Session on a calendar-year company. The tests cover the asset selection SQL built from the
 * exclusion toggles, saved queries and preset conditions, and the display rate of each currency
 * view. They also cover the date format, locked month and mapping switch read by show, and period
 * changes into years without parameters. Repair of a missing FASYS column, the control centre's
 * rights, view-only users and audit flags are tested as well. Told records what the session says,
 * and the fixture creates the company and session for each test.
 */
#include "app/session.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/error.h"
#include "support/company_fixture.h"
#include "support/rights_row.h"

namespace asset8::app {
namespace {

// Records every confirm and message text, answers No to every confirmation and gives nothing to
// every ask.
class Told final : public Prompter {
 public:
  std::vector<std::string> said;
  bool confirm(std::string_view text, MessageKind) override {
    said.emplace_back(text);
    return false;
  }
  void message(std::string_view text, MessageKind) override { said.emplace_back(text); }
  std::optional<std::string> ask(std::string_view, std::string_view, bool) override {
    return std::nullopt;
  }
};

// A calendar-year company (first year 2010) with a session on it, logged in as MASTER
// in period 201006.
// On either store.
class SessionTest : public testing::CompanyFixture {
 protected:
  void SetUp() override {
    CompanyFixture::SetUp();
    // When the fixture skips this store, no company or session is created.
    if (IsSkipped()) return;
    session = std::make_unique<Session>(createCompany(
        "ACME", "Acme Pte Ltd", {Date::fromYmd(2010, 1, 1), Date::fromYmd(2010, 12, 31)}));
    session->setUser({"MASTER", UserKind::Master});
    ASSERT_TRUE(session->setPeriod("201006"));
  }
  db::Store& store() { return session->store(); }

  // A disposed asset gets flag D and a placeholder dispose date of 1 Jan 2010, whatever its
  // dispose period is. Any other asset gets flag A and the zero date. RETIRE_DATE holds period
  // text, not a date.
  void addAsset(const std::string& no, Date purchased, const std::string& disposePeriod = "",
                const std::string& retirePeriod = "", const std::string& category = "C1") {
    db::Record a = store().newRecord("ASSET");
    a.set("ASSET_NO", no);
    a.set("ASSET_NAME", no);
    a.set("PURCHASE_DATE", purchased);
    a.set("DISPOSE_PERIOD", disposePeriod);
    a.set("DISPOSE_DATE", disposePeriod.empty() ? Date::zero() : Date::fromYmd(2010, 1, 1));
    a.set("RETIRE_DATE", retirePeriod);
    a.set("ASSET_FLAG", disposePeriod.empty() ? "A" : "D");
    a.set("CATEGORY", category);
    store().insert(a);
  }
  void editFasys(const std::function<void(db::Record&)>& edit) {
    db::Record f = *store().first(db::Read{"FASYS"});
    edit(f);
    store().update(f);
    // refreshFasys makes the session read the edited row instead of the one it already holds.
    session->refreshFasys();
  }
  std::set<std::string> selected() {
    std::set<std::string> out;
    // Runs the session's own selection SQL, so the test checks exactly what the selection would
    // show.
    const auto rs = store().query(session->selectionSql());
    for (size_t i = 0; i < rs.size(); ++i) out.insert(rs.at(i, "ASSET_NO").toString());
    return out;
  }
  std::map<std::string, ControlState> controls() {
    std::map<std::string, ControlState> out;
    // Controls are keyed by name. A later state with the same name replaces an earlier one.
    for (const auto& s : session->applyRights()) out[s.name] = s;
    return out;
  }

  void TearDown() override {
    // The session is released before the fixture's own teardown runs.
    session.reset();
    CompanyFixture::TearDown();
  }

  std::unique_ptr<Session> session;
};
ASSET8_ON_BOTH_BACKENDS(SessionTest);

TEST_P(SessionTest, SelectionFollowsTheTogglesButNeverKeepsEarlierYearsDisposals) {
  const Date early = Date::fromYmd(2009, 1, 1);
  addAsset("LIVE", early);
  addAsset("DISP2009", early, "200912");
  addAsset("DISP201003", early, "201003");
  addAsset("DISP201006", early, "201006");
  addAsset("DISP201008", early, "201008");
  addAsset("RETIRED", early, "", "201005");
  addAsset("RETIRELATER", early, "", "201007");
  addAsset("BUYEND", Date::fromYmd(2010, 6, 30));
  addAsset("BUYLATER", Date::fromYmd(2010, 7, 1));

  session->show();
  // Both exclusions down after show, the retired one as it was (up).
  EXPECT_TRUE(session->selection().excludeDisposed);
  EXPECT_TRUE(session->selection().excludeLaterPurchases);
  EXPECT_FALSE(session->selection().excludeRetired);

  // In period 201006 these four are always selected: an active asset, an asset disposed in 201008,
  // an asset retired in 201007, and an asset bought on 30 June 2010. DISP2009 is never selected
  // because it was disposed before 201001, the start of the working year.
  const std::set<std::string> always = {"LIVE", "DISP201008", "RETIRELATER", "BUYEND"};
  struct Case {
    bool disposed, retired, later;
    std::set<std::string> extra;
  };
  // Excluding disposals drops DISP201003 and DISP201006 (up to 201006), excluding retirements
  // drops RETIRED (201005), and excluding later purchases drops BUYLATER (1 July).
  const std::vector<Case> cases = {
      {true, false, true, {"RETIRED"}},
      {false, false, true, {"RETIRED", "DISP201003", "DISP201006"}},
      {true, true, true, {}},
      {true, false, false, {"RETIRED", "BUYLATER"}},
      {false, false, false, {"RETIRED", "DISP201003", "DISP201006", "BUYLATER"}},
  };
  for (const auto& c : cases) {
    session->setExcluded(Exclusion::DisposedUpToPeriod, c.disposed);
    session->setExcluded(Exclusion::RetiredUpToPeriod, c.retired);
    session->setExcluded(Exclusion::PurchasedAfterPeriod, c.later);
    std::set<std::string> expected = always;
    expected.insert(c.extra.begin(), c.extra.end());
    EXPECT_EQ(selected(), expected) << c.disposed << c.retired << c.later;
    EXPECT_EQ(session->selectedCount(), static_cast<std::int64_t>(expected.size()));
    // The fourth status text is the record count of the current selection.
    EXPECT_EQ(session->statusTexts()[3], "Rec:" + std::to_string(expected.size()));
  }
  // The last case left retirement exclusion off, so toggling turns it on.
  session->toggle(Exclusion::RetiredUpToPeriod);
  EXPECT_TRUE(session->selection().excludeRetired);
}

TEST_P(SessionTest, FragmentTextEndsInTheBlankThatConsumersDrop) {
  // Each clause begins with " AND" and ends with a blank. The first clause, keeping disposals from
  // 201001 on, comes from the year of period 201006.
  const std::string f = exclusionFragment("201006", Date::fromYmd(2010, 6, 30), true, true, true);
  EXPECT_EQ(f,
            " AND ( (ASSET.\"DISPOSE_PERIOD\" IS NULL) OR (ASSET.\"DISPOSE_PERIOD\" = '') OR "
            "(ASSET.\"DISPOSE_PERIOD\" >= '201001')) "
            " AND ( (ASSET.\"DISPOSE_PERIOD\" IS NULL) OR (ASSET.\"DISPOSE_PERIOD\" = '') OR "
            "(ASSET.\"DISPOSE_PERIOD\" > '201006')) "
            " AND ( (ASSET.\"RETIRE_DATE\" IS NULL) OR (ASSET.\"RETIRE_DATE\" = '') OR "
            "(ASSET.\"RETIRE_DATE\" > '201006')) "
            " AND ( ASSET.\"PURCHASE_DATE\" <= '2010-06-30') ");
  // withoutMarker removes the trailing "!" and leaves an empty text empty.
  EXPECT_EQ(withoutMarker("AND (X)!"), "AND (X)");
  EXPECT_EQ(withoutMarker(""), "");
}

TEST_P(SessionTest, QueryAndPresetConditionsRestrictAndAMaintainConditionJoins) {
  addAsset("A1", Date::fromYmd(2009, 1, 1), "", "", "C1");
  addAsset("A2", Date::fromYmd(2009, 1, 1), "", "", "C2");
  for (int day : {1, 2}) {
    db::Record m = store().newRecord("MAINTAIN");
    m.set("ASSET_CODE", "A1");
    m.set("DATE_MAINTAIN", Date::fromYmd(2010, 2, day));
    m.set("REMARK", "oil");
    store().insert(m);
  }
  session->show();
  EXPECT_EQ(session->selectedCount(), 2);

  session->applyQuery("Q1", "Category one", "((CATEGORY='C1') )!");
  // The stored clause loses the trailing "!". The part joined onto the fragment keeps it, with
  // "AND " in front.
  EXPECT_EQ(session->selection().queryClause, "((CATEGORY='C1') )");
  EXPECT_EQ(session->selection().queryClausePart, "AND ((CATEGORY='C1') )!");
  EXPECT_TRUE(session->selection().fragment.ends_with("') AND ((CATEGORY='C1') )!"));
  EXPECT_EQ(selected(), std::set<std::string>{"A1"});
  EXPECT_EQ(session->statusTexts()[2], "Query : Q1");

  // A condition on maintenance fields joins MAINTAIN: one row per maintenance row.
  session->setPresetCondition(" AND ((REMARK='oil') )?");
  // A1 has two maintenance rows with REMARK 'oil', so the joined selection counts it twice.
  EXPECT_EQ(session->recount(), 2);
  EXPECT_EQ(session->statusTexts()[2], "Query : ALL(AR)");

  // A change of period drops the query but keeps the preset condition.
  Told told;
  // The period change puts the query back to ALL and empties its clause. The preset condition
  // still gives 2.
  session->changePeriod("201007", told);
  EXPECT_EQ(session->selection().queryCode, "ALL");
  EXPECT_EQ(session->selection().queryClausePart, "");
  EXPECT_EQ(session->selectedCount(), 2);
  session->setPresetCondition("");
  // With the code ALL, the given clause is ignored, so both A1 and A2 count once the preset is
  // cleared.
  session->applyQuery("ALL", "", "((CATEGORY='C1') )!");
  EXPECT_EQ(session->selection().queryClausePart, "");
  EXPECT_EQ(session->selectedCount(), 2);
  EXPECT_EQ(session->statusTexts()[2], "Query : ALL");
}

TEST_P(SessionTest, ViewModesSetTheDisplayRate) {
  editFasys([](db::Record& f) {
    f.set("ALT_CURRENCY", "USD");
    f.set("CURR_EXG_RATE", Money::parse("0.7512").value());
  });
  db::Record rate = store().newRecord("EX_RATE");
  rate.set("CURRENCY_CODE", "USD");
  rate.set("YEAR", "2010");
  rate.set("PERIOD", "201006");
  rate.set("AMOUNT", Money::parse("1.2345").value());
  store().insert(rate);
  session->show();
  Told told;
  // Standard view uses the fixed standard rate.
  EXPECT_EQ(session->displayRate(), Money::fromUnits(10000));

  session->setView(CurrencyView::Alternative, told);
  // Alternative view takes the EX_RATE amount for the alternative currency in the current period.
  // Exchange rate view takes FASYS CURR_EXG_RATE and labels it to two decimals.
  EXPECT_EQ(session->displayRate(), Money::parse("1.2345").value());
  EXPECT_FALSE(session->rateLabelVisible());

  session->setView(CurrencyView::ExgRate, told);
  EXPECT_EQ(session->displayRate(), Money::parse("0.7512").value());
  EXPECT_TRUE(session->rateLabelVisible());
  EXPECT_EQ(session->rateLabel(), "(Exg.Rate :0.75)");
  EXPECT_TRUE(told.said.empty());

  // No rate for 201007: told, and the rate in force stays.
  session->changePeriod("201007", told);
  // No EX_RATE row exists for 201007. Exchange rate view needs none and says nothing, but
  // Alternative view reports the missing rate once and keeps the rate already in force.
  session->setView(CurrencyView::ExgRate, told);
  session->setView(CurrencyView::Alternative, told);
  EXPECT_EQ(told.said, std::vector<std::string>{"No such Alternate Currency code at Setup table"});
  EXPECT_EQ(session->view(), CurrencyView::Alternative);
  EXPECT_EQ(session->displayRate(), Money::parse("0.7512").value());

  session->setView(CurrencyView::Standard, told);
  EXPECT_EQ(session->displayRate(), Money::fromUnits(10000));
}

TEST_P(SessionTest, ShowReadsDateFormatLockMonthAndTheMappingSwitch) {
  struct Case {
    std::string format, zero, shown;
  };
  // Of these, only "DD/MM/YYYY" shows the zero date day first. An empty format is shown as
  // "DD/mm/yyyy".
  for (const Case& c : std::vector<Case>{{"DD/MM/YYYY", "30/12/1899", "DD/MM/YYYY"},
                                         {"MM/DD/YYYY", "12/30/1899", "MM/DD/YYYY"},
                                         {"", "12/30/1899", "DD/mm/yyyy"},
                                         {"dd/mm/yyyy", "12/30/1899", "dd/mm/yyyy"}}) {
    editFasys([&](db::Record& f) { f.set("DATE_FORMAT", c.format); });
    session->show();
    EXPECT_EQ(session->zeroDateText(), c.zero) << c.format;
    EXPECT_EQ(session->dateFormat(), c.shown) << c.format;
  }
  EXPECT_EQ(session->companyName(), "Acme Pte Ltd");
  EXPECT_EQ(session->statusTexts()[0], "User:MASTER");
  EXPECT_EQ(session->statusTexts()[1], "Prd:201006");
  // A locked month is added to the period's status text.
  editFasys([](db::Record& f) { f.set("LOCKMTH", "201004"); });
  session->show();
  EXPECT_EQ(session->statusTexts()[1], "Prd:201006 - Locked:201004");

  EXPECT_FALSE(session->dateRangeMapping());
  // The optional CUSTOM table is created here. A row with PARAMETER FINPERIOD switches date range
  // mapping on.
  store().createTable(*store().schema().find("CUSTOM"));
  db::Record c = store().newRecord("CUSTOM");
  c.set("PARAMETER", "FINPERIOD");
  store().insert(c);
  session->show();
  EXPECT_TRUE(session->dateRangeMapping());
  EXPECT_EQ(session->dateRangeMappingText(), "FINPERIOD");
}

TEST_P(SessionTest, PeriodChangeToAYearWithoutParametersWarnsAndGoesOn) {
  Told told;
  // 2011 has no FASYS row: the user is warned once, the period and year still move, and the
  // session keeps the 2010 row.
  session->changePeriod("201103", told);
  EXPECT_EQ(told.said, std::vector<std::string>{"Database Year Not Defined !"});
  EXPECT_EQ(session->period(), "201103");
  EXPECT_EQ(session->year(), "2011");
  EXPECT_EQ(session->fasys().str("YEAR"), "2010");  // the row it was on
  EXPECT_EQ(session->registerYearWarning(true), std::nullopt);

  // 2009 is before the company's first year, so both register-year warnings have text.
  session->changePeriod("200912", told);
  EXPECT_EQ(session->registerYearWarning(true), "New registered year not define!");
  EXPECT_EQ(session->registerYearWarning(false),
            "Your Login year is Less than Software registered year !");
  // A four-character period text is refused with a BusinessError.
  EXPECT_THROW(session->setPeriod("2010"), BusinessError);
}

TEST_P(SessionTest, MissingResidueLastColumnIsAddedOnOpening) {
  store().execute("ALTER TABLE FASYS DROP COLUMN RESIDUE_LAST");
  auto has = [&] {
    for (const auto& c : store().columns("FASYS"))
      if (c == "RESIDUE_LAST") return true;
    return false;
  };
  ASSERT_FALSE(has());
  // The first call puts back the dropped column. A second call finds nothing to do and still
  // returns nullopt.
  EXPECT_EQ(session->prepareCompany(), std::nullopt);
  EXPECT_TRUE(has());
  EXPECT_EQ(session->prepareCompany(), std::nullopt);
}

TEST_P(SessionTest, RightsDecideWhatTheControlCentreShows) {
  // MASTER: every button but the three always hidden, every menu item enabled, hidden
  // items still hidden, the two items tagged 999 as they were.
  auto m = controls();
  // MASTER sees every button except the three that are always hidden. Every menu item is enabled
  // unless it keeps its state, and every menu item is visible as designed except IMPORTDATA1.
  for (const auto& c : controlCentreControls()) {
    const ControlState& s = m[c.name];
    const bool alwaysHidden = c.name == "TTCapitalAllowance" || c.name == "TTRepairMaintain" ||
                              c.name == "TTTransferMovement";
    if (c.kind == Control::Kind::Button) {
      EXPECT_EQ(s.visible, !alwaysHidden) << c.name;
    } else {
      EXPECT_EQ(s.enabled, !c.keepState) << c.name;
      EXPECT_EQ(s.visible, c.visible && c.name != "IMPORTDATA1") << c.name;
    }
  }
  EXPECT_TRUE(m["TransparentButton3"].visible);
  EXPECT_FALSE(m["AuditTrail1"].enabled);

  // The service account is the one user shown IMPORTDATA1.
  session->setUser({"GLIMBERT", UserKind::Service});
  EXPECT_TRUE(controls()["IMPORTDATA1"].visible);

  // A user without rows: the controls as designed.
  session->setUser({"ANN"});
  // A user with no rights rows gets each control's designed state. Only the three always-hidden
  // buttons are left unchecked for visibility.
  auto ann = controls();
  for (const auto& c : controlCentreControls()) {
    const ControlState& s = ann[c.name];
    EXPECT_EQ(s.enabled, c.enabled) << c.name;
    if (c.name != "TTCapitalAllowance" && c.name != "TTRepairMaintain" &&
        c.name != "TTTransferMovement") {
      EXPECT_EQ(s.visible, c.visible) << c.name;
    }
  }
  EXPECT_FALSE(controls()["TransparentButton3"].visible);

  auto grant = [&](const std::string& menu, bool access, int item) {
    testing::addRightRow(store(), "ANN", menu, access, "", "", item, "T");
  };
  grant("TAssetSetup", false, 1);
  grant("QueryExpert1", false, 2);
  grant("TransparentButton3", true, 3);
  grant("TTCapitalAllowance", true, 4);
  grant("gl_account_setup", false, 5);
  // A denied row hid TAssetSetup but disabled QueryExpert1. TTCapitalAllowance stays hidden even
  // with access granted. The lower-case "gl_account_setup" row still reached GL_Account_Setup.
  // QuerySelection1, with no row, stays enabled.
  auto a = controls();
  EXPECT_FALSE(a["TAssetSetup"].visible);
  EXPECT_TRUE(a["TAssetSetup"].enabled);
  EXPECT_FALSE(a["QueryExpert1"].enabled);
  EXPECT_TRUE(a["QueryExpert1"].visible);
  EXPECT_TRUE(a["TransparentButton3"].visible);
  EXPECT_FALSE(a["TTCapitalAllowance"].visible);
  EXPECT_FALSE(a["GL_Account_Setup"].enabled);
  EXPECT_TRUE(a["QuerySelection1"].enabled);
}

TEST_P(SessionTest, ViewOnlyUsersCannotChangeData) {
  EXPECT_NO_THROW(session->requireWritable());
  UserContext u{"ANN"};
  u.viewData = "T";
  session->setUser(u);
  // The view-data flag "T" makes requireWritable refuse with "View Data Only !".
  try {
    session->requireWritable();
    FAIL();
  } catch (const BusinessError& e) {
    EXPECT_STREQ(e.what(), "View Data Only !");
  }
  // The service account is never audited, whatever its flag.
  session->setUser({"GLIMBERT", UserKind::Service, "N", "N", "T"});
  // The service account is not audited even with the same flags that make an ordinary user
  // audited.
  EXPECT_FALSE(session->audited());
  session->setUser({"ANN", UserKind::Ordinary, "N", "N", "T"});
  EXPECT_TRUE(session->audited());
  // setAuditFlag hands back the flag it replaces, here "T", and auditing then stops.
  EXPECT_EQ(session->setAuditFlag("N"), "T");
  EXPECT_FALSE(session->audited());
}

}  // namespace
}  // namespace asset8::app
