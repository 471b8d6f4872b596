// Cost centre allocation: the split of a period, its spreading over the year and the grid
// that holds it while it is edited.
#include "transactions/cost_allocation.h"

#include <gtest/gtest.h>

#include "register/register_fixture.h"
#include "setup/common.h"

namespace asset8::transactions {
namespace {

using reg::testing::M;
using reg::testing::refusal;

// Fixture with three cost centre codes under COS, the working period 201009 and one asset, FA0001,
// whose stored split begins as all of it on CC1.
class CostAllocationTest : public reg::testing::RegisterTest {
 protected:
  void SetUp() override {
    RegisterTest::SetUp();
    // When the base set-up skips the test, no codes, period or asset are added.
    if (IsSkipped()) return;
    // Only these three codes exist under COS, which is why addRow("NOPE", ...) below is refused.
    for (const char* c : {"CC1", "CC2", "CC3"}) code("COS", c);
    // The screen opens on this period; the spin test expects 201009 before any asset is selected.
    period("201009");
    // 2 400 over 2 years from 200912: the last period is 201111.
    add("FA0001", {{"STD_METHOD", "SLY"},
                   {"DEP_FACTOR", "2"},
                   {"STD_ISPRORATE_FULL", "P"},
                   {"PURCHASE_COST", M(2400)},
                   {"COST_CTR", "CC1"},
                   {"START_DEPR", "200912"}});
  }

  // PERIOD=COST_CENTER:PERCENT of the asset's stored split, in key order.
  std::vector<std::string> split(const std::string& from, const std::string& to) {
    std::vector<std::string> out;
    // Both bounds are inclusive (Ge and Le), so split(p, p) reads the rows of period p alone.
    store().each(db::Read{"COSTCTR",
                          {db::eq("ASSET_CODE", "FA0001"),
                           {"PERIOD", db::Condition::Op::Ge, from},
                           {"PERIOD", db::Condition::Op::Le, to}},
                          {"PERIOD", "COST_CENTER"}},
                 [&](const db::Record& r) {
                   // The percent is shown with no decimals, so a stored 60.0 reads as "60".
                   out.push_back(r.str("PERIOD") + "=" + r.str("COST_CENTER") + ":" +
                                 Money::fromDouble(r.dbl("PERCENT")).toString(0));
                   return true;
                 });
    return out;
  }

