/*
 * Tests the projections of an asset's yearly depreciation, accumulated depreciation and opening
 * net book value made without posting, together with activeInYear, shareOfMonths, periodsFromTo
 * and movementAsAt. The parameterised cases build assets with makeAsset and pass no stored rows,
 * so only the asset's figures decide the result. Other tests pass posted DeprRow rows from a
 * Ledger or hand-made AccDepRow rows and expect those to override the formula for the years they
 * cover.
 */
#include "engine/projection.h"

#include <gtest/gtest.h>

#include "core/error.h"
#include "engine/ledger.h"

namespace asset8::engine {
namespace {

using testing::M;
using testing::makeAsset;

// The first five fields go straight to makeAsset; year is the year projected and want the expected
// amount.
struct ProjectionCase {
  const char* method;
  double factor;
  const char* convention;
  const char* start;
  double cost;
  int year;
  double want;
};

class ProjectedDepreciationTest : public ::testing::TestWithParam<ProjectionCase> {};

TEST_P(ProjectedDepreciationTest, FromTheFormulaWhenNothingIsPosted) {
  const auto& c = GetParam();
  const AssetFigures a = makeAsset(c.method, c.factor, c.convention, c.start, c.cost);
  // Streams the derived RETIRE_DATE so a failing case shows which retirement period it ran with.
  EXPECT_EQ(projectedDepreciation(a, {}, {}, c.year), M(c.want)) << a.RETIRE_DATE;
}

// Worked figures: SLY from 201004 charges 9 months in 2010 (9 × 200 = 1800) and 3 in 2015 (600).
// SLM 60 on 6000 is 100 a month, so 10 months in 2010 give 1000 and 201501..201502 give 200. SLP
// 20 % of 6000 is 1200 a year, 100 a month. SLY 3 on 1000 is 333.3333 a year; its twelfth at four
// decimals is 27.7778, times the two months 201011..201012. Years before the start and after
// retirement expect zero.
INSTANTIATE_TEST_SUITE_P(
    Methods, ProjectedDepreciationTest,
    ::testing::Values(
        // 12 000 over 5 years from period 04: 200 a month, retiring 201503.
        ProjectionCase{"SLY", 5, "P", "201004", 12000, 2009, 0},
        ProjectionCase{"SLY", 5, "P", "201004", 12000, 2010, 1800},
        ProjectionCase{"SLY", 5, "P", "201004", 12000, 2012, 2400},
        ProjectionCase{"SLY", 5, "P", "201004", 12000, 2015, 600},
        ProjectionCase{"SLY", 5, "P", "201004", 12000, 2016, 0},
        // Full year: a whole year in the first year, retiring 201412.
        ProjectionCase{"SLY", 5, "F", "201004", 12000, 2010, 2400},
        ProjectionCase{"SLY", 5, "F", "201004", 12000, 2014, 2400},
        // Months: starting and retiring in the same year.
        ProjectionCase{"SLM", 6, "P", "201003", 600, 2010, 600},
        ProjectionCase{"SLM", 60, "P", "201003", 6000, 2010, 1000},
        ProjectionCase{"SLM", 60, "P", "201003", 6000, 2015, 200},
        // Percent: 20 % of 6 000 from 201003, retiring 201502.
        ProjectionCase{"SLP", 20, "P", "201003", 6000, 2010, 1000},
        ProjectionCase{"SLP", 20, "P", "201003", 6000, 2015, 200},
        // A third of a yearly amount: twelfths rounded to four decimals, then multiplied.
        ProjectionCase{"SLY", 3, "P", "201011", 1000, 2010, 2 * 27.7778},
        ProjectionCase{"SNM", 60, "P", "201003", 6000, 2010, 0}));

// After posting 2010, depr[5] is 201006, whose formula charge is 200; replacing it with 333 moves
// the year from 1800 to 1933.
TEST(Projection, PostedRowsWinOverTheFormula) {
  testing::Ledger l(makeAsset("SLY", 5, "P", "201004", 12000));
  l.post("201012");
  l.depr[5].AMOUNT = M(333);  // changed by hand
  EXPECT_EQ(projectedDepreciation(l.asset, l.depr, {}, 2010), M(1800 - 200 + 333));
}

// The last row, 2015, already holds the full cost of 12000, so 2015 and later expect nothing,
// while 2011 still expects the formula's 12 × 200.
TEST(Projection, FullyDepreciatedFromTheLastRowOn) {
  const AssetFigures a = makeAsset("SLY", 5, "P", "201004", 12000);
  const AccDepRow acc[] = {{"FA0001", Date(), "2012", M(4200), Money()},
                           {"FA0001", Date(), "2015", M(12000), Money()}};
  EXPECT_EQ(projectedDepreciation(a, {}, acc, 2015), Money());
  EXPECT_EQ(projectedDepreciation(a, {}, acc, 2016), Money());
  // Years before the last row still had their charge.
  EXPECT_EQ(projectedDepreciation(a, {}, acc, 2011), M(2400));
}

// Accumulated for a year counts only earlier years: 2012 gets 1800 for 2010 plus 2400 for 2011.
// The opening value for 2012 adds the 1000 revaluation to the cost: 13000 − 4200 = 8800. With a
// stored 2012 row of 4000, the value becomes 13000 − 4000 = 9000.
TEST(Projection, AccumulatedAndOpeningNetBookValue) {
  AssetFigures a = makeAsset("SLY", 5, "P", "201004", 12000);
  a.STD_REVALUE = M(1000);
  a.START_REV_DEP = "201201";
  EXPECT_EQ(projectedAccumulated(a, {}, {}, 2010), Money());
  EXPECT_EQ(projectedAccumulated(a, {}, {}, 2012), M(1800 + 2400));
  EXPECT_EQ(projectedOpeningNetBookValue(a, {}, {}, 2011), M(12000 - 1800));
  // From the year of the revaluation start the revaluation is part of the value.
  EXPECT_EQ(projectedOpeningNetBookValue(a, {}, {}, 2012), M(13000 - 4200));
  const AccDepRow acc[] = {{"FA0001", Date(), "2012", M(4000), Money()}};
  EXPECT_EQ(projectedAccumulated(a, {}, acc, 2012), M(4000));
  EXPECT_EQ(projectedOpeningNetBookValue(a, {}, acc, 2012), M(9000));
  EXPECT_EQ(projectedOpeningNetBookValue(a, {}, {}, 2016), Money());  // retired
  a.STD_METHOD = "NC";
  EXPECT_EQ(projectedAccumulated(a, {}, acc, 2012), Money());
  EXPECT_EQ(projectedOpeningNetBookValue(a, {}, acc, 2012), Money());
}

// Disposed in 201206: the asset expects to be active in 2012 but not in 2013, and 2013 projects
// nothing.
TEST(Projection, ActiveYearsOfADisposedAssetAndUnreadablePeriods) {
  AssetFigures a = makeAsset("SLY", 5, "P", "201004", 12000);
  a.DISPOSE_PERIOD = "201206";
  EXPECT_FALSE(activeInYear(a, 2009));
  EXPECT_TRUE(activeInYear(a, 2012));
  EXPECT_FALSE(activeInYear(a, 2013));
  EXPECT_EQ(projectedDepreciation(a, {}, {}, 2013), Money());

  std::string told;
  a.DISPOSE_PERIOD = "20X206";
  // An unreadable disposal period gives false, and the callback receives the asset number.
  EXPECT_FALSE(activeInYear(a, 2011, [&](std::string_view no) { told = no; }));
  EXPECT_EQ(told, "FA0001");

  AssetFigures noRetire = makeAsset("SLY", 5, "P", "201004", 12000);
  noRetire.RETIRE_DATE = "";
  // An empty RETIRE_DATE expects BusinessError rather than a zero projection.
  EXPECT_THROW(projectedDepreciation(noRetire, {}, {}, 2012), BusinessError);
}

// Worked: 6000 less the 2400 at the switch leaves 3600 over the 36 periods 201201..201412, which
// is 100 a period, matching the 1200 expected for 2013.
TEST(Projection, NetBookOverThePeriodsAfterTheSwitch) {
  AssetFigures a = makeAsset("SLN", 5, "P", "201001", 6000);
  a.SLN_PERIOD = "201112";
  a.SLN_NETBOOK = M(2400);
  EXPECT_EQ(a.RETIRE_DATE, "201412");
  EXPECT_EQ(projectedDepreciation(a, {}, {}, 2013), M(1200));
  EXPECT_EQ(projectedDepreciation(a, {}, {}, 2015), Money());
  a.RETIRE_DATE = "201106";  // before the switch: nothing, not a negative projection
  EXPECT_EQ(projectedDepreciation(a, {}, {}, 2011), Money());
}

// Months 4 through 12 are 9 twelfths of 2400, giving 1800. A start after the end gives zero. One
// month of 100 is 8.3333 at four decimals. 201004 through 201503 inclusive is 60 periods, with the
// later period passed first.
TEST(Projection, ShareOfMonthsAndPeriodsFromTo) {
  EXPECT_EQ(shareOfMonths(4, 12, M(2400)), M(1800));
  EXPECT_EQ(shareOfMonths(5, 4, M(2400)), Money());
  EXPECT_EQ(shareOfMonths(1, 1, M(100)), M(8.3333));
  EXPECT_EQ(periodsFromTo("201503", "201004"), 60);
}

TEST(Projection, MovementInForceAtTheEndOfAPeriod) {
  const Date live = Date::zero();
  const Date disposed = Date::fromYmd(2013, 3, 31);
  auto row = [](const char* code, Date d, int y, int m, const char* dept) {
    TransferRow r;
    r.ASSETS_CODE = code;
    r.DISPOSE_DATE = d;
    r.DATE_TRANSFER = Date::fromYmd(y, m, 1);
    r.DEPT_CODE = dept;
    return r;
  };
  // Expected results are indexes into rows: the A2 records live from 2010-01, 2011-05 and 2012-02
  // are 1, 2 and 3, the disposed A2 record is 4 and A3 is 5.
  const TransferRow rows[] = {row("A1", live, 2010, 1, "D0"),      row("A2", live, 2010, 1, "X"),
                              row("A2", live, 2011, 5, "Y"),       row("A2", live, 2012, 2, "Z"),
                              row("A2", disposed, 2012, 1, "OLD"), row("A3", live, 2010, 1, "W")};
  auto at = [&](const char* code, Date d, int y, int m) {
    // Uses the month's last day, so a movement dated the 1st of that month is already in force, as
    // the 2011-05 case expects.
    return movementAsAt(rows, code, d, Date::fromYmd(y, m, 1).endOfMonth());
  };
  EXPECT_EQ(at("A2", live, 2011, 4), 1u);
  EXPECT_EQ(at("A2", live, 2011, 5), 2u);
  EXPECT_EQ(at("A2", live, 2015, 1), 3u);  // not the disposed record's movement
  EXPECT_EQ(at("A2", live, 2009, 1), 1u);  // before the first movement: the first one
  EXPECT_EQ(at("A2", disposed, 2015, 1), 4u);
  EXPECT_EQ(at("A3", live, 2015, 1), 5u);
  // A code with no rows gives an empty result.
  EXPECT_FALSE(at("A9", live, 2015, 1));
}

}  // namespace
}  // namespace asset8::engine
