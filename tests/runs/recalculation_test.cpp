// The recalculation run: what it rewrites, what it leaves alone, what it reports.
#include "runs/recalculation.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "core/period.h"
#include "periods/calendar.h"
#include "runs/revaluation.h"
#include "runs/texts.h"
#include "runs_fixture.h"
#include "security/audit.h"

namespace asset8::runs::testing {
namespace {

using Strings = std::vector<std::string>;

class RecalculationTest : public RunsTest {
 protected:
  // A row written behind the register's back.
  void setField(const std::string& no, db::FieldName field, const db::Value& v) {
    db::Record a = asset(no);
    a.set(field, v);
    store().update(a);
  }

  RecalculationResult run(const std::string& period, bool newYear) {
    return runRecalculation(*session, prompter, progress, {period, newYear});
  }

  RecordingProgress progress;
};

// Three methods, a non-capitalised asset, leftovers of a net-book switch and a stale
// accumulated row of the new year, run for period 12 of the new year.
TEST_P(RecalculationTest, NewYearPostsEveryAssetAndLeavesNonCapitalisedAlone) {
  addSly("FA1");
  add("FA2", "SLM", 12, 1200, "201007");
  add("FA3", "SLP", 10, 12000, "201001");
  add("NC1", "NC", 0, 500, "201004");
  setField("FA1", "SLN_METHOD", "SLY");
  setField("FA1", "SLN_RESIDUAL", M(5));
  setField("FA1", "SLN_NETBOOK", M(77));
  // FA3 splits its first period over two cost centres.
  auto first = store().first(db::Read{
      "COSTCTR", {db::eq("ASSET_CODE", "FA3"), db::eq("PERIOD", "201001")}, {"COST_CENTER"}});
  ASSERT_TRUE(first);
  first->set("PERCENT", 60.0);
  store().update(*first);
  db::Record cc2 = store().newRecord("COSTCTR");
  cc2.set("ASSET_CODE", "FA3");
  cc2.set("DISPOSE_DATE", Date::zero());
  cc2.set("PERIOD", "201001");
  cc2.set("COST_CENTER", "CC2");
  cc2.set("PERCENT", 40.0);
  store().insert(cc2);
  open2011();
  db::Record stale = store().newRecord("FAACCDEP");
  stale.set("ASSET_CODE", "FA1");
  stale.set("DISPOSE_DATE", Date::zero());
  stale.set("YEAR", "2011");
  stale.set("ACC_DEP", M(99999));
  store().insert(stale);
  const db::Record nc = asset("NC1");

  const RecalculationResult r = run("201112", true);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.listed, 4);
  EXPECT_EQ(r.recalculated, 3);
  EXPECT_EQ(r.skipped, 1);
  EXPECT_EQ(session->period(), "201012");

  EXPECT_EQ(charges("FA1", "2011"), Strings(12, "100.00"));
  EXPECT_EQ(charges("FA2", "2011"),
            (Strings{"100.00", "100.00", "100.00", "100.00", "100.00", "100.00", "0.00", "0.00",
                     "0.00", "0.00", "0.00", "0.00"}));
  EXPECT_EQ(charges("FA3", "2011"), Strings(12, "100.00"));
  EXPECT_EQ(accDep("FA1", "2011"), M(900));
  EXPECT_EQ(accDep("FA2", "2011"), M(600));
  EXPECT_EQ(accDep("FA3", "2011"), M(1200));
  EXPECT_EQ(rowsOfYear("COSTCTR", "ASSET_CODE", "FA1", "2011"), 12);
  // The register keeps no split after the last period of depreciation (201106).
  EXPECT_EQ(rowsOfYear("COSTCTR", "ASSET_CODE", "FA2", "2011"), 6);
  EXPECT_EQ(rowsOfYear("COSTCTR", "ASSET_CODE", "FA3", "2011"), 24);
  EXPECT_EQ(rows("COSTCTR", {db::eq("ASSET_CODE", "FA3"), db::eq("PERIOD", "201107"),
                             db::eq("COST_CENTER", "CC2"), db::eq("PERCENT", 40.0)}),
            1);

