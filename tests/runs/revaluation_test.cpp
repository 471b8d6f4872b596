// Revaluation and adjustment transactions, the opening adjustment and their recompute.
#include "runs/revaluation.h"

#include <gtest/gtest.h>

#include "runs/texts.h"
#include "runs_fixture.h"
#include "support/rights_row.h"

namespace asset8::runs::testing {
namespace {

using Strings = std::vector<std::string>;

// Expands (count, text) pairs into one flat list in order, so {{3, "0.00"}, {3, "100.00"}} gives
// six strings; a count of 0 adds nothing.
Strings repeat(std::initializer_list<std::pair<int, const char*>> runs) {
  Strings out;
  for (auto [n, v] : runs) out.insert(out.end(), static_cast<size_t>(n), v);
  return out;
}

class RevaluationTest : public RunsTest {
 protected:
  void SetUp() override {
    RunsTest::SetUp();
    if (IsSkipped()) return;
    // Built only after the base SetUp, which creates the register it is bound to; on a skipped
    // backend it stays null.
    transactions = std::make_unique<RevaluationTransactions>(*assets);
  }

  // The parameters of 2011 and the working period moved into it.
  void workIn2011(const std::string& p = "201106") {
    // Copies the 2010 parameter row into 2011, clearing the copied row id before the insert, then
    // moves the session into the new year.
    auto fasys = store().first(db::Read{"FASYS", {db::eq("YEAR", "2010")}}).value();
    fasys.set("YEAR", "2011");
    fasys.setRowId(0);
    store().insert(fasys);
    session->setPeriod(p);
  }

  // Wraps each field and text pair as a db::Value, in the order given.
  static setup::Changes changes(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    setup::Changes out;
    for (auto [f, v] : pairs) out.emplace_back(f, db::Value(v));
    return out;
  }

