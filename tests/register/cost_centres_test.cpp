// The cost-centre split the register keeps: seeded for a new asset, following the
// retirement period, and the first row of the period following the asset's cost centre.
#include "register/cost_centres.h"

#include <gtest/gtest.h>

#include "core/period.h"
#include "register_fixture.h"

namespace asset8::reg::testing {
namespace {

using Strings = std::vector<std::string>;

class SplitTest : public RegisterTest {
 protected:
  // PERIOD=COST_CENTER:PERCENT of FA0001's rows from one period to another.
  Strings split(const std::string& from = "000000", const std::string& to = "999999") {
    Strings out;
    const CostCentreRows rows(store(), AssetKey::live("FA0001"));
    for (const std::string& p : rows.periods()) {
      if (p < from || p > to) continue;
      for (const SplitEntry& e : rows.splitOf(p))
        out.push_back(p + "=" + e.costCentre + ":" + std::to_string(static_cast<int>(e.percent)));
    }
    return out;
  }
  void put(const std::string& p, const std::string& centre, double percent) {
    CostCentreRows rows(store(), AssetKey::live("FA0001"));
    rows.put(p, {centre, percent});
  }
};

TEST_P(SplitTest, LongerLifeCarriesTheLastSplitShorterLifeDropsPeriods) {
  put("201012", "CC1", 70);
  put("201012", "CC2", 30);
  {
    CostCentreRows rows(store(), AssetKey::live("FA0001"));
    followRetirement(rows, "201012", "201103", "2010", "CC9");
  }
  EXPECT_EQ(split("201101"), (Strings{"201101=CC1:70", "201101=CC2:30", "201102=CC1:70",
                                      "201102=CC2:30", "201103=CC1:70", "201103=CC2:30"}));
  // The working year had no split: it got one from the latest period on file.
  EXPECT_EQ(split("201001", "201001"), (Strings{"201001=CC1:70", "201001=CC2:30"}));
  EXPECT_EQ(split("201001", "201012").size(), 24u);
  {
    CostCentreRows rows(store(), AssetKey::live("FA0001"));
    followRetirement(rows, "201103", "201010", "2010", "CC9");
  }
  EXPECT_EQ(split("201011"), Strings{});
  EXPECT_EQ(split("201010", "201010").size(), 2u);
}

TEST_P(SplitTest, NothingFollowsAnEmptyRetirementPeriod) {
  put("201012", "CC1", 100);
  CostCentreRows rows(store(), AssetKey::live("FA0001"));
  followRetirement(rows, "", "201503", "2011", "CC1");
  EXPECT_EQ(split(), Strings{"201012=CC1:100"});
  // Without any row the working year gets the asset's own cost centre.
  CostCentreRows none(store(), AssetKey::live("FA0002"));
  followRetirement(none, "201503", "201503", "2011", "CC7");
  EXPECT_EQ(none.splitOf("201106"), (SplitList{{"CC7", 100.0}}));
  // An asset left without a last period keeps every row it had, and has its working year.
  followRetirement(rows, "201012", "", "2011", "CC1");
  EXPECT_EQ(split("201012", "201012"), Strings{"201012=CC1:100"});
  EXPECT_EQ(split("201101", "201112").size(), 12u);
}

TEST_P(SplitTest, TheRegisterKeepsTheSplitOnEveryPost) {
  code("COS", "CC1");
  code("COS", "CC2");
  add("FA0001", {{"COST_CTR", "CC1"},
                 {"STD_METHOD", "SLY"},
                 {"DEP_FACTOR", "5"},
                 {"PURCHASE_COST", M(6000)},
                 {"START_DEPR", "201004"}});
  EXPECT_EQ(split(), [] {
    Strings all;
    for (int m = 1; m <= 12; ++m) all.push_back(period::make(2010, m) + "=CC1:100");
    return all;
  }());
  // Saved in a year without rows: twelve rows from the latest period's split.
  period("201106");
  edit("FA0001", {});
  EXPECT_EQ(split("201101", "201112").size(), 12u);
  // A cost centre keyed on a stored asset goes to the first row of the working period;
  // a cost centre already further down the split joins its share.
  put("201106", "CC2", 0);
  edit("FA0001", {{"COST_CTR", "CC2"}});
  EXPECT_EQ(split("201106", "201106"), Strings{"201106=CC2:100"});
  edit("FA0001", {{"COST_CTR", "CC1"}});
  EXPECT_EQ(split("201106", "201106"), Strings{"201106=CC1:100"});
  EXPECT_EQ(split("201105", "201105"), Strings{"201105=CC1:100"});
  // A shorter life drops the periods after its end, a longer one carries its last split on.
  put("201103", "CC2", 0);
  edit("FA0001", {{"DEP_FACTOR", "1"}});
  EXPECT_EQ(asset("FA0001").str("RETIRE_DATE"), "201103");
  EXPECT_EQ(split("201104"), Strings{});
  edit("FA0001", {{"DEP_FACTOR", "2"}});
  EXPECT_EQ(asset("FA0001").str("RETIRE_DATE"), "201203");
  EXPECT_EQ(split("201104", "201203").size(), 24u);
  EXPECT_EQ(split("201203"), (Strings{"201203=CC1:100", "201203=CC2:0"}));
}

ASSET8_ON_BOTH_BACKENDS(SplitTest);

}  // namespace
}  // namespace asset8::reg::testing