  const db::Record fa1 = asset("FA1");
  EXPECT_EQ(fa1.str("SLN_METHOD"), "");
  EXPECT_EQ(fa1.money("SLN_RESIDUAL"), Money());
  EXPECT_EQ(fa1.money("SLN_NETBOOK"), Money());
  // The stored figures are those of the target period.
  EXPECT_EQ(fa1.money("_YTDDEP"), M(1200));
  EXPECT_EQ(fa1.money("_NETTBV"), M(3900));

  // Untouched: the row as it was, and still no schedule or split.
  EXPECT_EQ(asset("NC1").values(), nc.values());
  EXPECT_EQ(rows("DEPR", {db::eq("ASSET_CODE", "NC1")}), 0);
  EXPECT_EQ(rows("FAACCDEP", {db::eq("ASSET_CODE", "NC1")}), 0);
  EXPECT_EQ(rows("COSTCTR", {db::eq("ASSET_CODE", "NC1")}), 0);
}

// Only a new year's run rebuilds the accumulated rows of the year from nothing; the
// current period's run takes them as they stand.
TEST_P(RecalculationTest, OnlyANewYearPurgesTheAccumulatedRowsOfTheYear) {
  struct Case {
    bool newYear;
    double accDep2011;
  };
  for (const Case c : {Case{true, 900}, Case{false, 99999}}) {
    SCOPED_TRACE(c.newYear);
    store().removeWhere("FAACCDEP", {});
    addSly(c.newYear ? "NY" : "CP");
    const std::string no = c.newYear ? "NY" : "CP";
    open2011();
    db::Record stale = store().newRecord("FAACCDEP");
    stale.set("ASSET_CODE", no);
    stale.set("DISPOSE_DATE", Date::zero());
    stale.set("YEAR", "2011");
    stale.set("ACC_DEP", M(99999));
    store().insert(stale);
    // An accumulated row of the year that belongs to no asset.
    db::Record orphan = stale;
    orphan.setRowId(0);
    orphan.set("ASSET_CODE", "GONE");
    store().insert(orphan);

    EXPECT_TRUE(run("201112", c.newYear).ok());
    EXPECT_EQ(accDep(no, "2011"), M(c.accDep2011));
    EXPECT_EQ(accDep("GONE", "2011").has_value(), !c.newYear);
    store().removeWhere("FASYS", {db::eq("YEAR", "2011")});
    store().removeWhere("ASSET", {});
  }
}

// An asset that cannot be saved is listed with the reason; the others are recomputed and
// the failed one keeps every row as it was, its cost-centre copy included.
TEST_P(RecalculationTest, FailuresAreListedAndLeaveTheirAssetAsItWas) {
  addSly("FA1");
  addSly("FA3");
  addSly("BAD");
  setField("BAD", "STD_METHOD", "SLM");
  setField("BAD", "STD_ISPRORATE_FULL", "F");
  open2011();
  const db::Record bad = asset("BAD");

  const RecalculationResult r = run("201112", true);
  ASSERT_EQ(r.failed.size(), 1u);
  EXPECT_EQ(r.failed[0].key.assetNo, "BAD");
  EXPECT_EQ(r.failed[0].message, "SLM method only available by Prorate.");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.recalculated, 2);
  EXPECT_EQ(charges("FA1", "2011"), Strings(12, "100.00"));
  EXPECT_EQ(charges("FA3", "2011"), Strings(12, "100.00"));
  EXPECT_EQ(asset("BAD").values(), bad.values());
  EXPECT_EQ(rowsOfYear("DEPR", "ASSET_CODE", "BAD", "2011"), 0);
  EXPECT_EQ(rowsOfYear("COSTCTR", "ASSET_CODE", "BAD", "2011"), 0);
}

