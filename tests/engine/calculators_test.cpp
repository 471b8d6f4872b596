/*
 * Tests the depreciation engine: the fast rounding against the shared routine, digit-only period
 * and year keys, the last period each method and convention charges, and how a straight-line
 * calculator spreads its charges over a year. Calculators are built by makeCalculator with their
 * fields set by hand, or by loadCalculator and the asset constructor from AssetFigures and
 * CompanyParams. BuildYearTable then fills a YearTable for the calculator's currentPeriod, and the
 * tests read each month's total and revaluation part from that table. Several tests change fields
 * such as currentPeriod or revaluationStart between BuildYearTable calls on the same calculator
 * and table.
 */
#include "engine/calculators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "core/error.h"
#include "core/money.h"
#include "engine/period_math.h"
#include "engine/rounding.h"

namespace asset8::engine {
namespace {

TEST(Rounding, FastRoundToMatchesTheSharedRoutineBitForBit) {
  // A fixed seed makes any failing value reproducible.
  std::mt19937_64 rng(20100401);
  std::uniform_real_distribution<double> wide(-1e7, 1e7);
  std::uniform_int_distribution<std::int64_t> units(-100000000, 100000000);
  std::uniform_int_distribution<int> denom(1, 97);
  // The two results are compared byte for byte, so a different sign of zero or a different last
  // bit fails where == would pass.
  auto same = [](double x, int n) {
    const double a = roundTo(x, n), b = roundToFast(x, n);
    return std::memcmp(&a, &b, sizeof a) == 0;
  };
  for (int i = 0; i < 200000; ++i) {
    const double raw = wide(rng);
    // Four-decimal amounts divided by small integers give long binary expansions.
    const double quotient = static_cast<double>(units(rng)) / 10000.0 / denom(rng);
    // Values a hair either side of half a cent, where the text round trip decides.
    const double edge = static_cast<double>(units(rng) / 10) / 1000.0 + 0.005;
    // Each value is tried as it is, one step toward zero and negated, at 0, 2 and 4 places;
    // centsOf must also equal rounding to two places and then converting.
    for (double x : {raw, quotient, edge, std::nextafter(edge, 0.0), -edge}) {
      for (int n : {0, 2, 4}) ASSERT_TRUE(same(x, n)) << std::hexfloat << x << " " << n;
      ASSERT_EQ(centsOf(x), Money::fromDouble(roundTo(x, 2))) << std::hexfloat << x;
    }
  }
  // Fixed cases cover ties such as 2.5 and -2.5, both signed zeros, a tiny value and a half at a
  // magnitude of 1e15.
  for (double x : {1.005, -1.005, 0.125, 2.5, -2.5, 0.0, -0.0, 1e-9, 99.995, 1e15 + 0.5})
    for (int n : {0, 2, 4}) EXPECT_TRUE(same(x, n)) << x << " " << n;
}

TEST(Rounding, CentRoundOfMoneyIsTheSharedRoutine) {
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<std::int64_t> units(-1000000000, 1000000000);
  for (int i = 0; i < 100000; ++i) {
    const Money m = Money::fromUnits(units(rng));
    // The range of plus or minus one billion units, that is 100000 whole units either way, covers
    // both signs and every fractional remainder of a cent.
    ASSERT_EQ(centRound(m), m.rounded()) << m.units();
  }
  // The double 0.29 lies just below 0.29, yet truncation must still give 29 cents. -2999 units
  // (-0.2999) gives -29 and not -30, so truncation goes toward zero.
  EXPECT_EQ(truncCents(Money::fromDouble(0.29)), Money::fromCents(29));
  EXPECT_EQ(truncCents(Money::fromUnits(-2999)), Money::fromCents(-29));
}

TEST(PeriodKeys, OnlyDigitsHaveAKey) {
  // Every byte value in every position of a period and a year: a key only for digits.
  auto reference = [](std::string_view s) {
    // Returns -1 for any non-digit byte and the decimal value otherwise; it does not check the
    // length, so it is only given bases of the right length.
    int v = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return -1;
      v = v * 10 + (c - '0');
    }
    return v;
  };
  for (const std::string base : {"201207", "999912", "000000", "2012", "0099"}) {
    // Six-character bases go to periodKey and four-character ones to yearKey.
    auto key = [&](const std::string& s) { return base.size() == 6 ? periodKey(s) : yearKey(s); };
    ASSERT_EQ(key(base), reference(base)) << base;
    // Each position is replaced in turn by all 256 byte values, and the key must match the
    // reference for every one of them.
    for (size_t i = 0; i < base.size(); ++i)
      for (int c = 0; c < 256; ++c) {
        std::string s = base;
        s[i] = static_cast<char>(c);
        ASSERT_EQ(key(s), reference(s)) << base << " " << i << " " << c;
      }
  }
  // A wrong length gives -1 even when every character is a digit, for example "2012" as a period.
  for (const char* bad : {"", "2012", "2012070", "20120"}) EXPECT_EQ(periodKey(bad), -1) << bad;
  for (const char* bad : {"", "201", "20120"}) EXPECT_EQ(yearKey(bad), -1) << bad;
}

// One row of the end-period table: the method code, factor, first period, pro rata flag and the
// expected last charged period (empty when there is none).
struct EndCase {
  const char* method;
  double factor;
  const char* start;
  bool proRata;
  const char* end;
};

class EndPeriodTest : public testing::TestWithParam<EndCase> {};

TEST_P(EndPeriodTest, LastPeriodThatBearsDepreciation) {
  const auto& c = GetParam();
  EXPECT_EQ(endPeriodOf(c.start, c.proRata, c.factor, c.method), c.end);
}

// SLY 5 pro rata from 201004 runs 60 months to 201503, while full year ends with 2014. SLP 30 is
// 100/30 years, which is 40 months, so from 201001 it ends at 201304. SLP 9.6 is 10 years plus
// 4/9.6 of a year, five months, so it ends at 202005. A zero factor ends the period before the
// start. An unknown method or an empty start gives no end.
INSTANTIATE_TEST_SUITE_P(
    Methods, EndPeriodTest,
    testing::Values(
        EndCase{"SLY", 5, "201004", true, "201503"}, EndCase{"SLY", 5, "201004", false, "201412"},
        EndCase{"SLY", 5.9, "201001", true, "201412"},  // Trunc of the life
        EndCase{"SLN", 3, "201007", true, "201306"}, EndCase{"SLP", 30, "201001", false, "201304"},
        EndCase{"SLP", 20, "201003", true, "201502"}, EndCase{"SLP", 20, "201001", false, "201412"},
        EndCase{"SLP", 100, "201005", true, "201012"},
        EndCase{"SLP", 100, "201005", false, "201012"},
        EndCase{"SLP", 16, "201001", false, "201603"},   // 6 years and 4 %
        EndCase{"SLP", 9.6, "201001", false, "202005"},  // 10 years and 4 %
        EndCase{"SLP", 30, "201001", true, "201304"},    // 40 periods
        EndCase{"SLM", 60, "201001", true, "201412"}, EndCase{"SLM", 60, "201001", false, "201412"},
        EndCase{"SNM", 18, "201011", true, "201204"}, EndCase{"NC", 12, "201002", false, "201101"},
        EndCase{"SLY", 0, "201004", true, "201003"},  // before the start
        EndCase{"SLP", 0, "201004", false, "201003"}, EndCase{"XYZ", 5, "201004", true, ""},
        EndCase{"SLY", 5, "", true, ""}));

// A calculator for one year of one asset, its fields set as the loading does.
std::unique_ptr<TFixedAssetStraightLineByYear> calculator(const char* method, double factor,
                                                          const char* start, bool proRata,
                                                          double cost, const char* period) {
  // The method picks the calculator class and is also stored on it, as loading does.
  auto c = makeCalculator(method);
  c->method = method;
  c->factor = factor;
  c->startPeriod = start;
  c->proRata = proRata;
  c->purchaseCost = cost;
  c->currentPeriod = period;
  return c;
}

std::array<double, 12> totals(TFixedAssetStraightLineByYear& c) {
  YearTable t;
  // Month k of the year is stored at index k - 1 of the result.
  c.BuildYearTable(1, t);
  std::array<double, 12> out{};
  for (int k = 1; k <= 12; ++k) out[static_cast<size_t>(k - 1)] = t.total(k);
  return out;
}

TEST(Calculators, ProRataChargesMonthlyFromTheStart) {
  // A 5-year life on 6000 is 1200 a year and 100 a month. Pro rata from 201004, January to March
  // 2010 carry nothing and April onward 100 each.
  auto c = calculator("SLY", 5, "201004", true, 6000, "201012");
  EXPECT_DOUBLE_EQ(c->YearlyCharge(), 1200);
  EXPECT_DOUBLE_EQ(c->MonthlyCharge(), 100);
  const auto t = totals(*c);
  for (int k = 0; k < 12; ++k) EXPECT_DOUBLE_EQ(t[static_cast<size_t>(k)], k < 3 ? 0 : 100) << k;
}

TEST(Calculators, FullYearSpreadsTheYearOverThePeriodsLeft) {
  // In the first full-year year, the 1200 is spread over the nine periods from April to December,
  // 133.33 each; in 2011 every month gets the plain 100.
  auto first = calculator("SLY", 5, "201004", false, 6000, "201012");
  auto t = totals(*first);
  EXPECT_DOUBLE_EQ(t[2], 0);
  for (int k = 3; k < 12; ++k) EXPECT_DOUBLE_EQ(t[static_cast<size_t>(k)], 1200.0 / 9);

  auto later = calculator("SLY", 5, "201004", false, 6000, "201112");
  t = totals(*later);
  for (double v : t) EXPECT_DOUBLE_EQ(v, 100);

  // A first-period amount is charged first and the rest of the year spread after it.
  auto withFirst = calculator("SLY", 5, "201004", false, 6000, "201012");
  // April takes the 100 first-period amount, and the year's other 1100 is spread over May to
  // December.
  withFirst->firstPeriodAmount = 100;
  t = totals(*withFirst);
  EXPECT_DOUBLE_EQ(t[3], 100);
  for (int k = 4; k < 12; ++k) EXPECT_DOUBLE_EQ(t[static_cast<size_t>(k)], 1100.0 / 8);
}

TEST(Calculators, PercentAndMonthCharges) {
  // 20 % of 6000 is 1200 a year; 60 months on 6000 is 100 a month.
  auto slp = calculator("SLP", 20, "201003", true, 6000, "201012");
  EXPECT_DOUBLE_EQ(slp->YearlyCharge(), 1200);
  EXPECT_DOUBLE_EQ(slp->MonthlyCharge(), 100);

  auto slm = calculator("SLM", 60, "201001", true, 6000, "201012");
  EXPECT_DOUBLE_EQ(slm->MonthlyCharge(), 100);

  // Full year by months: the first period becomes the monthly charge, the life ends at
  // the month end period.
  auto slmF = calculator("SLM", 3, "201011", false, 300, "201101");
  YearTable t;
  slmF->currentPeriod = "201012";
  slmF->BuildYearTable(1, t);
  EXPECT_DOUBLE_EQ(slmF->firstPeriodAmount, 100);
  EXPECT_DOUBLE_EQ(t.total(11), 100);
  EXPECT_DOUBLE_EQ(t.total(12), 100);
  slmF->currentPeriod = "201101";
  slmF->BuildYearTable(1, t);
  EXPECT_DOUBLE_EQ(t.total(1), 100);
  EXPECT_DOUBLE_EQ(t.total(2), 0);
}

TEST(Calculators, ResidueLastKeepsTheResidualInTheBase) {
  auto c = calculator("SLY", 5, "201001", true, 6000, "201012");
  // The residual comes off the base (6000 - 600 = 5400) unless residueLast is Y, which keeps the
  // whole cost in the base.
  c->residual = 600;
  EXPECT_DOUBLE_EQ(c->DepreciableBase(), 5400);
  c->residueLast = "Y";
  EXPECT_DOUBLE_EQ(c->DepreciableBase(), 6000);
}

TEST(Calculators, ZeroFactorChargesNothing) {
  // A zero factor must give all-zero totals for every method and convention, with no division by
  // zero.
  for (const char* m : {"SLY", "SLP", "SLM"})
    for (bool p : {true, false}) {
      auto c = calculator(m, 0, "201004", p, 6000, "201012");
      for (double v : totals(*c)) EXPECT_EQ(v, 0) << m << p;
    }
}

TEST(Calculators, RevaluationPartRunsFromItsStartToTheEnd) {
  // 600 revalued from 201401, life to 201503: 15 periods of 40.
  auto c = calculator("SLY", 5, "201004", true, 6000, "201412");
  c->revaluationAmount = 600;
  c->revaluationStart = "201401";
  EXPECT_EQ(c->RevaluationPeriodCount(), 15);
  YearTable t;
  c->BuildYearTable(1, t);
  EXPECT_DOUBLE_EQ(t.revaluation(1), 40);
  EXPECT_DOUBLE_EQ(t.total(1), 140);

  // Starting after the end of the life: no periods, no charge, no division by zero.
  c->revaluationStart = "201601";
  // EXPECT_LE allows the count to be zero or negative; the year table and the pro rata charge in
  // revaluation mode must still come out 0.
  EXPECT_LE(c->RevaluationPeriodCount(), 0);
  c->currentPeriod = "201612";
  c->BuildYearTable(1, t);
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(t.revaluation(k), 0);
  c->revaluationMode = true;
  EXPECT_EQ(c->ProRataPeriodCharge(1), 0);

  // A new asset's "000000" names no revaluation start.
  c->revaluationStart = "000000";
  c->currentPeriod = "201412";
  c->revaluationMode = false;
  c->BuildYearTable(1, t);
  EXPECT_EQ(t.revaluation(1), 0);
}

TEST(Calculators, RevaluationDoesNotTouchTheFirstPeriodAmountOfMonthlyFullYear) {
  // A ten-month life on 1000 is 100 a month. The 200 revaluation over the same ten periods adds
  // 20, so March totals 120 while firstPeriodAmount stays at 100.
  auto c = calculator("SLM", 10, "201003", false, 1000, "201012");
  c->revaluationAmount = 200;
  c->revaluationStart = "201003";
  YearTable t;
  c->BuildYearTable(1, t);
  EXPECT_DOUBLE_EQ(c->firstPeriodAmount, 100);  // the normal charge, not the revaluation's
  EXPECT_DOUBLE_EQ(t.revaluation(3), 20);
  EXPECT_DOUBLE_EQ(t.total(3), 120);
}

TEST(Calculators, YearsElapsedAndItsRefusal) {
  auto c = calculator("SLY", 5, "201004", true, 6000, "201212");
  // From 201004 to 201212, the years 2010, 2011 and 2012 count as 3. An empty current period gives
  // 0, and one with non-digits throws a BusinessError with this exact message.
  EXPECT_EQ(c->YearsElapsed(), 3);
  c->currentPeriod = "";
  EXPECT_EQ(c->YearsElapsed(), 0);
  c->currentPeriod = "20AB12";
  try {
    c->YearsElapsed();
    // FAIL is reached only if no exception was thrown.
    FAIL();
  } catch (const BusinessError& e) {
    EXPECT_STREQ(e.what(), "Current Period not assign!");
  }
}

TEST(Calculators, LoadingAndUnknownMethods) {
  AssetFigures a;
  a.ASSET_NO = "A-17";
  a.STD_METHOD = "NC";
  a.PURCHASE_COST = Money::fromDouble(5000);
  a.INSTALL_COST = Money::fromDouble(120);
  a.DEP_FACTOR = 12;
  a.STD_ISPRORATE_FULL = "P";
  a.START_DEPR = "201001";
  CompanyParams co;
  co.RESIDUE_LAST = "Y";
  auto c = loadCalculator(a, co, "201006");
  // NC maps to the by-month calculator. Its purchase cost loads as 0, while the install cost,
  // residueLast from the company and proRata from convention P carry over.
  EXPECT_NE(dynamic_cast<TFixedAssetStraightLineByMonth*>(c.get()), nullptr);
  EXPECT_EQ(c->purchaseCost, 0);  // not capitalised
  EXPECT_EQ(c->installCost, 120);
  EXPECT_EQ(c->residueLast, "Y");
  EXPECT_TRUE(c->proRata);

  // An unsupported method is refused with a message that names both the asset number and the
  // method.
  a.STD_METHOD = "DDB";
  try {
    loadCalculator(a, co, "201006");
    FAIL();
  } catch (const BusinessError& e) {
    EXPECT_NE(std::string(e.what()).find("A-17"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("DDB"), std::string::npos);
  }
}

// A calculator made from the asset holds what loadCalculator would have put in it.
TEST(Calculators, ACalculatorMadeFromTheAssetIsLoadedLikeLoadCalculator) {
  AssetFigures a;
  a.PURCHASE_COST = Money::fromCents(600000);
  a.INSTALL_COST = Money::fromCents(1200);
  a.RESIDUAL = Money::fromCents(3000);
  a.FIRST_PERIOD_DEP_AMT = Money::fromCents(4500);
  a.STD_REVALUE = Money::fromCents(7700);
  a.DEP_FACTOR = 7.5;
  a.START_DEPR = "201004";
  a.START_REV_DEP = "201101";
  CompanyParams company;
  company.RESIDUE_LAST = "Y";
  // Runs SLY and NC with both P and F, so the zeroed purchase cost and both conventions are
  // covered; every field must match between the constructor and loadCalculator on a default-built
  // calculator.
  for (const char* method : {"SLY", "NC"})
    for (const char* convention : {"P", "F"}) {
      a.STD_METHOD = method;
      a.STD_ISPRORATE_FULL = convention;
      const TFixedAssetStraightLineByYear made(a, company, "201106");
      TFixedAssetStraightLineByYear loaded;
      loadCalculator(loaded, a, company, "201106");
      EXPECT_EQ(made.currentPeriod, loaded.currentPeriod);
      EXPECT_EQ(made.installCost, loaded.installCost);
      EXPECT_EQ(made.purchaseCost, loaded.purchaseCost) << method;
      EXPECT_EQ(made.residual, loaded.residual);
      EXPECT_EQ(made.factor, loaded.factor);
      EXPECT_EQ(made.firstPeriodAmount, loaded.firstPeriodAmount);
      EXPECT_EQ(made.startPeriod, loaded.startPeriod);
      EXPECT_EQ(made.proRata, loaded.proRata) << convention;
      EXPECT_EQ(made.revaluationAmount, loaded.revaluationAmount);
      EXPECT_EQ(made.revaluationStart, loaded.revaluationStart);
      EXPECT_EQ(made.residueLast, loaded.residueLast);
      EXPECT_EQ(made.method, loaded.method);
    }
}

}  // namespace
}  // namespace asset8::engine
