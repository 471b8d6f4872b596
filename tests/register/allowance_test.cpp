// Capital allowances: the calculator, the year's row the register keeps and the
// allowance screen.
#include "register/allowance.h"

#include <gtest/gtest.h>

#include "engine/capital_allowance.h"
#include "register/allowance_screen.h"
#include "register/texts.h"
#include "register_fixture.h"

namespace asset8::reg::testing {
namespace {

// One row of the calculator table: cost, maximum, initial percent, method, years-or-rate code and
// factor, followed by the expected qualifying amount, initial allowance, allowance base and annual
// allowance.
struct CalcCase {
  double cost, maximum, initial;
  const char* method;
  const char* code;
  double factor;
  double qualifying, initialAllowance, base, annual;
};

// On the first row the qualifying amount is the lesser of cost and maximum (8 000), and the
// initial allowance is 10 % of it (800). Method L claims from the rest (7 200), which code L
// spreads over 4 years (1 800); method F claims from all 8 000, as 25 % under code R also shows. A
// zero factor, unknown method or unknown code gives no annual claim, and 875 over 3 years is
// rounded to four decimals.
TEST(CapitalAllowanceCalculator, Figures) {
  for (const CalcCase& c : std::vector<CalcCase>{
           {10000, 8000, 10, "L", "L", 4, 8000, 800, 7200, 1800},
           {10000, 8000, 0, "F", "L", 4, 8000, 0, 8000, 2000},
           {10000, 8000, 0, "F", "R", 25, 8000, 0, 8000, 2000},
           {10000, 12000, 10, "L", "R", 20, 10000, 1000, 9000, 1800},  // maximum above cost
           {10000, 8000, 10, "L", "L", 0, 8000, 800, 7200, 0},         // no years, no claim
           {10000, 8000, 10, "X", "L", 4, 8000, 800, 0, 0},            // unknown method
           {10000, 8000, 10, "L", "Y", 4, 8000, 800, 7200, 0},         // unknown code
           {1000, 1000, 12.5, "L", "L", 3, 1000, 125, 875, 291.6667},  // four decimals
       }) {
    engine::TFACapitalAllowance a;
    a.currentPeriod = "201012";
    a.purchaseCost = M(c.cost);
    a.maximumAmount = M(c.maximum);
    a.initialPercent = M(c.initial);
    a.method = c.method;
    a.yearsRateCode = c.code;
    a.factor = M(c.factor);
    EXPECT_EQ(a.QualifyingAmount(), M(c.qualifying));
    EXPECT_EQ(a.InitialAllowance(), M(c.initialAllowance));
    EXPECT_EQ(a.AllowanceBase(), M(c.base)) << c.method;
    EXPECT_EQ(a.AnnualAllowance(), M(c.annual)) << c.code << " " << c.factor;
  }
}

// The claim year counts from the start period's year: 2012 against 201001 is year 3, an empty
// start is year 1 and a year before the start is 0.
TEST(CapitalAllowanceCalculator, YearOfClaimAndExhaustion) {
  EXPECT_EQ(engine::allowanceYear("2012", "201001"), 3);
  EXPECT_EQ(engine::allowanceYear("2012", ""), 1);
  EXPECT_EQ(engine::allowanceYear("2009", "201001"), 0);
  struct Case {
    const char* code;
    double factor;
    int year;
    bool exhausted;
  };
  // With code L and factor 4 the claim still runs in year 5 and is exhausted from year 6. Rate 25
  // behaves the same, rate 30 is exhausted by year 7 and an unknown code never is.
  for (const Case& c : std::vector<Case>{{"L", 4, 5, false},
                                         {"L", 4, 6, true},
                                         {"R", 25, 5, false},  // 125 - 100 is the factor
                                         {"R", 25, 6, true},
                                         {"R", 30, 7, true},
                                         {"Q", 1, 99, false}})
    EXPECT_EQ(engine::claimExhausted(c.code, c.year, M(c.factor)), c.exhausted)
        << c.code << c.factor << " year " << c.year;
}

// Sets up category PLANT with its allowance defaults, opens the years 2012 to 2016 and adds FA0001
// in that category with depreciation starting 201001, so 2010 is year 1 of its claim.
class AllowanceTest : public RegisterTest {
 protected:
  // The allowance example: 10 000, maximum 8 000, 10 % initial, "L", "L", 4 years,
  // claimed from 2010.
  void SetUp() override {
    RegisterTest::SetUp();
    if (IsSkipped()) return;
    code("CAT", "PLANT");
    db::Record capdef = store().newRecord("CAPDEF");
    capdef.set("CATEGORY_CODE", "PLANT");
    capdef.set("DEF_MAX_AMT", M(8000));
    capdef.set("INIT_CAP_ALLW_METHOD", "L");
    capdef.set("INIT_CAPITAL_PERCENT", M(10));
    capdef.set("CA_LIFERATE", "L");
    capdef.set("CA_ALLW_FACTOR", M(4));
    store().insert(capdef);
    for (int y = 2012; y <= 2016; ++y) addYear(y);
    prompter.answers = {true};  // "Do you want to update CATEGORY ?"
    add("FA0001", {{"CATEGORY", "PLANT"},
                   {"STD_METHOD", "SLY"},
                   {"DEP_FACTOR", "5"},
                   {"PURCHASE_COST", M(10000)},
                   {"START_DEPR", "201001"}});
  }

