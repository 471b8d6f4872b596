/*
 * Tests how revaluation transactions become per-period adjustments, and the reading routines over
 * posted rows. spreadTransactions takes the rows, the life in periods, the asset's last period,
 * the year and the start period, and returns twelve monthly amounts, their total and the updated
 * rows for that year. sumTransactions, groupTransactionsQuery and groupTransactionsTotal cover
 * totals up to a period, for one asset and for a group. The last test reads sums from a Ledger
 * posted through postLife.
 */
#include "engine/revtrans.h"

#include <gtest/gtest.h>

#include "core/error.h"
#include "engine/ledger.h"
#include "engine/schedule.h"

namespace asset8::engine {
namespace {

using testing::M;

// YEAR is taken as the first four characters of the period; an empty endPeriod means the row sets
// no end of its own.
RevTransRow trans(const char* sub, const char* p, double amount, int months,
                  const char* endPeriod = "") {
  RevTransRow r;
  r.ASSET_NO = "FA0001";
  r.ASSET_NO_SUB = sub;
  r.PERIOD = p;
  r.YEAR = std::string(p).substr(0, 4);
  r.REV_AMOUNT = M(amount);
  r.NUMMTH = months;
  r.end_period = endPeriod;
  return r;
}

// Adjustments of periods 1..12 as whole cents.
std::vector<std::int64_t> cents(const YearAdjustments& a) {
  std::vector<std::int64_t> out;
  // units() counts ten-thousandths, so dividing by 100 gives cents, truncated: 100.00 is 1 000 000
  // units, giving 10000.
  for (const Money& m : a.monthly) out.push_back(m.units() / 100);
  return out;
}

TEST(SpreadTransactions, MonthsSetTheAmountAndTheEndSetsTheRange) {
  // 1 200 in 201007 over 12 months: 100 a period; without an end of its own the spreading
  // runs to the asset's retirement period.
  const RevTransRow rows[] = {trans("1", "201007", 1200, 12)};
  // Periods 07..12 of 2010 each get 1200 / 12 = 100, totalling 600.
  auto y2010 = spreadTransactions(rows, 60, "201412", "2010", "201001");
  EXPECT_EQ(cents(y2010), (std::vector<std::int64_t>{0, 0, 0, 0, 0, 0, 10000, 10000, 10000, 10000,
                                                     10000, 10000}));
  EXPECT_EQ(y2010.total, M(600));
  auto y2012 = spreadTransactions(rows, 60, "201412", "2012", "201001");
  EXPECT_EQ(y2012.total, M(1200));
  ASSERT_EQ(y2012.rows.size(), 1u);
  EXPECT_EQ(y2012.rows[0].MTH_AMOUNT, M(100));
  EXPECT_EQ(y2012.rows[0].ACC_AMOUNT, M(1200.0 / 60 * 6));

  const RevTransRow bounded[] = {trans("1", "201007", 1200, 12, "201106")};
  // Ending at 201106 leaves 2011 six periods of 100 and 2012 nothing.
  EXPECT_EQ(spreadTransactions(bounded, 60, "201412", "2011", "201001").total, M(600));
  EXPECT_EQ(spreadTransactions(bounded, 60, "201412", "2012", "201001").total, Money());
}

TEST(SpreadTransactions, NoMonthsSpreadsOverTheLifeLeft) {
  // 60 periods from 201001, a transaction in 201101 (12 periods in): 48 periods left.
  const RevTransRow rows[] = {trans("1", "201101", 480, 0)};
  // 480 / 48 = 10 in every period of 2011.
  auto a = spreadTransactions(rows, 60, "201412", "2011", "201001");
  for (const Money& m : a.monthly) EXPECT_EQ(m, M(10));
  EXPECT_EQ(a.rows[0].ACC_AMOUNT, M(96));
  EXPECT_EQ(a.rows[0].MTH_AMOUNT, M(10));
  // Ignored in a year before its own.
  auto before = spreadTransactions(rows, 60, "201412", "2010", "201001");
  EXPECT_EQ(before.total, Money());
  EXPECT_TRUE(before.rows.empty());
}

TEST(SpreadTransactions, NoMonthsAtOrAfterTheLastPeriodChargesTheWholeAmountThere) {
  const RevTransRow last[] = {trans("1", "201412", 75, 0)};
  // At the last period the whole 75 lands in December; in 201503, after it, the whole amount lands
  // in March.
  auto a = spreadTransactions(last, 60, "201412", "2014", "201001");
  EXPECT_EQ(a.monthly[11], M(75));
  EXPECT_EQ(a.total, M(75));
  const RevTransRow after[] = {trans("1", "201503", 75, 0)};
  auto b = spreadTransactions(after, 60, "201412", "2015", "201001");
  EXPECT_EQ(b.monthly[2], M(75));
  EXPECT_EQ(b.total, M(75));
}

TEST(SpreadTransactions, CentsOfTheSpreadingAddUpToTheAmount) {
  // 100 over 3 months is 33.3333 a month: the missing cent goes to the last month.
  const RevTransRow up[] = {trans("1", "201001", 100, 3, "201003")};
  auto a = spreadTransactions(up, 60, "201412", "2010", "201001");
  EXPECT_EQ(a.monthly[0], M(33.33));
  EXPECT_EQ(a.monthly[1], M(33.33));
  EXPECT_EQ(a.monthly[2], M(33.34));
  EXPECT_EQ(a.monthly[3], Money());
  EXPECT_EQ(a.total, M(100));
  // 200 over 3 months rounds up to 66.67: the extra cent is taken from the first month.
  const RevTransRow down[] = {trans("1", "201004", 200, 3, "201006")};
  auto b = spreadTransactions(down, 60, "201412", "2010", "201001");
  EXPECT_EQ(b.monthly[3], M(66.66));
  EXPECT_EQ(b.monthly[4], M(66.67));
  EXPECT_EQ(b.total, M(200));
  // 120.026 over the year is 10.00216... a month: twelve of 10.00 are 2.6 cents short,
  // and two whole cents are put back, in the last months.
  const RevTransRow whole[] = {trans("1", "201001", 120.026, 12, "201012")};
  auto c = spreadTransactions(whole, 60, "201412", "2010", "201001");
  EXPECT_EQ(c.monthly[9], M(10));
  EXPECT_EQ(c.monthly[10], M(10.01));
  EXPECT_EQ(c.monthly[11], M(10.01));
  // Twelve periods of 10.00 plus the two cents put back make 120.02; the remaining 0.006 is not
  // charged.
  EXPECT_EQ(c.total, M(120.02));
}

TEST(SpreadTransactions, AnEndOfSpreadingHoldsForLaterRows) {
  // The second row, 60 over 6 months, has no end of its own, so it stops at the first row's
  // 201003: February and March get 100 + 10, and the total is 300 + 20 = 320.
  const RevTransRow rows[] = {trans("1", "201001", 300, 3, "201003"), trans("2", "201002", 60, 6)};
  auto a = spreadTransactions(rows, 60, "201412", "2010", "201001");
  EXPECT_EQ(a.monthly[0], M(100));
  EXPECT_EQ(a.monthly[1], M(110));
  EXPECT_EQ(a.monthly[2], M(110));
  EXPECT_EQ(a.monthly[3], Money());
  EXPECT_EQ(a.total, M(320));
}

TEST(SumTransactions, UpToAPeriodAndForAGroup) {
  const RevTransRow rows[] = {trans("1", "201003", 100, 0), trans("2", "201105", 50, 0)};
  // Only rows at or before the period count: 201012 sums 100, and 201105 sums both rows to 150.
  EXPECT_EQ(sumTransactions(rows, "201012"), M(100));
  EXPECT_EQ(sumTransactions(rows, "201105"), M(150));

  // Field and value lists are separated by semicolons; each field becomes an equality bound as
  // :V1, :V2, plus :PERIOD, giving three parameters, and params[1] holds the second value.
  const auto q = groupTransactionsQuery("CATEGORY;DEPT;", "IT;ADM;", "201012", false);
  EXPECT_EQ(q.sql,
            "SELECT ASSET.\"CATEGORY\", ASSET.\"DEPT\", SUM(REVTRANS.\"REV_AMOUNT\") AS "
            "TOTALADJUST FROM \"ASSET.ADT\" ASSET, \"REVTRANS.ADT\" REVTRANS  WHERE "
            "(ASSET.\"ASSET_NO\"=REVTRANS.\"ASSET_NO\") AND "
            "(ASSET.\"DISPOSE_DATE\"=REVTRANS.\"DISPOSE_DATE\") AND (ASSET.\"CATEGORY\"=:V1) AND "
            "(ASSET.\"DEPT\"=:V2) AND (REVTRANS.\"PERIOD\"<=:PERIOD) GROUP BY  "
            "ASSET.\"CATEGORY\" ,ASSET.\"DEPT\"");
  ASSERT_EQ(q.params.size(), 3u);
  EXPECT_EQ(q.params[1].second.toString(), "ADM");
  EXPECT_EQ(groupTransactionsQuery("CATEGORY", "IT", "201012", false).params.size(), 2u);
  // A field name carrying a quote, or two fields with one value, is expected to throw
  // BusinessError.
  EXPECT_THROW(groupTransactionsQuery("CATEGORY\"--;", "x;", "201012", false), BusinessError);
  EXPECT_THROW(groupTransactionsQuery("CATEGORY;DEPT;", "x;", "201012", false), BusinessError);

  db::ResultSet alt;
  alt.columns = {"EXCHANGE_RATE", "TOTALADJUST"};
  alt.rows = {{db::Value(M(1.5)), db::Value(M(100))}, {db::Value(M(2)), db::Value(M(10))}};
  // With the flag set, each total is multiplied by its EXCHANGE_RATE: 1.5 × 100 + 2 × 10 = 170; an
  // empty result gives zero.
  EXPECT_EQ(groupTransactionsTotal(alt, true), M(170));
  EXPECT_EQ(groupTransactionsTotal(db::ResultSet{}, false), Money());
  // As the store hands a SUM back: the count of ten-thousandths.
  db::ResultSet raw;
  raw.columns = {"TOTALADJUST"};
  raw.rows = {{db::Value(std::int64_t{1234500})}};
  // 1234500 ten-thousandths is 123.45.
  EXPECT_EQ(groupTransactionsTotal(raw, false), M(123.45));
}

TEST(ReadingRoutines, SumsOverTheRowsOfAnAssetRecord) {
  testing::Ledger l(testing::makeAsset("SLY", 3, "P", "201004", 1000));
  l.asset.STD_REVALUE = M(120);
  l.asset.START_REV_DEP = "201101";
  l.postLife(2011);
  // 2011: 27.78 a month (the first three 27.77) plus 120 / 27 = 4.44 revaluation.
  EXPECT_EQ(yearToDateDepreciation(l.depr, "201103"),
            l.amount("201101") + l.amount("201102") + l.amount("201103"));
  EXPECT_EQ(yearToDateRevaluation(l.depr, "201103"), M(3 * 4.44));
  EXPECT_EQ(periodRangeDepreciation(l.depr, "201102", "201103"),
            l.amount("201102") + l.amount("201103"));
  EXPECT_EQ(workingYearDepreciation(l.depr, "2011"), l.yearTotal(2011));
  // A year's accumulated figure counts only earlier years, so 2011 gets 2010's charges.
  EXPECT_EQ(accumulatedOfYear(l.depr, l.accDep, "2011"), l.yearTotal(2010));
  EXPECT_EQ(accumulatedOfYear(l.depr, l.accDep, "2012"), l.yearTotal(2010) + l.yearTotal(2011));
  EXPECT_EQ(accumulatedOfYear(l.depr, l.accDep, "2014"), Money());
  EXPECT_EQ(periodsBetween("201004", "201303"), 36);
  // True only when the period's year lies before the given year.
  EXPECT_TRUE(yearBefore("2011", "201012"));
  EXPECT_FALSE(yearBefore("2011", "201101"));

  std::vector<DeprRow> rows = {{}};
  rows[0].YEAR = "2010";
  rows[0].PERIOD = "201001";
  rows[0].AMOUNT = Money::fromUnits(10049);  // 1.0049 counts as 1.00
  rows[0].AMT_ADJUST = M(12.5);
  EXPECT_EQ(workingYearDepreciation(rows, "2010"), M(1));
  // The row's AMT_ADJUST is returned for a period in its own year and not for a period of 2011.
  EXPECT_EQ(openingAdjustment(rows, "201004"), M(12.5));
  EXPECT_EQ(openingAdjustment(rows, "201104"), Money());
  const AccDepRow acc[] = {{"FA0001", Date(), "2010", M(5), M(7)}};
  // Asking for 2011 returns the 2010 row's ACC_ADJ_DEP; 2012 has no 2011 row and gets zero.
  EXPECT_EQ(priorAdjustments(acc, "2011"), M(7));
  EXPECT_EQ(priorAdjustments(acc, "2012"), Money());
}

}  // namespace
}  // namespace asset8::engine