// An asset refused after it wrote its rows (on the server: after the run went on, its
// writes travelling while the next asset is worked out; on a folder: inside a batch whose
// assets take no savepoints) is still listed, with the database's reason, and the other
// assets of its batch are recomputed all the same.
TEST_P(RecalculationTest, AnAssetRefusedAfterItWroteIsListedAndTheOthersAreKept) {
  const Strings numbers{"FA1", "FA2", "FA3", "FA4", "FA5", "FA6"};
  for (const std::string& no : numbers) addSly(no);
  open2011();
  const db::Record refused = asset("FA5");
  // The asset row is the last row an asset's save writes.
  refuseRows("UPDATE", "ASSET", "ASSET_NO", "FA5");

  const RecalculationResult r = run("201112", true);
  ASSERT_EQ(r.failed.size(), 1u);
  EXPECT_EQ(r.failed[0].key.assetNo, "FA5");
  EXPECT_NE(r.failed[0].message.find("refused_asset"), std::string::npos) << r.failed[0].message;
  EXPECT_EQ(r.recalculated, 5);
  for (const std::string& no : numbers) {
    if (no == "FA5") continue;
    EXPECT_EQ(charges(no, "2011"), Strings(12, "100.00")) << no;
  }
  EXPECT_EQ(asset("FA5").values(), refused.values());
  EXPECT_EQ(rowsOfYear("DEPR", "ASSET_CODE", "FA5", "2011"), 0);
  EXPECT_EQ(progress.steps.back(), "Rec:6 of 6");
}

TEST_P(RecalculationTest, ProgressCountsTheListAndTheStatusCountsTheAssets) {
  addSly("A1");
  add("A2", "NC", 0, 100, "201004");
  addSly("A3");
  const RecalculationResult r = run("201012", false);
  EXPECT_EQ(progress.totals, std::vector<long>{3});
  EXPECT_EQ(progress.steps, (Strings{"Rec:1 of 3", "Rec:2 of 3", "Rec:3 of 3"}));
  EXPECT_EQ(progress.finished, 1);
  EXPECT_EQ(r.statusText(), "Rec:3");
  EXPECT_EQ(recordOfText(12, 340), "Rec:12 of 340");
}

// The working period goes back to what it was when the run stops on an error, and the
// asset recomputed before the error stays recomputed.
TEST_P(RecalculationTest, AnErrorOfTheRunGivesTheWorkingPeriodBack) {
  addSly("A1");
  addSly("A2");
  open2011();
  progress.failAt = 2;
  EXPECT_THROW(run("201112", true), std::runtime_error);
  EXPECT_EQ(session->period(), "201012");
  EXPECT_EQ(session->fasys().str("YEAR"), "2010");
  EXPECT_EQ(progress.finished, 1);
  EXPECT_EQ(charges("A1", "2011"), Strings(12, "100.00"));
  EXPECT_EQ(rowsOfYear("DEPR", "ASSET_CODE", "A2", "2011"), 0);
}

TEST_P(RecalculationTest, CurrentPeriodAsksLogsOnceAndGivesTheAuditFlagBack) {
  addSly("A1");
  asClerk("N", "T");
  const auto before = auditHeaders("Update Asset Record");

  EXPECT_FALSE(recalculateCurrentPeriod(*session, prompter, progress));
  EXPECT_TRUE(prompter.saidText(texts::kRecalculateCurrentQuestion));
  EXPECT_EQ(auditHeaders("Recalculate Asset For Current Period"), 0);

  prompter.answers = {true};
  const auto r = recalculateCurrentPeriod(*session, prompter, progress);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->period, "201012");
  EXPECT_EQ(r->recalculated, 1);
  EXPECT_EQ(auditHeaders("Recalculate Asset For Current Period"), 1);
  EXPECT_EQ(auditHeaders("Update Asset Record"), before);  // the run itself is not logged
  EXPECT_EQ(session->user().audit, "T");
  security::logOperation(*session, "Asset Setup Log In");
  EXPECT_EQ(auditHeaders("Asset Setup Log In"), 1);

  // A view-only user is refused before anything is asked or changed.
  asClerk("T", "T");
  prompter.said.clear();
  EXPECT_EQ(refusal([&] { recalculateCurrentPeriod(*session, prompter, progress); }),
            "View Data Only !");
  EXPECT_TRUE(prompter.said.empty());
  EXPECT_EQ(refusal([&] { run("201012", false); }), "View Data Only !");
}

