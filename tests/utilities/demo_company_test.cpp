// The demo company: a register made through the services, with every method, both
// conventions, revaluations, disposals and cost-centre splits, recalculated to today.
#include "utilities/demo_company.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "core/error.h"
#include "core/period.h"
#include "security/passwords.h"
#include "support/company_fixture.h"

namespace asset8::utilities {
namespace {

using Strings = std::set<std::string>;

class DemoCompanyTest : public asset8::testing::CompanyFixture {
 protected:
  void SetUp() override {
    CompanyFixture::SetUp();
    if (IsSkipped()) return;
    security::setHashCost({1, 8 * 1024});
  }
  void TearDown() override {
    security::setHashCost(security::interactiveCost());
    CompanyFixture::TearDown();
  }
};

TEST_P(DemoCompanyTest, TheRegisterHasEverythingAUserLooksFor) {
  const Date today = Date::today();
  const std::string year = std::to_string(today.year());
  SilentProgress progress;
  const DemoCompanyResult r = buildDemoCompany(catalogue(), "demo", "Demo Trading", progress);
  EXPECT_EQ(r.code, "DEMO");
  EXPECT_EQ(r.period, period::make(today.year(), today.month()));
  EXPECT_TRUE(r.recalculation.ok());
  EXPECT_EQ(r.recalculation.period, r.period);
  EXPECT_GE(r.assets, 300);

  auto connection = catalogue().openCompany("DEMO");
  db::Store& store = *connection.store;
  const auto assets = store.read(db::Read{"ASSET"});
  Strings numbers, categories, methods, conventions, locations, centres, years;
  std::map<std::string, int> records;
  Strings depreciating;
  int revalued = 0, partial = 0, full = 0;
  for (const db::Record& a : assets) {
    const std::string no = a.str("ASSET_NO");
    numbers.insert(no);
    categories.insert(a.str("CATEGORY"));
    methods.insert(a.str("STD_METHOD"));
    if (a.str("STD_METHOD") != "NC") conventions.insert(a.str("STD_ISPRORATE_FULL"));
    locations.insert(a.str("LOCATION"));
    centres.insert(a.str("COST_CTR"));
    years.insert(std::to_string(a.date("PURCHASE_DATE").year()));
    if (a.money("STD_REVALUE") > Money()) ++revalued;
    ++records[no];
    if (a.date("DISPOSE_DATE").isZero() && a.str("ASSET_FLAG") == "A") depreciating.insert(no);
  }
  for (const db::Record& a : assets) {
    if (a.date("DISPOSE_DATE").isZero()) continue;
    EXPECT_EQ(a.str("ASSET_FLAG"), "D") << a.str("ASSET_NO");
    (records[a.str("ASSET_NO")] == 2 ? partial : full) += 1;
  }
  EXPECT_EQ(static_cast<std::int64_t>(numbers.size()), r.assets);
  EXPECT_EQ(categories, (Strings{"BLDG", "COMP", "FURN", "MACH", "OFF", "VEH"}));
  EXPECT_EQ(categories.size(), r.categories.size());
  EXPECT_EQ(methods, (Strings{"NC", "SLM", "SLN", "SLP", "SLY"}));
  EXPECT_EQ(conventions, (Strings{"F", "P"}));
  EXPECT_EQ(locations.size(), 4u);
  EXPECT_EQ(centres, (Strings{"ADMIN", "PROD", "SALES"}));
  EXPECT_GE(years.size(), 6u) << "purchases over several years";
  EXPECT_TRUE(years.count(std::to_string(today.year() - 5)));

  // A revalued asset and a revaluation transaction.
  EXPECT_EQ(revalued, 1);
  EXPECT_EQ(store.count("REVTRANS", {}), 1);
  EXPECT_EQ(r.revaluations, 2);
  // One partial disposal (the disposed units and the live rest share the number) and a
  // few full ones, with their DISPOSAL rows.
  EXPECT_EQ(partial, 1);
  EXPECT_EQ(r.partialDisposals, 1);
  EXPECT_GE(full, 1);
  EXPECT_EQ(full, r.fullDisposals);
  EXPECT_EQ(store.count("DISPOSAL", {}), partial + full);

  // Recalculated to the working period: every record was in the run, and every live asset
  // that depreciates has its DEPR rows and its accumulated row of the working year.
  EXPECT_EQ(r.recalculation.recalculated + r.recalculation.skipped,
            static_cast<std::int64_t>(assets.size()));
  EXPECT_EQ(r.recalculation.skipped, store.count("ASSET", {db::eq("STD_METHOD", "NC")}));
  const auto postedIn = [&](const db::TableName table) {
    Strings out;
    store.each(db::Read{table, {db::eq("YEAR", year), db::eq("DISPOSE_DATE", Date::zero())}},
               [&](const db::Record& d) {
                 out.insert(d.str("ASSET_CODE"));
                 return true;
               });
    return out;
  };
  for (const db::TableName table : {db::TableName("DEPR"), db::TableName("FAACCDEP")}) {
    const Strings posted = postedIn(table);
    EXPECT_TRUE(
        std::includes(posted.begin(), posted.end(), depreciating.begin(), depreciating.end()))
        << table.view();
  }
  EXPECT_GE(depreciating.size(), 280u);

  // The split machines charge 70 % to production and 30 % to administration in every
  // period of the working year.
  EXPECT_GE(r.costCentreSplits, 1);
  EXPECT_EQ(store.count("COSTCTR", {db::eq("COST_CENTER", "ADMIN"),
                                    db::eq("PERCENT", 30.0),
                                    {"PERIOD", db::Condition::Op::StartsWith, db::Value(year)}}),
            12 * r.costCentreSplits);
}

TEST_P(DemoCompanyTest, AnExistingCompanyIsLeftAlone) {
  catalogue().createCompany("DEMO", "Our Own Books", {});
  SilentProgress progress;
  try {
    buildDemoCompany(catalogue(), "DEMO", "Demo Trading", progress);
    FAIL() << "the demo was built over a company";
  } catch (const BusinessError& e) {
    EXPECT_STREQ(e.what(), "Company already exist");
  }
  ASSERT_TRUE(catalogue().find("DEMO"));
  EXPECT_EQ(catalogue().find("DEMO")->name, "Our Own Books");
  EXPECT_TRUE(companyExists("DEMO"));
}

ASSET8_ON_BOTH_BACKENDS(DemoCompanyTest);

}  // namespace
}  // namespace asset8::utilities
