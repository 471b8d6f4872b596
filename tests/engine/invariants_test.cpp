#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/ledger.h"
#include "engine/rounding.h"

namespace asset8::engine {
namespace {

using testing::Ledger;
using testing::M;

// Whole schedules of generated assets of every method and convention, posted year by
// year as the register does, must charge exactly what there is to charge, carry the
// accumulated figures from year to year and charge nothing after the end period.
TEST(ScheduleInvariants, GeneratedAssetsChargeTheirBaseExactly) {
  std::mt19937 rng(4242);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const char* methods[] = {"SLY", "SLP", "SLM"};
  int checked = 0;
  for (int n = 0; n < 3000; ++n) {
    const char* method = methods[pick(0, 2)];
    const char* convention = pick(0, 1) ? "P" : "F";
    double factor;
    if (method[2] == 'Y')
      factor = pick(1, 10) + (pick(0, 3) == 0 ? 0.5 : 0.0);
    else if (method[2] == 'P')
      factor = pick(5, 1000) / 10.0;
    else
      factor = pick(1, 120);
    const std::string start = period::make(pick(2000, 2010), pick(1, 12));
    AssetFigures a = testing::makeAsset(method, factor, convention, start.c_str(), 0);
    a.PURCHASE_COST = Money::fromCents(pick(1, 200000000));
    a.INSTALL_COST = pick(0, 3) == 0 ? Money::fromCents(pick(0, 500000)) : Money();
    a.TOTAL_COST = a.PURCHASE_COST + a.INSTALL_COST;
    if (pick(0, 2) == 0) a.RESIDUAL = Money::fromCents(a.PURCHASE_COST.units() / 100 / pick(5, 50));
    const std::string end = a.RETIRE_DATE;
    if (pick(0, 3) == 0) {
      a.STD_REVALUE = Money::fromCents(pick(-20000, 5000000));
      a.START_REV_DEP = pick(0, 1) ? start : end;
    }
    if (pick(0, 4) == 0) a.FIRST_PERIOD_DEP_AMT = Money::fromCents(pick(1, 100000));
    Ledger l(a);
    if (pick(0, 3) == 0) l.company.RESIDUE_LAST = "Y";
    const int lastYear = period::yearOf(end) + 1;
    l.postLife(lastYear);

    const Money due = a.PURCHASE_COST + a.INSTALL_COST - a.RESIDUAL + a.STD_REVALUE;
    ASSERT_EQ(l.total(), due) << method << " " << convention << " " << factor << " " << start
                              << " cost " << a.PURCHASE_COST.toString();
    for (int y = period::yearOf(start) + 1; y <= lastYear; ++y)
      ASSERT_EQ(l.accDepOf(y)->ACC_DEP, l.accDepOf(y - 1)->ACC_DEP + l.yearTotal(y - 1));
    for (const DeprRow& r : l.depr) {
      const bool outside = r.PERIOD > end || r.PERIOD < start;
      ASSERT_TRUE(!outside || r.AMOUNT.isZero()) << r.PERIOD;
    }
    // A full year's charges come to the yearly figure, short of or beyond it by less than
    // a cent (the cents of the correction are counted whole).
    const Money base = a.PURCHASE_COST + a.INSTALL_COST - a.RESIDUAL;
    if (convention[0] == 'F' && method[2] == 'Y' && factor >= 3 && a.STD_REVALUE.isZero() &&
        a.FIRST_PERIOD_DEP_AMT * 24.0 < base / factor && l.company.RESIDUE_LAST != "Y" &&
        (a.FIRST_PERIOD_DEP_AMT.isZero() || period::numberOf(start) < 12)) {
      const double yearly = base.toDouble() / factor;
      for (int y : {period::yearOf(start), period::yearOf(start) + 1})
        ASSERT_LT(std::abs(l.yearTotal(y).toDouble() - yearly), 0.01)
            << factor << " " << start << " " << a.FIRST_PERIOD_DEP_AMT.toString() << " " << y;
    }
    ++checked;
  }
  EXPECT_EQ(checked, 3000);
}

}  // namespace
}  // namespace asset8::engine