  // The change goes straight to the store, and the tests call select() again afterwards so the
  // screen reads the changed row.
  void retireIn(const std::string& p) {
    auto a = asset("FA0001");
    a.set("RETIRE_DATE", p);
    store().update(a);
  }
};

TEST_P(CostAllocationTest, SaveTakesSplitsOfExactlyHundredPercent) {
  // Before any edit, the stored split of the working period puts all of the asset on CC1.
  EXPECT_EQ(split("201009", "201009"), std::vector<std::string>{"201009=CC1:100"});
  CostAllocation screen(*session, prompter);
  screen.select(reg::AssetKey::live("FA0001"));
  EXPECT_EQ(screen.grid(), (reg::SplitList{{"CC1", 100.0}}));
  EXPECT_TRUE(screen.saveEnabled());

  // The rows keyed into an emptied grid, and the refusal save gives; an empty string means the
  // save is accepted.
  struct Case {
    std::vector<std::pair<std::string, double>> rows;
    std::string refusal;
  };
  // Traced sums: 60+30=90 and 60+40.01=100.01 are refused, while 33.33+33.33+33.34=100 and 60+40
  // pass, so the total must land on 100 exactly.
  for (const Case& c : std::vector<Case>{
           {{{"CC1", 60}, {"CC2", 30}}, std::string(kMustBe100)},
           {{{"CC1", 60}, {"CC2", 40.01}}, std::string(kMustBe100)},
           {{{"CC1", 33.33}, {"CC2", 33.33}, {"CC3", 33.34}}, ""},
           {{{"CC1", 60}, {"CC2", 40}}, ""},
           {{{"CC2", 100}}, ""},
       }) {
    // close() empties the grid, so the rows of one case never carry into the next.
    screen.close();
    for (const auto& [centre, percent] : c.rows) screen.addRow(centre, percent);
    EXPECT_EQ(refusal([&] { screen.save(); }), c.refusal);
  }
  // The last case saved CC2:100 for 201009 only; 201010 keeps the stored CC1 split, so save writes
  // just the screen's period.
  EXPECT_EQ(split("201009", "201010"),
            (std::vector<std::string>{"201009=CC2:100", "201010=CC1:100"}));
  // A cost centre twice in the grid breaks the work table's key.
  EXPECT_THROW(screen.addRow("CC2", 5), KeyViolation);
  // A code that is not set up under COS is refused with the common invalid-code text.
  EXPECT_EQ(refusal([&] { screen.addRow("NOPE", 5); }), setup::kInvalidCode);
}

TEST_P(CostAllocationTest, AllocateStopsAtRetirementOrDisposal) {
  CostAllocation screen(*session, prompter);
  screen.select(reg::AssetKey::live("FA0001"));
  // Nothing has been saved since the asset was selected, so allocating is refused.
  EXPECT_EQ(refusal([&] { screen.allocate(); }), kSaveBeforeAllocate);
  screen.close();
  screen.addRow("CC1", 60);
  screen.addRow("CC2", 40);
  // A grid that has been edited but not yet saved is refused in the same way.
  EXPECT_EQ(refusal([&] { screen.allocate(); }), kSaveBeforeAllocate);
  screen.save();
  EXPECT_TRUE(screen.allocateEnabled());
  // Setting CC2 to the 40 it already holds still counts as an edit.
  screen.setPercent("CC2", 40);
  EXPECT_FALSE(screen.allocateEnabled()) << "an edit of the grid asks for a save first";
  screen.save();

  // Retiring in the eleventh period: the ninth to the eleventh take the split.
  retireIn("201011");
  // Selecting again reads the new RETIRE_DATE; the save then makes allocation possible.
  screen.select(reg::AssetKey::live("FA0001"));
  screen.save();
  screen.allocate();
  // The 60/40 split is spread over 201009 to 201011, the retirement period included; 201012 gets
  // no rows.
  EXPECT_EQ(split("201009", "201012"),
            (std::vector<std::string>{"201009=CC1:60", "201009=CC2:40", "201010=CC1:60",
                                      "201010=CC2:40", "201011=CC1:60", "201011=CC2:40"}));
  EXPECT_FALSE(screen.allocateEnabled());

  // Disposed in the eleventh: the ninth and the tenth.
  auto a = asset("FA0001");
  a.set("DISPOSE_PERIOD", "201011");
  a.set("RETIRE_DATE", "201111");
  store().update(a);
  // The disposed record's key: asset number, zero date, disposal period 201011.
  screen.select({"FA0001", Date::zero(), "201011"});
  screen.close();
  screen.addRow("CC3", 100);
  screen.save();
  screen.allocate();
  // No 201011 rows and none of the earlier 60/40 rows remain, so the disposal period itself is
  // left out of the spread.
  EXPECT_EQ(split("201009", "201012"),
            (std::vector<std::string>{"201009=CC3:100", "201010=CC3:100"}));
  screen.setPeriod("201011");
  // For the disposed record, its disposal period cannot be saved.
  EXPECT_FALSE(screen.saveEnabled());
}

TEST_P(CostAllocationTest, SaveOffersOnlyPeriodsTheAssetDepreciatesIn) {
  CostAllocation screen(*session, prompter);
  screen.select(reg::AssetKey::live("FA0001"));
  // 201111 is the last period and 201112 lies past it; 200901 comes before the 200912 start yet
  // can still be saved.
  for (auto [p, enabled] : {std::pair{"201111", true}, {"201112", false}, {"200901", true}}) {
    screen.setPeriod(p);
    EXPECT_EQ(screen.saveEnabled(), enabled) << p;
  }
  // With the retire date emptied, the working period can no longer be saved, and save gives a
  // refusal.
  retireIn("");
  screen.select(reg::AssetKey::live("FA0001"));
  EXPECT_FALSE(screen.saveEnabled());
  EXPECT_NE(refusal([&] { screen.save(); }), "");
}

TEST_P(CostAllocationTest, SpinButtonsCrossTheYear) {
  CostAllocation screen(*session, prompter);
  // With no asset selected, the step leaves the period unchanged.
  screen.stepPeriod(1);
  EXPECT_EQ(screen.period(), "201009") << "nothing happens without an asset";
  screen.select(reg::AssetKey::live("FA0001"));
  screen.setPeriod("201012");
  // 201012 plus one step is 201101, across the year boundary; two steps back from there reach
  // 201011.
  screen.stepPeriod(1);
  EXPECT_EQ(screen.period(), "201101");
  screen.stepPeriod(-1);
  screen.stepPeriod(-1);
  EXPECT_EQ(screen.period(), "201011");
  // The grid shows the stored split of the period that was stepped to.
  EXPECT_EQ(screen.grid(), (reg::SplitList{{"CC1", 100.0}}));
}

TEST_P(CostAllocationTest, DeletingARowAsksChecksTheRightAndKeepsTheLast) {
  asClerk();
  // The clerk gets TTCostCentres with the last flag N, and a confirmed removal below is refused
  // for lack of the delete right.
  right("TTCostCentres", "Y", "N");
  CostAllocation screen(*session, prompter);
  screen.select(reg::AssetKey::live("FA0001"));
  screen.addRow("CC2", 0);
  // Answering No to the question removes nothing and returns false.
  prompter.answers = {false};
  EXPECT_FALSE(screen.removeRow("CC2"));
  EXPECT_EQ(prompter.said.back(), kDeleteCostCentreQuestion);
  prompter.answers = {true};
  EXPECT_EQ(refusal([&] { screen.removeRow("CC2"); }), "Cost Centre Delete Access Denied!");

  session->setUser({"MASTER", app::UserKind::Master});
  // One Yes for the removal of CC2, and one for the attempt on CC1.
  prompter.answers = {true, true};
  EXPECT_TRUE(screen.removeRow("CC2"));
  // CC1 is now the only row, so it is kept even though the removal was confirmed.
  EXPECT_FALSE(screen.removeRow("CC1"));
  EXPECT_EQ(screen.grid().size(), 1u);
}

TEST_P(CostAllocationTest, RightsAndViewOnly) {
  // A clerk whose data is view-only gets a read-only screen, and save is refused.
  asClerk("T");
  {
    CostAllocation screen(*session, prompter);
    EXPECT_TRUE(screen.readOnly());
    screen.select(reg::AssetKey::live("FA0001"));
    EXPECT_EQ(refusal([&] { screen.save(); }), app::kViewDataOnly);
  }
  asClerk();
  // With TTCostCentres set to N, the screen is read-only and save is refused for lack of write
  // access.
  right("TTCostCentres", "N");
  CostAllocation screen(*session, prompter);
  EXPECT_TRUE(screen.readOnly());
  screen.select(reg::AssetKey::live("FA0001"));
  EXPECT_EQ(refusal([&] { screen.save(); }), "Cost Allocate Write Access Denied!");
  // Opening the screen records a log-in entry in the audit trail, and that entry is still the last
  // one after the refused save.
  EXPECT_EQ(auditOperations().back(), "Cost Allocate Log in ");
}

// Two users allocating at once keep their own grids.
TEST_P(CostAllocationTest, TwoUsersKeepTheirOwnGrids) {
  // A second session on the same store, for another user in the same working period.
  app::Session other(store(), "ACME");
  other.setUser({"GLIMBERT", app::UserKind::Service});
  other.setPeriod("201009");
  CostAllocation mine(*session, prompter);
  CostAllocation theirs(other, prompter);
  mine.select(reg::AssetKey::live("FA0001"));
  mine.close();
  mine.addRow("CC2", 50);
  mine.addRow("CC3", 50);
  theirs.select(reg::AssetKey::live("FA0001"));  // loading empties only their own grid
  EXPECT_EQ(mine.grid(), (reg::SplitList{{"CC2", 50.0}, {"CC3", 50.0}}));
  EXPECT_EQ(theirs.grid(), (reg::SplitList{{"CC1", 100.0}}));
  // Their screen closes without saving, which leaves both the store and this test's own grid
  // alone.
  theirs.close();
  // The saved split is the 50/50 that this test's own grid holds.
  mine.save();
  EXPECT_EQ(split("201009", "201009"),
            (std::vector<std::string>{"201009=CC2:50", "201009=CC3:50"}));
}

// Runs every test of the fixture on each of the two storage backends.
ASSET8_ON_BOTH_BACKENDS(CostAllocationTest);

}  // namespace
}  // namespace asset8::transactions
