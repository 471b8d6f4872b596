// The valuation figures of an asset as at the working period, worked out from its rows.
#include "register/valuation.h"

#include <gtest/gtest.h>

#include "register_fixture.h"

namespace asset8::reg::testing {
namespace {

// Builds one DEPR charge for FA0001, taking YEAR from the first four characters of the period, so
// "201003" falls in 2010; AMT_ADJUST defaults to zero.
engine::DeprRow charge(const std::string& p, double amount, double adjust = 0) {
  engine::DeprRow r;
  r.ASSET_CODE = "FA0001";
  r.YEAR = p.substr(0, 4);
  r.PERIOD = p;
  r.AMOUNT = Money::fromDouble(amount);
  r.AMT_ADJUST = Money::fromDouble(adjust);
  return r;
}

// Builds the FAACCDEP row that carries the accumulated depreciation brought forward into a year.
engine::AccDepRow brought(const std::string& year, double amount) {
  engine::AccDepRow r;
  r.ASSET_CODE = "FA0001";
  r.YEAR = year;
  r.ACC_DEP = Money::fromDouble(amount);
  return r;
}

// An active asset retiring in 201206 at exchange rate 2; a revaluation start of "000000" lets the
// revaluation count in any period.
db::Record assetRow(double cost, double revalue = 0, const std::string& revStart = "000000",
                    const std::string& start = "201001") {
  db::Record a(db::companySchema().share("ASSET"));
  a.set("ASSET_NO", "FA0001");
  a.set("TOTAL_COST", Money::fromDouble(cost));
  a.set("STD_REVALUE", Money::fromDouble(revalue));
  a.set("START_REV_DEP", revStart);
  a.set("START_DEPR", start);
  a.set("ASSET_FLAG", "A");
  a.set("RETIRE_DATE", "201206");
  a.set("EXCHANGE_RATE", M(2));
  return a;
}

TEST(Valuation, FiguresOfTheWorkingPeriod) {
  const std::vector<engine::DeprRow> depr = {charge("200912", 50), charge("201001", 10.006, 7),
                                             charge("201002", 10.006), charge("201003", 30),
                                             charge("201101", 40)};
  const std::vector<engine::AccDepRow> acc = {brought("2010", 50)};
  const db::Record a = assetRow(100, 20);
  // Working period 201002, so the 201101 charge lies beyond the valuation and 200912 lies before
  // the start year.
  const Valuation v = valuationOf(a, depr, acc, "201002");
  EXPECT_EQ(v.CurrDep, M(10.006));
  EXPECT_EQ(v.YTDDep, M(20.012));
  EXPECT_EQ(v.startAdjustment, M(7));
  // Brought-forward 50 plus the 7 adjustment on the 201001 charge; year to date then adds 10.006
  // twice, giving 77.012.
  EXPECT_EQ(v.acc_dep, M(57));
  EXPECT_EQ(v.AccYTDdep, M(77.012));
  // 100 cost plus 20 revaluation, less 77.012.
  EXPECT_EQ(v.NettBV, M(42.988));
  // Each charge is rounded to cents before it is added: 10.01 + 10.01 + 30.
  EXPECT_EQ(v.YearlyDep, M(50.02));
  // 120 less the rounded yearly 50.02.
  EXPECT_EQ(v.NBVDisp, M(69.98));
  EXPECT_EQ(v.ACC_DEPR, M(50));
  // 201002 to the 201206 retirement is 28 months.
  EXPECT_EQ(v.lifespan, "2 Years 4 Months");

  db::Record stored = a;
  // The snapshot without the full-rebuild flag leaves TOTAL_DEPR unwritten; the currency step
  // doubles at rate 2, so 57 becomes 114 and 42.988 becomes 85.976.
  storeSnapshot(stored, v, false);
  convertCurrency(stored, v);
  EXPECT_EQ(stored.money("_NETTBV"), M(42.988));
  EXPECT_TRUE(stored.isNull("TOTAL_DEPR"));
  EXPECT_EQ(stored.money("ALT_ACCDEP"), M(114));
  EXPECT_EQ(stored.money("ALT_NETTBOOK"), M(85.976));
  // With the flag, TOTAL_DEPR takes the accumulated year to date.
  storeSnapshot(stored, v, true);
  EXPECT_EQ(stored.money("TOTAL_DEPR"), M(77.012));
}

TEST(Valuation, BroughtForwardFallsBackAndNetBookValueIsAbsolute) {
  const std::vector<engine::DeprRow> depr = {charge("200912", 80), charge("201012", 90)};
  struct Case {
    std::vector<engine::AccDepRow> acc;
    const char* period;
    double accDep, accDepr;
  };
  // Start 201001 keeps the 200912 charge of 80 out of every total; only the 201012 case has a
  // charge in the working period.
  for (const Case& c : std::vector<Case>{
           {{brought("2011", 500)}, "201103", 500, 0},  // no DEPR row in 2011: ACC_DEPR 0
           {{brought("2010", 100)}, "201103", 190, 0},  // last year's row plus its charges
           {{}, "201103", 90, 0},                       // charges since the start year
           {{brought("2010", 100)}, "201012", 100, 100},
       }) {
    const Valuation v = valuationOf(assetRow(50), depr, c.acc, c.period);
    EXPECT_EQ(v.acc_dep, Money::fromDouble(c.accDep)) << c.period;
    EXPECT_EQ(v.ACC_DEPR, Money::fromDouble(c.accDepr)) << c.period;
    EXPECT_EQ(v.CurrDep, M(std::string(c.period) == "201012" ? 90 : 0));
    // In the 201103 case with brought-forward 2010, 50 cost less 190 would be negative, yet NettBV
    // stays at or above zero.
    EXPECT_GE(v.NettBV, Money()) << "cost below the accumulated depreciation";
  }
  // NBVDisp keeps the sign.
  EXPECT_EQ(valuationOf(assetRow(50), depr, {}, "201012").NBVDisp, M(-40));
}

TEST(Valuation, RevaluationCountsFromItsStartPeriod) {
  const std::vector<engine::DeprRow> depr = {charge("201003", 10)};
  // At 201003 the 10 charge is taken off; the 20 revaluation is added only when its start is at or
  // before the working period.
  for (auto [revStart, nbv] : {std::pair{"000000", 110.0}, {"201003", 110.0}, {"201004", 90.0}})
    EXPECT_EQ(valuationOf(assetRow(100, 20, revStart), depr, {}, "201003").NettBV,
              Money::fromDouble(nbv))
        << revStart;
}

TEST(Valuation, RemainingLifeAndStatus) {
  struct Case {
    const char* flag;
    const char* retire;
    const char* life;
    const char* status;
  };
  // From 201012, retirement in 201206 leaves 18 months; retirement in the working period itself
  // reads FULL-DEPR, and disposed or non-capitalised flags report no remaining life.
  for (const Case& c : std::vector<Case>{{"A", "201206", "1 Years 6 Months", "ACTIVE"},
                                         {"A", "201112", "1 Years 0 Months", "ACTIVE"},
                                         {"A", "201101", "0 Years 1 Months", "ACTIVE"},
                                         {"A", "201012", "0 Years 0 Months", "FULL-DEPR"},
                                         {"A", "", "0 Years 0 Months", "ACTIVE"},
                                         {"D", "201206", "0 Years 0 Months", "DISPOSED"},
                                         {"N", "201206", "0 Years 0 Months", "Non-Cap"},
                                         {"N", "200903", "0 Years 0 Months", "FULL-DEPR"},
                                         {"F", "201206", "1 Years 6 Months", ""}}) {
    db::Record a = assetRow(100);
    a.set("ASSET_FLAG", c.flag);
    a.set("RETIRE_DATE", c.retire);
    EXPECT_EQ(valuationOf(a, {}, {}, "201012").lifespan, c.life) << c.flag << c.retire;
    EXPECT_EQ(statusOf(c.flag, c.retire, "201012"), c.status) << c.flag << c.retire;
  }
}

}  // namespace
}  // namespace asset8::reg::testing