  // Matches on PERIOD alone, so it finds FA0001's row only while no other asset has one for that
  // year. A missing row records a failure and returns a blank record, so the test goes on instead
  // of dereferencing an empty optional.
  db::Record row(const std::string& year) {
    auto r = store().first(db::Read{"CAP_ALLW", {db::eq("PERIOD", year)}});
    EXPECT_TRUE(r.has_value()) << year;
    return r ? *r : store().newRecord("CAP_ALLW");
  }
};

TEST_P(AllowanceTest, TheRegisterClaimsTheMaximumOverTheYears) {
  db::Record a = asset("FA0001");
  EXPECT_EQ(a.money("CA_MAX_AMT"), M(8000));
  EXPECT_EQ(a.str("CA_METHOD"), "L");
  EXPECT_EQ(a.money("CA_INITIAL_PERCENT"), M(10));
  // year: initial, accumulated brought in, annual, written-down value
  struct Year {
    const char* period;
    double initial, accumulated, annual, wdv;
  };
  // 2010 claims 800 initial and 1 800 annual, leaving 8 000 − 2 600 = 5 400. Each later year adds
  // 1 800 until 2013 reaches the 8 000 maximum with nothing left, after which the annual claim is
  // 0.
  for (const Year& y : std::vector<Year>{{"201012", 800, 0, 1800, 5400},
                                         {"201112", 0, 2600, 1800, 3600},
                                         {"201212", 0, 4400, 1800, 1800},
                                         {"201312", 0, 6200, 1800, 0},
                                         {"201412", 0, 8000, 0, 0},
                                         {"201512", 0, 8000, 0, 0}}) {
    // Moving the working period and saving the asset unchanged makes the register recompute that
    // year's row.
    period(y.period);
    const SaveResult r = edit("FA0001", {});
    const db::Record cap = row(std::string(y.period).substr(0, 4));
    EXPECT_EQ(cap.money("CA_INITIAL_AMT"), M(y.initial)) << y.period;
    EXPECT_EQ(cap.money("CA_ACC_ALLOWANCE"), M(y.accumulated)) << y.period;
    EXPECT_EQ(cap.money("CA_ANNUAL_ALW"), M(y.annual)) << y.period;
    EXPECT_EQ(cap.money("CA_TAX_WDV"), M(y.wdv)) << y.period;
    EXPECT_EQ(cap.money("CA_TOTAL_CAPALLW"), M(y.initial + y.accumulated + y.annual));
    // The deferred tax figure is the row's total allowance plus the asset's yearly depreciation.
    EXPECT_EQ(cap.money("CA_DEFER_TAX"),
              cap.money("CA_TOTAL_CAPALLW") + asset("FA0001").money("_YEARLYDEP"));
    EXPECT_EQ(r.allowance.annual, M(y.annual));
  }
}

TEST_P(AllowanceTest, BeforeTheClaimStartsNothingIsClaimed) {
  // FA0002 starts in 201103, so its 2010 row exists before the claim begins: all allowances are 0
  // and the written-down value is the full 5 000 cost.
  add("FA0002", {{"PURCHASE_COST", M(5000)}, {"START_DEPR", "201103"}});
  auto cap = store().first(db::Read{"CAP_ALLW", {db::eq("ASSET_NO", "FA0002")}});
  ASSERT_TRUE(cap);
  EXPECT_EQ(cap->str("PERIOD"), "2010");
  for (const db::FieldName f :
       db::FieldNames{"CA_INITIAL_AMT", "CA_ACC_ALLOWANCE", "CA_ANNUAL_ALW", "CA_TOTAL_CAPALLW"})
    EXPECT_EQ(cap->money(f), M(0)) << f;
  EXPECT_EQ(cap->money("CA_TAX_WDV"), M(5000));
}

TEST_P(AllowanceTest, ScreenSaveBringsTheYearForward) {
  CapitalAllowanceScreen screen(*reg);
  period("201106");
  // Second year with last year's row (800 accumulated on it here, 1 800 annual): 2 600.
  auto last = row("2010");
  last.set("CA_ACC_ALLOWANCE", M(800));
  store().update(last);
  auto v = screen.save(AssetKey::live("FA0001"));
  EXPECT_EQ(v.row->money("CA_ACC_ALLOWANCE"), M(2600));
  EXPECT_EQ(v.year, 2);
  EXPECT_TRUE(v.accumulatedShown);
  EXPECT_FALSE(v.initialShown);
  EXPECT_EQ(v.annual, M(1800));

  // Without last year's row: this year's initial plus annual allowance.
  store().removeWhere("CAP_ALLW", {db::eq("PERIOD", "2010")});
  v = screen.save(AssetKey::live("FA0001"));
  EXPECT_EQ(v.row->money("CA_ACC_ALLOWANCE"), M(2600));

  // An accumulated allowance above a lowered maximum is cut to it; nothing more is due.
  v = screen.save(AssetKey::live("FA0001"), {{"CA_MAX_AMT", M(2000)}});
  EXPECT_EQ(v.row->money("CA_ACC_ALLOWANCE"), M(2000));
  EXPECT_EQ(v.annual, M(0));

  // A maximum above the cost is refused and replaced by the cost.
  prompter.said.clear();
  v = screen.save(AssetKey::live("FA0001"), {{"CA_MAX_AMT", M(12000)}});
  EXPECT_EQ(v.asset.money("CA_MAX_AMT"), M(10000));
  EXPECT_TRUE(prompter.saidText(texts::kMaxAmount));
}

TEST_P(AllowanceTest, ScreenSaveWithoutLastYearsRowCountsEveryYearOfTheClaim) {
  CapitalAllowanceScreen screen(*reg);
  struct Year {
    const char* period;
    double accumulated;
  };
  // Without last year's row the figure is 800 plus 1 800 for each earlier claim year, reaching the
  // 8 000 maximum in 2014 and staying there in 2015.
  for (const Year& y : std::vector<Year>{{"201106", 2600},
                                         {"201206", 4400},
                                         {"201306", 6200},
                                         {"201406", 8000},
                                         {"201506", 8000}}) {  // never above the maximum
    period(y.period);
    edit("FA0001", {});
    const std::string year = std::string(y.period).substr(0, 4);
    // The register's row is read before the previous year's row is removed and the screen saves,
    // so the comparison is against the register's own figure.
    const db::Record registers = row(year);
    store().removeWhere("CAP_ALLW", {db::eq("PERIOD", std::to_string(std::stoi(year) - 1))});
    const auto v = screen.save(AssetKey::live("FA0001"));
    const Money accumulated = v.row->money("CA_ACC_ALLOWANCE");
    EXPECT_EQ(accumulated, M(y.accumulated)) << y.period;
    // The screen and the register keep one figure, so the row's total still adds up.
    EXPECT_EQ(accumulated, registers.money("CA_ACC_ALLOWANCE")) << y.period;
    EXPECT_EQ(v.row->money("CA_TOTAL_CAPALLW"), accumulated + v.row->money("CA_ANNUAL_ALW"))
        << y.period;
  }
}

TEST_P(AllowanceTest, VisibilityFollowsTheClaim) {
  CapitalAllowanceScreen screen(*reg);
  struct Case {
    const char* period;
    bool initial, accumulated, annual;
    const char* yearBox;
  };
  // Year 1 shows only the initial allowance and years 2 to 5 the accumulated one. Year 6, where
  // the claim is exhausted, hides every figure while the year box still reads 6.
  for (const Case& c : std::vector<Case>{{"201006", true, false, true, "1"},
                                         {"201106", false, true, true, "2"},
                                         {"201406", false, true, true, "5"},
                                         {"201506", false, false, false, "6"}}) {
    period(c.period);
    const auto v = screen.show(AssetKey::live("FA0001"));
    EXPECT_EQ(v.initialShown, c.initial) << c.period;
    EXPECT_EQ(v.accumulatedShown, c.accumulated) << c.period;
    EXPECT_EQ(v.annualShown, c.annual) << c.period;
    EXPECT_EQ(v.writtenDownValueShown, c.annual) << c.period;
    EXPECT_EQ(v.yearBox, c.yearBox);
  }
  // A rate shows the share claimed so far.
  period("201106");
  // With rate code R at 25 in claim year 2 the year box shows 2 × 25 = 50.00.
  const auto v = screen.save(AssetKey::live("FA0001"), {{"CA_LIFERATE", "R"}, {"CA_FACTOR", "25"}});
  EXPECT_EQ(v.yearBox, "50.00");
  // Moving on with recalculation on scroll saves the row of the year.
  store().removeWhere("CAP_ALLW", {});
  screen.recalculateOnScroll = true;
  EXPECT_TRUE(screen.moveTo(AssetKey::live("FA0001")).row.has_value());
  EXPECT_EQ(rows("CAP_ALLW"), 1);
}

ASSET8_ON_BOTH_BACKENDS(AllowanceTest);

}  // namespace
}  // namespace asset8::reg::testing