  std::unique_ptr<RevaluationTransactions> transactions;
};

// 1 200.00 from 201007 over 12 periods: NUMMTH sets the monthly amount, end_period the
// range; without an end period the amount runs to the asset's retirement period.
TEST_P(RevaluationTest, ATransactionIsSpreadFromItsPeriodToItsEnd) {
  addSly("FA1");
  // No ASSET_NO_SUB is keyed, so the first sub number 0001 is taken; 1 200 / NUMMTH 12 gives the
  // monthly 100.
  const db::Record row = transactions->add(key("FA1"), changes({{"PERIOD", "201007"},
                                                                {"REV_AMOUNT", "1200"},
                                                                {"NUMMTH", "12"},
                                                                {"end_period", "201106"},
                                                                {"REMARKS", "Roof"}}));
  EXPECT_EQ(row.str("ASSET_NO_SUB"), "0001");
  EXPECT_EQ(row.str("YEAR"), "2010");
  EXPECT_EQ(row.money("MTH_AMOUNT"), M(100));
  EXPECT_EQ(row.money("ACC_AMOUNT"), M(60));  // 1 200 / 60 periods x 3 before it
  // The base charge is 6 000 / 60 = 100 from 201004; from 201007 the 100 of the transaction is
  // added, giving 200.
  EXPECT_EQ(charges("FA1", "2010"), repeat({{3, "0.00"}, {3, "100.00"}, {6, "200.00"}}));
  // 3 x 100 + 6 x 200 = 1 500.
  EXPECT_EQ(asset("FA1").money("_YTDDEP"), M(1500));

  workIn2011();
  // An edit with no changes still rewrites the 2011 rows: 200 up to the end period 201106, then
  // the base 100.
  transactions->edit(key("FA1"), "0001", {});
  EXPECT_EQ(charges("FA1", "2011"), repeat({{6, "200.00"}, {6, "100.00"}}));

  transactions->edit(key("FA1"), "0001", changes({{"end_period", ""}}));
  EXPECT_EQ(charges("FA1", "2011"), Strings(12, "200.00"));

  // Removing the only transaction leaves just the base charge and an empty list.
  transactions->remove(key("FA1"), "0001");
  EXPECT_EQ(charges("FA1", "2011"), Strings(12, "100.00"));
  EXPECT_TRUE(transactions->list(key("FA1")).empty());
}

// NUMMTH 0: what is left of the life after the transaction's period takes it.
TEST_P(RevaluationTest, WithoutANumberOfPeriodsTheRestOfTheLifeTakesIt) {
  addSly("FA1", "201001");  // 60 periods, 201001 to 201412
  workIn2011();
  const db::Record row = transactions->add(
      key("FA1"), changes({{"PERIOD", "201101"}, {"REV_AMOUNT", "4800"}, {"NUMMTH", "0"}}));
  EXPECT_EQ(row.money("MTH_AMOUNT"), M(100));  // 4 800 / 48
  EXPECT_EQ(row.money("ACC_AMOUNT"), M(960));  // 4 800 / 60 x 12
  // The base 6 000 / 60 = 100 plus the transaction's 100.
  EXPECT_EQ(charges("FA1", "2011"), Strings(12, "200.00"));
}

TEST_P(RevaluationTest, NumberingPeriodsAndRefusals) {
  addSly("FA1");
  EXPECT_EQ(transactions->nextSub(key("FA1")), "0001");
  transactions->add(key("FA1"), changes({{"REV_DATE", "2010-08-20"}, {"REV_AMOUNT", "10"}}));
  transactions->add(key("FA1"), changes({{"ASSET_NO_SUB", "0010"}, {"PERIOD", "201009"}}));
  const auto list = transactions->list(key("FA1"));
  ASSERT_EQ(list.size(), 2u);
  // The period follows the date as the company's revaluation option says.
  EXPECT_EQ(list[0].str("PERIOD"), "201008");
  EXPECT_EQ(list[0].str("YEAR"), "2010");
  // One past the highest sub number (0010), not one past the count of transactions.
  EXPECT_EQ(transactions->nextSub(key("FA1")), "0011");

  struct Case {
    setup::Changes changes;
    std::string refusal;
  };
  // Each case is added on its own and must give exactly this text; the REV_AMOUNT-only case has no
  // period at all.
  const Case cases[] = {
      {changes({{"PERIOD", "201007"}, {"end_period", "201006"}}),
       "The end period 201006 is before the period 201007."},
      {changes({{"PERIOD", "2010"}}), "Period must in 999999 format !"},
      {changes({{"PERIOD", "201013"}}), "Invalid Period !"},
      {changes({{"REV_AMOUNT", "5"}}), "Period must in 999999 format !"},
      {changes({{"PERIOD", "201007"}, {"NUMMTH", "-1"}}),
       "The number of periods to spread over cannot be negative."},
      {changes({{"PERIOD", "201007"}, {"ACC_AMOUNT", "5"}}),
       "ACC_AMOUNT of a transaction is not keyed in"},
      {changes({{"PERIOD", "201007"}, {"ASSET_NO_SUB", "0010"}}),
       "Sub No 0010 of asset FA1 is there already."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusal([&] { transactions->add(key("FA1"), c.changes); }), c.refusal);
  EXPECT_EQ(refusal([&] {
              transactions->add(key("NOPE"), changes({{"PERIOD", "201007"}}));
            }),
            "Asset NOPE not found");
  EXPECT_EQ(refusal([&] { transactions->edit(key("FA1"), "0099", {}); }),
            "Asset FA1 has no transaction 0099");
  // None of the refused adds or edits left a row behind.
  EXPECT_EQ(transactions->list(key("FA1")).size(), 2u);

  asClerk("T", "N");
  // A viewData flag of "T" makes the clerk view-only, so even a removal is refused.
  EXPECT_EQ(refusal([&] { transactions->remove(key("FA1"), "0001"); }), "View Data Only !");
  // A clerk who may not write on the register's revaluation page.
  asClerk("N", "N");
  // Delete is "Y" here, yet the removal is refused because write is "N".
  asset8::testing::addRightRow(store(), "CLERK", "AssetRevaluation1", true, "N", "Y", 1);
  EXPECT_FALSE(transactions->writable());
  EXPECT_EQ(refusal([&] { transactions->remove(key("FA1"), "0001"); }),
            "Asset Revaluation Write Access Denied!");
  EXPECT_EQ(transactions->list(key("FA1")).size(), 2u);
}

// The opening adjustment is deducted from what is left to depreciate and counted in the
// accumulated depreciation; without the row of the start year nothing is stored.
TEST_P(RevaluationTest, OpeningAdjustment) {
  // 1 200 over 12 periods from 201001, a charge of 100 a month.
  add("SHORT", "SLM", 12, 1200, "201001");
  OpeningAdjustment shown = openingAdjustment(*assets, key("SHORT"));
  // Before any adjustment, both figures read as zero.
  EXPECT_EQ(shown.computed, Money());
  EXPECT_EQ(shown.adjusted, Money());

  const OpeningAdjustment set = setOpeningAdjustment(*assets, key("SHORT"), M(300));
  EXPECT_EQ(set.adjusted, M(300));
  EXPECT_EQ(set.adjustedAccumulated(), M(300));
  // The 300 leaves 1 200 - 300 = 900 to depreciate, 9 periods of 100; the last three periods
  // charge nothing.
  EXPECT_EQ(charges("SHORT", "2010"), repeat({{9, "100.00"}, {3, "0.00"}}));
  const db::Record a = asset("SHORT");
  // 1 200 - 300 - 900 = 0, since the fixture sets the residual to 0.
  EXPECT_EQ(a.money("_NETTBV"), Money());
  shown = openingAdjustment(*assets, key("SHORT"));
  EXPECT_EQ(shown.adjusted, M(300));
  EXPECT_EQ(shown.computed, Money());

  // An asset whose start year has no rows.
  add("OLD", "SLY", 5, 6000, "200904");
  // Dropping the 2009 rows leaves the start year without rows; the snapshots before and after show
  // the refusal changed nothing.
  store().removeWhere("DEPR", {db::eq("ASSET_CODE", "OLD"), db::eq("YEAR", "2009")});
  const auto before = store().read(db::Read{"DEPR", {db::eq("ASSET_CODE", "OLD")}, {"PERIOD"}});
  EXPECT_EQ(refusal([&] { setOpeningAdjustment(*assets, key("OLD"), M(10)); }),
            texts::kNoAccDeprRow);
  const auto after = store().read(db::Read{"DEPR", {db::eq("ASSET_CODE", "OLD")}, {"PERIOD"}});
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].values(), before[i].values());
}

TEST_P(RevaluationTest, AGridOfManualAmountsIsStoredWholeOrNotAtAll) {
  add("SHORT", "SLM", 12, 1200, "201001");
  // One entry for each period of 2010.
  std::vector<ManualPeriod> grid = manualPeriods(*assets, key("SHORT"), "2010");
  ASSERT_EQ(grid.size(), 12u);
  grid[1].IS_ADJUSTED = true;
  grid[1].ADJUSTED_AMOUNT = M(250);
  grid[2].IS_ADJUSTED = true;
  // A ticked period with an amount of 0 is stored as a charge of 0, not skipped.
  grid[2].ADJUSTED_AMOUNT = M(0);
  setManualPeriods(*assets, key("SHORT"), grid);
  EXPECT_EQ(charges("SHORT", "2010")[1], "250.00");
  EXPECT_EQ(charges("SHORT", "2010")[2], "0.00");

  // Unticking one period and naming a period without a row: nothing of the grid is kept.
  grid[1].IS_ADJUSTED = false;
  // The grid now unticks period 02 and names 201013, which has no row.
  grid[11].PERIOD = "201013";
  const auto before = charges("SHORT", "2010");
  EXPECT_NE(refusal([&] { setManualPeriods(*assets, key("SHORT"), grid); }), "");
  // The whole grid is refused, so period 02 keeps its stored 250.
  EXPECT_EQ(charges("SHORT", "2010"), before);
  // A period of another year is refused in the same way.
  grid[11].PERIOD = "201112";
  EXPECT_NE(refusal([&] { setManualPeriods(*assets, key("SHORT"), grid); }), "");
}

ASSET8_ON_BOTH_BACKENDS(RevaluationTest);

}  // namespace
}  // namespace asset8::runs::testing
