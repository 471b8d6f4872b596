// The current-values run: its figures, its lock between workstations.
#include "runs/current_values.h"

#include <gtest/gtest.h>

#include "runs/revaluation.h"
#include "runs/texts.h"
#include "runs_fixture.h"

namespace asset8::runs::testing {
namespace {

// _NETTBV, _ACCYTDDEP, _YTDDEP of an asset row.
struct Figures {
  Money NETTBV, ACCYTDDEP, YTDDEP;
  friend bool operator==(const Figures&, const Figures&) = default;
};

void PrintTo(const Figures& f, std::ostream* os) {
  *os << f.NETTBV.toString(2) << " / " << f.ACCYTDDEP.toString(2) << " / " << f.YTDDEP.toString(2);
}

class CurrentValuesTest : public RunsTest {
 protected:
  Figures stored(const std::string& no) {
    const db::Record a = asset(no);
    return {a.money("_NETTBV"), a.money("_ACCYTDDEP"), a.money("_YTDDEP")};
  }
  void openingAdjustment(const std::string& no, const std::string& period, double amount) {
    auto row = store().first(
        db::Read{"DEPR", {db::eq("ASSET_CODE", no), db::eq("PERIOD", period)}, {"PERIOD"}});
    ASSERT_TRUE(row);
    row->set("AMT_ADJUST", M(amount));
    store().update(*row);
  }
  RecordingProgress progress;
};

TEST_P(CurrentValuesTest, WritesTheSummaryOfEveryAssetAtTheWorkingPeriod) {
  addSly("FA1");
  addSly("LATE", "201108");  // starts after the working period: nothing yet
  addSly("EVEN");
  // 2011 posted for FA1 with a transaction before the period and an opening adjustment.
  db::Record fasys = store().first(db::Read{"FASYS", {db::eq("YEAR", "2010")}}).value();
  fasys.set("YEAR", "2011");
  fasys.setRowId(0);
  store().insert(fasys);
  session->setPeriod("201106");
  assets = std::make_unique<reg::AssetRegister>(*session, prompter);
  RevaluationTransactions transactions(*assets);
  transactions.add(key("FA1"), {{"PERIOD", db::Value("201101")},
                                {"REV_AMOUNT", db::Value("1200")},
                                {"NUMMTH", db::Value("12")}});
  session->setPeriod("201012");
  openingAdjustment("FA1", "201001", 50);
  openingAdjustment("EVEN", "201001", -900);
  session->setPeriod("201106");
  // The register's snapshot includes the year's charges in the accumulated figure.
  EXPECT_EQ(asset("FA1").money("_ACCYTDDEP"), M(900 + 1200));

  const CurrentValuesResult r = runCurrentValues(*session, prompter, progress);
  EXPECT_TRUE(r.ran);
  EXPECT_EQ(r.assets, 3);
  // acc = 900 + 50; ytd = six months of 100 + 100; cost = 6000 + 1200.
  EXPECT_EQ(stored("FA1"), (Figures{M(7200 - 950 - 1200), M(950), M(1200)}));
  EXPECT_EQ(stored("LATE"), Figures{});
  EXPECT_EQ(progress.starts, std::vector<std::string>{"Preparing for calculation.."});
  EXPECT_EQ(progress.steps, (std::vector<std::string>{"Calculating for ASSET NO : EVEN",
                                                      "Calculating for ASSET NO : FA1",
                                                      "Calculating for ASSET NO : LATE"}));
  EXPECT_EQ(progress.finished, 1);

  // EVEN in its own year: 900 charged, -900 brought in, which shows as nothing.
  session->setPeriod("201012");
  EXPECT_TRUE(runCurrentValues(*session, prompter, progress).ran);
  EXPECT_EQ(stored("EVEN"), Figures{});
  EXPECT_EQ(stored("FA1"), (Figures{M(6000 - 50 - 900), M(50), M(900)}));
}

// A second workstation is told and changes nothing; the lock goes with the run, also when
// the run ends by an error.
TEST_P(CurrentValuesTest, OneWorkstationAtATime) {
  addSly("FA1");
  const Figures before = stored("FA1");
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
  EXPECT_EQ(stored("FA1"), (Figures{M(5100), M(0), M(900)}));
}

ASSET8_ON_BOTH_BACKENDS(CurrentValuesTest);

}  // namespace
}  // namespace asset8::runs::testing
