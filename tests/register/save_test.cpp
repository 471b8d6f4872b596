// The save of an asset: its steps, its messages, the schedule it rebuilds and the rows
// it keeps, and that it is all or nothing.
#include <gtest/gtest.h>

#include "register/texts.h"
#include "register_fixture.h"

namespace asset8::reg::testing {
namespace {

using Strings = std::vector<std::string>;

TEST_F(RegisterTest, StraightLineExampleAcrossTwoYears) {
  SaveResult r = addSly("FA0001");
  EXPECT_TRUE(r.inserted);
  EXPECT_TRUE(r.scheduled);
  EXPECT_EQ(r.years, Strings{"2010"});
  EXPECT_EQ(charges("FA0001", "2010"),
            (Strings{"0.00", "0.00", "0.00", "100.00", "100.00", "100.00", "100.00", "100.00",
                     "100.00", "100.00", "100.00", "100.00"}));
  db::Record a = asset("FA0001");
  EXPECT_EQ(a.str("RETIRE_DATE"), "201503");
  EXPECT_EQ(a.money("TOTAL_COST"), M(6000));
  EXPECT_EQ(a.money("FIRST_PERIOD_DEP_AMT"), M(100));
  EXPECT_EQ(a.str("CA_STARTALLW"), "201001");
  EXPECT_EQ(a.money("_CURRDEP"), M(100));
  EXPECT_EQ(a.money("_YTDDEP"), M(900));
  EXPECT_EQ(a.money("_ACCYTDDEP"), M(900));
  EXPECT_EQ(a.money("_NETTBV"), M(5100));
  EXPECT_EQ(a.money("TOTAL_DEPR"), M(900));
  EXPECT_EQ(accDep("FA0001", "2010"), M(0));

  period("201106");
  r = edit("FA0001", {});
  EXPECT_EQ(r.years, Strings{"2011"});
  EXPECT_EQ(accDep("FA0001", "2011"), M(900));
  EXPECT_EQ(charges("FA0001", "2011"), Strings(12, "100.00"));
  a = asset("FA0001");
  EXPECT_EQ(a.money("ACC_DEPR"), M(900));
  EXPECT_EQ(a.money("_YTDDEP"), M(600));
  EXPECT_EQ(a.money("_ACCYTDDEP"), M(1500));
  EXPECT_EQ(a.money("_YEARLYDEP"), M(1200));
}

}  // namespace
}  // namespace asset8::reg::testing