// A charge set by hand on the "Depreciation Adjustment" grid is kept by the run, and so
// are the stored figures that count it.
TEST_P(RecalculationTest, AHandSetChargeSurvivesTheRecalculation) {
  addSly("FA1");
  setManualAmount(*assets, key("FA1"), "201006", M(250));
  EXPECT_EQ(charges("FA1", "2010")[5], "250.00");
  EXPECT_EQ(asset("FA1").money("_YTDDEP"), M(1050));

  prompter.answers = {true};
  ASSERT_TRUE(recalculateCurrentPeriod(*session, prompter, progress));
  EXPECT_EQ(charges("FA1", "2010")[5], "250.00");
  EXPECT_EQ(asset("FA1").money("_YTDDEP"), M(1050));
  const auto grid = manualPeriods(*assets, key("FA1"));
  ASSERT_EQ(grid.size(), 12u);
  EXPECT_TRUE(grid[5].IS_ADJUSTED);
  EXPECT_EQ(grid[5].ADJUSTED_AMOUNT, M(250));
  EXPECT_FALSE(grid[6].IS_ADJUSTED);

  // Any save through the register keeps it: for the working year and from the start year.
  for (const bool fromStartYear : {false, true}) {
    assets->recompute(key("FA1"), fromStartYear);
    EXPECT_EQ(charges("FA1", "2010")[5], "250.00") << fromStartYear;
    EXPECT_EQ(asset("FA1").money("_YTDDEP"), M(1050)) << fromStartYear;
  }

  clearManualAmount(*assets, key("FA1"), "201006");
  EXPECT_EQ(charges("FA1", "2010")[5], "100.00");
  EXPECT_EQ(asset("FA1").money("_YTDDEP"), M(900));
  EXPECT_EQ(refusal([&] { setManualAmount(*assets, key("FA1"), "201206", M(1)); }),
            "Asset FA1 has no depreciation for period 201206.");
}

// Generated assets starting in the working year, mostly prorated: the save that makes
// them, the recalculation run, a plain edit and F12 must all post the same rows.
TEST_P(RecalculationTest, OneScheduleWhicheverRoadSavedIt) {
  std::mt19937 rng(14);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const char* methods[] = {"SLY", "SLP", "SLM"};
  std::map<std::string, Strings> saved;
  for (int n = 1; n <= 36; ++n) {
    const std::string no = "G" + std::to_string(n);
    const char* method = methods[pick(0, 2)];
    const double factor = method[2] == 'Y'   ? pick(2, 10)
                          : method[2] == 'P' ? pick(5, 40)
                                             : pick(12, 120);
    const char* convention = method[2] != 'M' && n % 4 == 0 ? "F" : "P";
    add(no, method, factor, pick(10000, 100000000) / 100.0, period::make(2010, pick(1, 12)),
        convention);
    saved[no] = charges(no, "2010");
  }
  auto same = [&](const char* road) {
    for (const auto& [no, rows] : saved) EXPECT_EQ(charges(no, "2010"), rows) << road << " " << no;
  };
  run("201012", false);
  same("recalculation");
  for (const auto& [no, rows] : saved) assets->recompute(key(no), false);
  same("edit");
  for (const auto& [no, rows] : saved) {
    prompter.answers = {true, true};  // recalculate, and update the first-period amount
    ASSERT_TRUE(assets->recalculate(key(no))) << no;
  }
  same("F12");
  run("201012", false);
  same("recalculation after F12");
}

ASSET8_ON_BOTH_BACKENDS(RecalculationTest);

}  // namespace
}  // namespace asset8::runs::testing
