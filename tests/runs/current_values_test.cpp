// The current-values run: its figures, its lock between workstations.
#include "runs/current_values.h"

#include <gtest/gtest.h>

#include "runs/revaluation.h"
#include "runs/texts.h"
#include "runs_fixture.h"

namespace asset8::runs::testing {
namespace {

TEST(CurrentValuesFigures, NothingDepreciatedGivesZeroEverywhere) {
  struct Case {
    double cost, transactions, broughtForward, opening, ytd;
    CurrentValues expected;
  };
  const Case cases[] = {
      // Not depreciated yet: no net book value either.
      {6000, 0, 0, 0, 0, {}},
      {6000, 500, 0, 0, 0, {}},
      // The opening adjustment counts as accumulated depreciation; the year's charges are
      // subtracted from the book value but not added to the accumulated figure.
      {6000, 0, 900, 0, 600, {M(4500), M(900), M(600)}},
      {6000, 0, 900, 50, 600, {M(4450), M(950), M(600)}},
      {6000, 1200, 900, 0, 600, {M(5700), M(900), M(600)}},
      // Amounts that cancel out are "nothing" as well.
      {6000, 0, 100, 0, -100, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(
        currentValuesOf(M(c.cost), M(c.transactions), M(c.broughtForward), M(c.opening), M(c.ytd)),
        c.expected)
        << c.cost << " " << c.transactions << " " << c.broughtForward << " " << c.opening << " "
        << c.ytd;
}

class CurrentValuesTest : public RunsTest {
 protected:
  CurrentValues stored(const std::string& no) {
    const db::Record a = asset(no);
    return {a.money("_NETTBV"), a.money("_ACCYTDDEP"), a.money("_YTDDEP")};
  }
  RecordingProgress progress;
};

TEST_P(CurrentValuesTest, WritesTheSummaryOfEveryAssetAtTheWorkingPeriod) {
  addSly("FA1");
  addSly("LATE", "201105");  // starts after the working period: nothing yet
  // 2011 posted for FA1 with an opening adjustment and a transaction before the period.
  db::Record fasys = store().first(db::Read{"FASYS", {db::eq("YEAR", "2010")}}).value();
  fasys.set("YEAR", "2011");
  fasys.setRowId(0);
  store().insert(fasys);
  session->setPeriod("201106");
  assets = std::make_unique<reg::AssetRegister>(*session, prompter);
  RevaluationTransactions(*assets).add(key("FA1"), {{"PERIOD", db::Value("201101")},
                                                    {"REV_AMOUNT", db::Value("1200")},
                                                    {"NUMMTH", db::Value("12")}});
  auto opening =
      store().first(db::Read{"DEPR", {db::eq("ASSET_CODE", "FA1"), db::eq("PERIOD", "201001")}});
  ASSERT_TRUE(opening);
  opening->set("AMT_ADJUST", M(50));
  store().update(*opening);
  // The register's snapshot includes the year's charges in the accumulated figure.
  EXPECT_EQ(asset("FA1").money("_ACCYTDDEP"), M(900 + 1200));

  const CurrentValuesResult r = runCurrentValues(*session, prompter, progress);
  EXPECT_TRUE(r.ran);
  EXPECT_EQ(r.assets, 2);
  // acc = 900 + 50; ytd = six months of 100 + 100; cost = 6000 + 1200.
  EXPECT_EQ(stored("FA1"), (CurrentValues{M(7200 - 950 - 1200), M(950), M(1200)}));
  EXPECT_EQ(stored("LATE"), CurrentValues{});
  EXPECT_EQ(progress.starts, std::vector<std::string>{"Preparing for calculation.."});
  EXPECT_EQ(progress.steps, (std::vector<std::string>{"Calculating for ASSET NO : FA1",
                                                      "Calculating for ASSET NO : LATE"}));
  EXPECT_EQ(progress.finished, 1);

  // A second run finds nothing to change.
  EXPECT_EQ(runCurrentValues(*session, prompter, progress).updated, 0);
}

// A second workstation is told and changes nothing; the lock goes with the run, also when
// the run ends by an error.
TEST_P(CurrentValuesTest, OneWorkstationAtATime) {
  addSly("FA1");
  const CurrentValues before = stored("FA1");
  {
    auto other = workstation();
    app::CompanyConnection b = other->openCompany("ACME");
    auto held = b.store->lockExclusive(texts::kLockTable);
    const CurrentValuesResult r = runCurrentValues(*session, prompter, progress);
    EXPECT_FALSE(r.ran);
    EXPECT_EQ(prompter.said, std::vector<std::string>{std::string(texts::kSomebodyRunning)});
    EXPECT_EQ(stored("FA1"), before);
    EXPECT_TRUE(progress.steps.empty());
  }
  progress.failAt = 1;
  EXPECT_THROW(runCurrentValues(*session, prompter, progress), std::runtime_error);
  EXPECT_EQ(progress.finished, 1);
  progress.failAt = 0;
  EXPECT_TRUE(runCurrentValues(*session, prompter, progress).ran);
  EXPECT_EQ(stored("FA1"), (CurrentValues{M(5100), M(0), M(900)}));
}

ASSET8_ON_BOTH_BACKENDS(CurrentValuesTest);

}  // namespace
}  // namespace asset8::runs::testing
