/*
 * Checks the row_copy helpers: copyText on strings, copyOf on DeprRow, AccDepRow and RevTransRow,
 * and a TFixedAssetStraightLineByYear built straight from asset figures against one filled by
 * loadCalculator. Each check compares the copy or constructed object field by field with its
 * source, so a dropped or swapped field fails on its own line.
 */
#include "engine/row_copy.h"

#include <gtest/gtest.h>

#include "engine/calculators.h"

namespace asset8::engine {
namespace {

// Texts of every length a copy dispatches on, and longer ones that live outside the
// string itself.
TEST(RowCopy, TextsOfEveryLengthAreCopiedWhole) {
  const std::string source = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Every prefix of 0 to 20 characters is tried, and streaming n names the failing length.
  for (size_t n = 0; n <= 20; ++n) {
    const std::string text = source.substr(0, n);
    EXPECT_EQ(copyText(text), text) << n;
  }
  EXPECT_EQ(copyText(std::string(300, 'x')), std::string(300, 'x'));
}

// Every field of every row carries a value of its own, so a field copied into the wrong
// place or left out shows.
TEST(RowCopy, RowsAreCopiedFieldByField) {
  // Designated initializers must follow DeprRow's declaration order, and the distinct cent values
  // 101..107 make a swapped amount show.
  const DeprRow d{.ASSET_CODE = "FA000123",
                  .DISPOSE_DATE = Date::fromYmd(2011, 3, 4),
                  .DISPOSE_PERIOD = "201103",
                  .YEAR = "2010",
                  .PERIOD = "201007",
                  .AMOUNT = Money::fromCents(101),
                  .AMT_CCA = Money::fromCents(102),
                  .AMT_REPLACEMENT = Money::fromCents(103),
                  .AMT_ADJUST = Money::fromCents(104),
                  .AMT_AFTERADJUST = Money::fromCents(105),
                  .IS_ADJUSTED = true,
                  .ADJUSTED_AMOUNT = Money::fromCents(106),
                  .ID = 107};
  const DeprRow dc = copyOf(d);
  EXPECT_EQ(dc.ASSET_CODE, d.ASSET_CODE);
  EXPECT_EQ(dc.DISPOSE_DATE, d.DISPOSE_DATE);
  EXPECT_EQ(dc.DISPOSE_PERIOD, d.DISPOSE_PERIOD);
  EXPECT_EQ(dc.YEAR, d.YEAR);
  EXPECT_EQ(dc.PERIOD, d.PERIOD);
  EXPECT_EQ(dc.AMOUNT, d.AMOUNT);
  EXPECT_EQ(dc.AMT_CCA, d.AMT_CCA);
  EXPECT_EQ(dc.AMT_REPLACEMENT, d.AMT_REPLACEMENT);
  EXPECT_EQ(dc.AMT_ADJUST, d.AMT_ADJUST);
  EXPECT_EQ(dc.AMT_AFTERADJUST, d.AMT_AFTERADJUST);
  EXPECT_EQ(dc.IS_ADJUSTED, d.IS_ADJUSTED);
  EXPECT_EQ(dc.ADJUSTED_AMOUNT, d.ADJUSTED_AMOUNT);
  EXPECT_EQ(dc.ID, d.ID);

  // An asset code this long exceeds the usual short-string capacity, so the copy of text held
  // outside the string object is checked too.
  const AccDepRow a{.ASSET_CODE = "an asset code longer than a short string",
                    .DISPOSE_DATE = Date::fromYmd(2012, 1, 2),
                    .YEAR = "2012",
                    .ACC_DEP = Money::fromCents(201),
                    .ACC_ADJ_DEP = Money::fromCents(202)};
  const AccDepRow ac = copyOf(a);
  EXPECT_EQ(ac.ASSET_CODE, a.ASSET_CODE);
  EXPECT_EQ(ac.DISPOSE_DATE, a.DISPOSE_DATE);
  EXPECT_EQ(ac.YEAR, a.YEAR);
  EXPECT_EQ(ac.ACC_DEP, a.ACC_DEP);
  EXPECT_EQ(ac.ACC_ADJ_DEP, a.ACC_ADJ_DEP);

  // REMARKS is likewise long, and NUMMTH and end_period carry values distinct from every other
  // field.
  const RevTransRow t{.ASSET_NO = "FA9",
                      .DISPOSE_DATE = Date::fromYmd(2013, 5, 6),
                      .ASSET_NO_SUB = "2",
                      .YEAR = "2013",
                      .PERIOD = "201305",
                      .ACC_AMOUNT = Money::fromCents(301),
                      .REV_AMOUNT = Money::fromCents(302),
                      .MTH_AMOUNT = Money::fromCents(303),
                      .REMARKS = "revalued after the survey of the east wing",
                      .REV_DATE = Date::fromYmd(2013, 5, 31),
                      .NUMMTH = 24,
                      .end_period = "201512"};
  const RevTransRow tc = copyOf(t);
  EXPECT_EQ(tc.ASSET_NO, t.ASSET_NO);
  EXPECT_EQ(tc.DISPOSE_DATE, t.DISPOSE_DATE);
  EXPECT_EQ(tc.ASSET_NO_SUB, t.ASSET_NO_SUB);
  EXPECT_EQ(tc.YEAR, t.YEAR);
  EXPECT_EQ(tc.PERIOD, t.PERIOD);
  EXPECT_EQ(tc.ACC_AMOUNT, t.ACC_AMOUNT);
  EXPECT_EQ(tc.REV_AMOUNT, t.REV_AMOUNT);
  EXPECT_EQ(tc.MTH_AMOUNT, t.MTH_AMOUNT);
  EXPECT_EQ(tc.REMARKS, t.REMARKS);
  EXPECT_EQ(tc.REV_DATE, t.REV_DATE);
  EXPECT_EQ(tc.NUMMTH, t.NUMMTH);
  EXPECT_EQ(tc.end_period, t.end_period);
}

// A calculator made from the asset holds what loadCalculator would have put in it.
TEST(RowCopy, ACalculatorMadeFromTheAssetIsLoadedLikeLoadCalculator) {
  // Each figure gets a distinct non-zero value, so any field the two paths fill differently fails
  // its own check.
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
  // All four method and convention pairs are tried; purchaseCost failures name the method and
  // proRata failures the convention.
  for (const char* method : {"SLY", "NC"})
    for (const char* convention : {"P", "F"}) {
      a.STD_METHOD = method;
      a.STD_ISPRORATE_FULL = convention;
      // Both objects get the same asset, company and period 201106: one through the constructor,
      // the other default-built and then filled by loadCalculator.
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
