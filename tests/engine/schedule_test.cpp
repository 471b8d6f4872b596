#include "engine/schedule.h"

#include <gtest/gtest.h>

#include "core/error.h"
#include "engine/ledger.h"

namespace asset8::engine {
namespace {

using testing::Ledger;
using testing::M;
using testing::makeAsset;

std::string P(int y, int k) {
  return period::make(y, k);
}

TEST(PostYear, ProratedStraightLineByYear) {
  Ledger l(makeAsset("SLY", 5, "P", "201004", 6000));
  l.postLife(2016);
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(l.amount(P(2010, k)), M(k < 4 ? 0 : 100)) << k;
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(l.amount(P(2013, k)), M(100)) << k;
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(l.amount(P(2015, k)), M(k <= 3 ? 100 : 0)) << k;
  EXPECT_EQ(l.yearTotal(2016), Money());
  EXPECT_EQ(l.accDepOf(2011)->ACC_DEP, M(900));
  EXPECT_EQ(l.accDepOf(2016)->ACC_DEP, M(6000));
  EXPECT_EQ(l.total(), M(6000));
  EXPECT_EQ(l.depr.size(), 7u * 12);
}

TEST(PostYear, FullYearBooksTheWholeYearInTheFirstYearWithItsCents) {
  Ledger l(makeAsset("SLY", 5, "F", "201004", 6000));
  l.postLife(2015);
  // 1 200 / 9 = 133.333...: six periods of 133.33 and the three missing cents at the end.
  for (int k = 4; k <= 9; ++k) EXPECT_EQ(l.amount(P(2010, k)), M(133.33)) << k;
  for (int k = 10; k <= 12; ++k) EXPECT_EQ(l.amount(P(2010, k)), M(133.34)) << k;
  EXPECT_EQ(l.yearTotal(2010), M(1200));
  for (int y = 2011; y <= 2014; ++y) EXPECT_EQ(l.yearTotal(y), M(1200)) << y;
  EXPECT_EQ(l.yearTotal(2015), Money());
  EXPECT_EQ(l.total(), M(6000));
  // The first charge is remembered as the first-period amount.
  EXPECT_EQ(l.asset.FIRST_PERIOD_DEP_AMT, M(133.33));
}

TEST(PostYear, CentCorrectionTakesTheOverchargedCentsFromTheFirstPeriods) {
  // 1 000 over 3 years: 27.777... a month rounds up to 27.78, twelve of them 2.67 cents
  // above the year's 333.333...: the whole cents of that, two, are taken off.
  Ledger l(makeAsset("SLY", 3, "P", "201001", 1000));
  l.postLife(2012);
  for (int k = 1; k <= 2; ++k) EXPECT_EQ(l.amount(P(2010, k)), M(27.77)) << k;
  for (int k = 3; k <= 12; ++k) EXPECT_EQ(l.amount(P(2010, k)), M(27.78)) << k;
  EXPECT_EQ(l.yearTotal(2010), M(333.34));
  EXPECT_EQ(l.yearTotal(2011), M(333.34));
  EXPECT_EQ(l.yearTotal(2012), M(333.32));  // the end period takes what remains
  EXPECT_EQ(l.amount("201212"), M(27.76));
  EXPECT_EQ(l.total(), M(1000));
}

TEST(PostYear, TheCentCountIsTruncated) {
  // 7 % of 999.99 is 69.9993 a year, 5.833275 a month: twelve periods of 5.83 are 3.93
  // cents short, and three cents are put back.
  for (const char* convention : {"P", "F"}) {
    Ledger l(makeAsset("SLP", 7, convention, "201001", 999.99));
    l.post("201012");
    EXPECT_EQ(l.yearTotal(2010), M(69.99)) << convention;
    for (int k = 1; k <= 9; ++k) EXPECT_EQ(l.amount(P(2010, k)), M(5.83)) << convention << k;
    for (int k = 10; k <= 12; ++k) EXPECT_EQ(l.amount(P(2010, k)), M(5.84)) << convention << k;
  }
}

TEST(PostYear, CentsTakenOffSkipAStartPeriodThatKeepsItsFirstPeriodAmount) {
  // 11.00 first, then (1 200 - 11) / 6 = 198.1666... rounding up: two cents too many.
  Ledger l(makeAsset("SLY", 5, "F", "201006", 6000));
  l.asset.FIRST_PERIOD_DEP_AMT = M(11);
  l.post("201012");
  EXPECT_EQ(l.amount("201006"), M(11));
  EXPECT_EQ(l.amount("201007"), M(198.16));
  EXPECT_EQ(l.amount("201008"), M(198.16));
  EXPECT_EQ(l.amount("201009"), M(198.17));
  EXPECT_EQ(l.yearTotal(2010), M(1200));
}

TEST(PostYear, FirstPeriodAmountIsTruncatedToCentsOnTheDecimalValue) {
  // 17.40 over 60 months is 0.29 a month.
  Ledger l(makeAsset("SLM", 60, "P", "201003", 17.40));
  const YearPosting out = l.post("201012");
  ASSERT_TRUE(out.firstPeriodDepAmt);
  EXPECT_EQ(*out.firstPeriodDepAmt, M(0.29));

  // A first-period amount already set is charged in the start period and kept.
  Ledger set(makeAsset("SLY", 5, "P", "201004", 6000));
  set.asset.FIRST_PERIOD_DEP_AMT = M(50);
  const YearPosting first = set.post("201012");
  EXPECT_FALSE(first.firstPeriodDepAmt);
  EXPECT_EQ(set.amount("201004"), M(50));
  EXPECT_EQ(set.amount("201005"), M(100));
}

TEST(PostYear, RemainingAmountCutsTheChargeAndLaterPeriodsGetNothing) {
  Ledger l(makeAsset("SLY", 5, "P", "201001", 6000));
  // 5 950 brought forward into 2013 although the schedule would have 3 600.
  l.accDep.push_back({"FA0001", Date(), "2013", M(5950), Money()});
  const YearPosting out = l.post("201312");
  EXPECT_EQ(out.broughtForward, M(5950));
  EXPECT_EQ(out.remainingAtStart, M(50));
  EXPECT_EQ(l.amount("201301"), M(50));
  for (int k = 2; k <= 12; ++k) EXPECT_EQ(l.amount(P(2013, k)), Money()) << k;

  // A period equal to what remains takes it all.
  Ledger exact(makeAsset("SLY", 5, "P", "201001", 6000));
  exact.accDep.push_back({"FA0001", Date(), "2013", M(5900), Money()});
  exact.post("201312");
  EXPECT_EQ(exact.amount("201301"), M(100));
  EXPECT_EQ(exact.amount("201302"), Money());
}

TEST(PostYear, TheEndPeriodTakesWhatRemains) {
  // Brought forward short of the schedule by 12.34: the end period makes it up.
  Ledger l(makeAsset("SLY", 5, "P", "201004", 6000));
  l.accDep.push_back({"FA0001", Date(), "2015", M(5687.66), Money()});
  l.post("201512");
  EXPECT_EQ(l.amount("201501"), M(100));
  EXPECT_EQ(l.amount("201502"), M(100));
  EXPECT_EQ(l.amount("201503"), M(112.34));
  EXPECT_EQ(l.amount("201504"), Money());
}

TEST(PostYear, ADisposedRecordFollowsItsTreatmentWhateverTheConvention) {
  // Disposed in 201106. Without a treatment the convention decides, as a prorated asset's
  // disposal cut-off always did.
  const struct {
    const char* convention;
    const char* treatment;
    int lastCharged;  // the last period of 2011 with a charge
  } cases[] = {{"P", "F", 12}, {"F", "F", 12}, {"P", "P", 5}, {"F", "P", 5},
               {"P", "N", 0},  {"F", "N", 0},  {"P", "", 5},  {"F", "", 12}};
  for (const auto& c : cases) {
    const std::string name = std::string(c.convention) + "/" + c.treatment;
    Ledger l(makeAsset("SLY", 5, c.convention, "201001", 6000));
    l.postLife(2010);
    l.asset.ASSET_FLAG = "D";
    l.asset.DISPOSE_PERIOD = "201106";
    l.asset.DISPOSE_TYPE = c.treatment;
    // No charges stored for the disposal year: the method charges them as the treatment
    // allows.
    const YearPosting year = l.post("201112");
    for (int k = 1; k <= 12; ++k)
      EXPECT_EQ(l.amount(P(2011, k)), k <= c.lastCharged ? M(100) : Money()) << name << k;
    EXPECT_EQ(year.yearToDate, M(100.0 * c.lastCharged)) << name;
    EXPECT_TRUE(year.disposed && !year.afterDisposal) << name;

    // The charges and the accumulated row the disposal wrote stand, with or without the
    // history switch (a share of a charge need not be what the method gives).
    l.depr[static_cast<size_t>(12 + 2)].AMOUNT = M(33.33);  // 201103
    l.accDep.back().ACC_DEP = M(1199.99);
    for (bool history : {false, true}) {
      const YearPosting again = l.post("201112", history);
      EXPECT_EQ(l.amount("201103"), c.lastCharged >= 3 ? M(33.33) : Money()) << name;
      EXPECT_EQ(again.accDep.ACC_DEP, M(1199.99)) << name;
      EXPECT_FALSE(again.firstPeriodDepAmt) << name;
    }

    // Nothing after the disposal year: the year's rows are to go.
    const YearPosting later = l.post("201212");
    EXPECT_TRUE(later.afterDisposal) << name;
    EXPECT_EQ(later.yearToDate, Money()) << name;
    for (const DeprRow& r : later.depr) EXPECT_EQ(r.AMOUNT, Money()) << name << r.PERIOD;
  }
}

TEST(PostYear, ResidueLastHoldsTheResidualBackToTheEnd) {
  for (const char* residueLast : {"N", "Y"}) {
    Ledger l(makeAsset("SLY", 5, "P", "201004", 6000));
    l.asset.RESIDUAL = M(600);
    l.company.RESIDUE_LAST = residueLast;
    l.postLife(2015);
    EXPECT_EQ(l.total(), M(5400)) << residueLast;
    if (residueLast[0] == 'Y') {
      // The full cost is charged monthly until cost less residual is reached.
      EXPECT_EQ(l.amount("201409"), M(100));
      EXPECT_EQ(l.amount("201410"), Money());
      EXPECT_EQ(l.amount("201503"), Money());
    } else {
      EXPECT_EQ(l.amount("201503"), M(90));
    }
  }
}

TEST(PostYear, BroughtForwardFallsBackToTheDeprRows) {
  Ledger l(makeAsset("SLY", 5, "P", "201004", 6000));
  l.postLife(2011);
  // Without FAACCDEP rows the earlier years' charges are summed.
  l.accDep.clear();
  EXPECT_EQ(l.post("201212").broughtForward, M(2100));
  // With the previous year's row only: its ACC_DEP plus that year's charges.
  l.accDep = {{"FA0001", Date(), "2011", M(800), Money()}};
  EXPECT_EQ(l.post("201212").broughtForward, M(2000));
  // The history switch sums the rows whatever FAACCDEP holds.
  l.accDep = {{"FA0001", Date(), "2012", M(1), Money()}};
  EXPECT_EQ(l.post("201212", true).broughtForward, M(2100));
}

TEST(PostYear, OpeningAdjustmentAndPriorAdjustmentsMoveTheRemainingAmount) {
  Ledger l(makeAsset("SLY", 5, "P", "201001", 6000));
  l.postLife(2010);
  l.depr[0].AMT_ADJUST = M(500);    // 201001
  l.accDep[0].ACC_ADJ_DEP = M(30);  // 2010
  l.accDep.push_back({"FA0001", Date(), "2011", M(1200), Money()});
  const YearPosting out = l.post("201106");
  EXPECT_EQ(out.openingAdjustment, M(500));
  EXPECT_EQ(out.priorAdjustments, M(30));
  EXPECT_EQ(out.remainingAtStart, M(6000 - 1200 - 500 + 30));
  EXPECT_EQ(out.yearToDate, M(600));
  EXPECT_EQ(out.yearToDateText(), "600.00");
  EXPECT_EQ(out.accDep.ACC_ADJ_DEP, M(30));
  // The opening adjustment stays on its row when the start year is posted again.
  l.post("201012");
  EXPECT_EQ(l.depr[0].AMT_ADJUST, M(500));
}

TEST(PostYear, FirstPeriodRebalanceSpreadsTheExcessOfTheFirstPeriod) {
  // 240 revalued from the start over the 60 periods: 4.00 on top of every charge. The
  // first period keeps the first-period amount; its 4.00 goes to the eight periods after.
  Ledger l(makeAsset("SLY", 5, "P", "201004", 6000));
  l.asset.FIRST_PERIOD_DEP_AMT = M(100);
  l.asset.STD_REVALUE = M(240);
  l.asset.START_REV_DEP = "201004";
  l.post("201012");
  EXPECT_EQ(l.amount("201004"), M(100));
  for (int k = 5; k <= 12; ++k) EXPECT_EQ(l.amount(P(2010, k)), M(104.5)) << k;
  EXPECT_EQ(l.yearTotal(2010), M(936));
  EXPECT_EQ(l.depr[5].AMT_CCA, M(4));
}

TEST(PostYear, RevaluationIsChargedToTheEnd) {
  Ledger l(makeAsset("SLY", 5, "P", "201004", 6000));
  l.asset.STD_REVALUE = M(1000);
  l.asset.START_REV_DEP = "201201";
  l.postLife(2015);
  // 1 000 over the 39 periods 201201..201503: 25.64 with the cents corrected per year.
  EXPECT_EQ(l.amount("201201"), M(125.64));
  EXPECT_EQ(l.total(), M(7000));
  // The revaluation part of each period is its own figure rounded to cents.
  Money cca;
  for (const DeprRow& r : l.depr) cca += r.AMT_CCA;
  EXPECT_EQ(cca, M(39 * 25.64));
}

TEST(PostYear, NothingIsChargedWhenTheLifeEndsBeforeItStarts) {
  Ledger l(makeAsset("SLY", 0, "P", "201004", 6000));
  l.postLife(2011);
  EXPECT_EQ(l.total(), Money());
  EXPECT_EQ(l.amount("201003"), Money());
}

TEST(PostYear, UnknownMethodIsRefusedNamingTheAsset) {
  Ledger l(makeAsset("DDB", 5, "P", "201004", 6000));
  try {
    l.post("201012");
    FAIL();
  } catch (const BusinessError& e) {
    EXPECT_NE(std::string(e.what()).find("FA0001"), std::string::npos);
  }
}

TEST(PostYear, StoredRowsKeepTheirIdentityAndOtherFields) {
  Ledger l(makeAsset("SLY", 5, "P", "201004", 6000));
  l.post("201012");
  l.depr[6].ID = 77;
  l.depr[6].IS_ADJUSTED = true;
  l.depr[6].ADJUSTED_AMOUNT = M(12);
  const YearPosting again = l.post("201012");
  EXPECT_EQ(again.depr[6].ID, 77);
  EXPECT_TRUE(again.depr[6].IS_ADJUSTED);
  EXPECT_EQ(again.depr[6].ADJUSTED_AMOUNT, M(12));
  EXPECT_EQ(again.depr[0].ASSET_CODE, "FA0001");
  EXPECT_FALSE(again.accDepIsNew);
}

TEST(PostYear, NetBookFromTheSwitchOver) {
  for (const char* convention : {"P", "F"}) {
    Ledger l(makeAsset("SLY", 5, convention, "201001", 6000));
    l.postLife(2011);
    // Switched to the net book at the end of 2011 with 2 400 accumulated.
    l.asset.STD_METHOD = "SLN";
    l.asset.SLN_PERIOD = "201112";
    l.asset.SLN_NETBOOK = M(2400);
    l.postLife(2015);
    EXPECT_EQ(l.yearTotal(2010), M(1200)) << convention;
    for (int y = 2012; y <= 2014; ++y) EXPECT_EQ(l.yearTotal(y), M(1200)) << convention << y;
    EXPECT_EQ(l.amount("201301"), M(100)) << convention;
    EXPECT_EQ(l.yearTotal(2015), Money()) << convention;
    EXPECT_EQ(l.total(), M(6000)) << convention;
  }
}

TEST(PostYear, NetBookRemainingLifeAfterAChangedFactor) {
  Ledger l(makeAsset("SLY", 5, "P", "201001", 6000));
  l.postLife(2011);
  // The life is stretched to 8 years at the switch: 3 600 over the 72 months left.
  l.asset.STD_METHOD = "SLN";
  l.asset.DEP_FACTOR = 8;
  l.asset.SLN_PERIOD = "201112";
  l.asset.SLN_NETBOOK = M(2400);
  const YearPosting out = l.post("201212");
  EXPECT_TRUE(out.netBook);
  EXPECT_TRUE(out.removeNextYearAccDep);
  EXPECT_EQ(out.endPeriod, "201712");
  EXPECT_EQ(l.amount("201201"), M(50));
  EXPECT_EQ(l.yearTotal(2011), M(1200));  // the old method's rows stand
}

TEST(PostYear, RevaluationTransactionsAreAddedAndAccumulated) {
  Ledger l(makeAsset("SLY", 5, "P", "201001", 6000));
  RevTransRow t;
  t.ASSET_NO = "FA0001";
  t.ASSET_NO_SUB = "1";
  t.YEAR = "2010";
  t.PERIOD = "201007";
  t.REV_AMOUNT = M(1200);
  t.NUMMTH = 12;
  t.end_period = "201106";
  l.revTrans.push_back(t);
  l.postLife(2014);
  EXPECT_EQ(l.amount("201006"), M(100));
  for (int k = 7; k <= 12; ++k) EXPECT_EQ(l.amount(P(2010, k)), M(200)) << k;
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(l.amount(P(2011, k)), M(200)) << k;
  EXPECT_EQ(l.amount("201107"), M(100));
  EXPECT_EQ(l.accDepOf(2010)->ACC_ADJ_DEP, M(600));
  EXPECT_EQ(l.accDepOf(2011)->ACC_ADJ_DEP, M(1200));
  EXPECT_EQ(l.revTrans[0].MTH_AMOUNT, M(100));
  // The adjustments do not eat into the method's remaining amount.
  EXPECT_EQ(l.total(), M(7200));
  EXPECT_EQ(l.amount("201412"), M(100));
}

TEST(PostYear, AdjustmentInTheStartPeriodIsNotCountedIntoTheFirstPeriodAmount) {
  Ledger l(makeAsset("SLY", 5, "P", "201004", 6000));
  RevTransRow t;
  t.ASSET_NO_SUB = "1";
  t.YEAR = "2010";
  t.PERIOD = "201004";
  t.REV_AMOUNT = M(30);
  t.NUMMTH = 3;
  l.revTrans.push_back(t);
  l.post("201012", true);
  EXPECT_EQ(l.amount("201004"), M(110));
  EXPECT_EQ(l.asset.FIRST_PERIOD_DEP_AMT, M(100));
  l.post("201012", true);  // posted again: still 110, not 120
  EXPECT_EQ(l.amount("201004"), M(110));
}

}  // namespace
}  // namespace asset8::engine
