// The financial report by category (parts I and II) and the detail listing by category,
// on a small company whose figures are worked out by hand below.
#include "reports/financial_by_category.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "reports/catalog.h"
#include "transactions/disposal_fixture.h"

namespace asset8::reports {
namespace {

using transactions::testing::Keyed;

// Values of a row as text: amounts with four decimals, nothing as "-".
std::vector<std::string> texts(const std::vector<Value>& row) {
  std::vector<std::string> out;
  for (const Value& v : row) {
    if (std::holds_alternative<std::string>(v))
      out.push_back(std::get<std::string>(v));
    else if (std::holds_alternative<Money>(v))
      out.push_back(std::get<Money>(v).toString(2));
    else
      out.emplace_back("-");
  }
  return out;
}

using Rows = std::vector<std::vector<std::string>>;
using transactions::testing::refusal;

// The disposal fixture's company in period 201106 with categories BLD, VEH and OFF, assets
// of several methods and rates, a revaluation, a revaluation transaction, an opening
// adjustment, a full and a partial disposal, and an asset outside the selection.
class FinancialReportTest : public transactions::testing::DisposalTest {
 protected:
  void SetUp() override {
    DisposalTest::SetUp();
    if (IsSkipped()) return;
    for (const char* c : {"BLD", "VEH", "OFF"}) code("CAT", c);
    period("201006");
    // Bought in 2010.
    asset("B1", "BLD", "SLY", 5, 6000, Date::fromYmd(2010, 4, 1), "201004", 1, 2);
    asset("B2", "BLD", "SLY", 10, 12000, Date::fromYmd(2010, 1, 1), "201001", 1, 2);
    asset("B3", "BLD", "SLY", 5, 6000, Date::fromYmd(2010, 4, 1), "201004", 1, 2);
    asset("V2", "VEH", "SLY", 5, 6000, Date::fromYmd(2010, 4, 1), "201004", 4, 1.5);
    asset("O1", "OFF", "SLM", 24, 2400, Date::fromYmd(2010, 7, 1), "201007", 1, 1);
    asset("O2", "OFF", "SLM", 24, 4800, Date::fromYmd(2010, 7, 1), "201007", 1, 1);
    period("201106");
    // Bought in the working year.
    asset("V1", "VEH", "SLP", 20, 3000, Date::fromYmd(2011, 2, 1), "201102", 1, 1.5);
    openingAdjustment("B1", 50);
    addRevaluation("O1", "0001", "201103", 240);
    revalue("B2", 1200, Date::fromYmd(2011, 3, 15));
    Keyed full;
    full.date = Date::fromYmd(2011, 3, 15);
    dispose("B3", full);
    Keyed partial;
    partial.units = 1;
    dispose("V2", partial);
    session->setPresetCondition(" AND (ASSET.ASSET_NO <> 'O2')!");
  }

  void asset(const std::string& no, const std::string& category, const std::string& method,
             double factor, double cost, Date purchase, const std::string& start, double units,
             double rate) {
    add(no, {{"CATEGORY", category},
             {"STD_METHOD", method},
             {"DEP_FACTOR", std::to_string(factor)},
             {"STD_ISPRORATE_FULL", "P"},
             {"QUANTITY", units},
             {"PURCHASE_DATE", purchase},
             {"PURCHASE_COST", Money::fromDouble(cost)},
             {"START_DEPR", start},
             {"EXCHANGE_RATE", Money::fromDouble(rate)}});
  }

  void revalue(const std::string& no, double amount, Date date) {
    edit(no, {{"STD_REVALUE", Money::fromDouble(amount)}, {"STD_REVALUE_DATE", date}}, true);
  }

  ReportData finrep(std::vector<std::string> categories = {"BLD", "VEH", "OFF"}) {
    ReportRequest r;
    r.code = "FINREP";
    r.categories = std::move(categories);
    SilentProgress progress;
    return buildFINREP(*session, r, progress);
  }
  ReportData cat(std::vector<std::string> categories = {"BLD", "VEH", "OFF"}) {
    ReportRequest r;
    r.code = "CAT";
    r.categories = std::move(categories);
    SilentProgress progress;
    return buildCAT(*session, r, progress);
  }

  static Rows rows(const DataGroup& g) {
    Rows out;
    for (const auto& r : g.rows) out.push_back(texts(r));
    return out;
  }
  // Each group of part II: its header and rows.
  static std::vector<std::pair<std::string, Rows>> part2(const ReportData& d) {
    std::vector<std::pair<std::string, Rows>> out;
    for (const DataGroup& g : d.tables.at(1).groups) out.emplace_back(g.header, rows(g));
    return out;
  }
};

// The figures, worked out by hand (calendar years; YS 1 Jan 2011, PE 30 Jun 2011):
//   B1  6 000, 100 a month from 201004: brought forward 900, charge 600, opening adjustment 50.
//   B2 12 000 over 10 years from 201001: brought forward 1 200; revalued by 1 200 on
//      15 Mar 2011 (START_REV_DEP 201103), which lifts the charge to 111.32 from March:
//      charge 100 + 100 + 4 x 111.32 = 645.28.
//   B3  6 000, disposed in full in 201103 (its record keeps no row of 2011).
//   V1  3 000 bought 1 Feb 2011, 20 % a year: 50 a month, charge 250.
//   V2  6 000, four units, one disposed in 201106: the live 4 500 (3 units) has brought
//       forward 675 and charge 6 x 75; the disposed 1 500.
//   O1  2 400 over 24 months from 201007: brought forward 600; a revaluation transaction of
//       240 in 201103 spread over 12 months: charge 2 x 100 + 4 x 120 = 680; cost 2 640.
//   O2  outside the selection (the preset condition).
// Exchange rates of the assets: BLD 2, VEH 1.5, OFF 1.
TEST_P(FinancialReportTest, PartsOneAndTwoInTheStandardView) {
  const ReportData d = finrep();
  EXPECT_EQ(d.params.at("TITLE"), "REPORT : FINANCIAL REPORT I FOR THE MONTH OF JUNE 2011");
  EXPECT_EQ(d.params.at("CURRENCY"), "(SGD) -Singapore Dollar");
  ASSERT_EQ(d.tables.size(), 2u);
  EXPECT_EQ(rows(d.tables[0].groups.at(0)),
            (Rows{{"BLD description", "19200.00", "3395.28", "15804.72"},
                  {"VEH description", "7500.00", "1375.00", "6125.00"},
                  {"OFF description", "2640.00", "1280.00", "1360.00"}}));
  const std::string o = "OPENING BALANCE:Jan 2011";
  const auto expected = std::vector<std::pair<std::string, Rows>>{
      {"COST AND VALUATION",
       {{o, "24000.00", "6000.00", "2640.00", "-", "-", "-", "32640.00"},
        {"ADDITIONS", "0.00", "3000.00", "0.00", "-", "-", "-", "3000.00"},
        {"DISPOSAL", "-6000.00", "-1500.00", "0.00", "-", "-", "-", "-7500.00"},
        {"REVALUE DURING PERIOD", "1200.00", "0.00", "0.00", "-", "-", "-", "1200.00"}}},
      {"ACC DEPRECIATION",
       {{o, "2150.00", "675.00", "600.00", "-", "-", "-", "3425.00"},
        {"CHARGE FOR THE PERIOD", "1245.28", "700.00", "680.00", "-", "-", "-", "2625.28"},
        {"DISPOSALS", "0.00", "0.00", "0.00", "-", "-", "-", "0.00"}}},
      {"NET BOOK VALUE",
       {{o, "21850.00", "5325.00", "2040.00", "-", "-", "-", "29215.00"},
        {"CLOSING BALANCE:Jun 2011", "15804.72", "6125.00", "1360.00", "-", "-", "-", "23289.72"}}},
      {"ANALYSIS OF COST & VALUATION",
       {{"ASSETS AT COST", "6000.00", "7500.00", "2400.00", "-", "-", "-", "15900.00"},
        {"ASSETS AT VALUATION", "13200.00", "0.00", "0.00", "-", "-", "-", "13200.00"}}},
      {"ANALYSIS OF COST & VALUATION",
       {{"ASSETS AT COST", "25200.00", "6000.00", "2400.00", "-", "-", "-", "33600.00"},
        {"ASSETS AT VALUATION", "0.00", "0.00", "0.00", "-", "-", "-", "0.00"}}}};
  EXPECT_EQ(part2(d), expected);
  const DataGroup& g = d.tables[1].groups.at(0);
  EXPECT_EQ(g.footer, "CLOSING BALANCE : Jun 2011");
  EXPECT_EQ(g.captions.at("CAT1"), "BLD description");
  EXPECT_EQ(g.captions.at("CAT4"), "");
}

// Each asset converted at its own rate; part II keeps only the revaluation line of the
// cost section and has no net book value section.
TEST_P(FinancialReportTest, TheAlternativeViewConvertsAssetByAsset) {
  session->setView(app::CurrencyView::Alternative, prompter);
  const ReportData d = finrep();
  ASSERT_EQ(d.tables.size(), 2u);
  EXPECT_EQ(rows(d.tables[0].groups.at(0)),
            (Rows{{"BLD description", "38400.00", "6790.56", "31609.44"},
                  {"VEH description", "11250.00", "2062.50", "9187.50"},
                  {"OFF description", "2640.00", "1280.00", "1360.00"}}));
  const std::string o = "OPENING BALANCE:Jan 2011";
  const auto expected = std::vector<std::pair<std::string, Rows>>{
      {"COST AND VALUATION",
       {{"REVALUE DURING PERIOD", "2400.00", "0.00", "0.00", "-", "-", "-", "2400.00"}}},
      {"ACC DEPRECIATION",
       {{o, "4300.00", "1012.50", "600.00", "-", "-", "-", "5912.50"},
        {"CHARGE FOR THE PERIOD", "2490.56", "1050.00", "680.00", "-", "-", "-", "4220.56"},
        {"DISPOSALS", "0.00", "0.00", "0.00", "-", "-", "-", "0.00"}}},
      {"ANALYSIS OF COST & VALUATION",
       {{"ASSETS AT COST", "12000.00", "11250.00", "2400.00", "-", "-", "-", "25650.00"},
        {"ASSETS AT VALUATION", "26400.00", "0.00", "0.00", "-", "-", "-", "26400.00"}}},
      {"ANALYSIS OF COST & VALUATION",
       {{"ASSETS AT COST", "50400.00", "9000.00", "2400.00", "-", "-", "-", "61800.00"},
        {"ASSETS AT VALUATION", "0.00", "0.00", "0.00", "-", "-", "-", "0.00"}}}};
  EXPECT_EQ(part2(d), expected);
}

// The exchange-rate view multiplies each printed figure by the company rate.
TEST_P(FinancialReportTest, TheExchangeRateViewMultipliesByTheCompanyRate) {
  auto fasys = store().first(db::Read{"FASYS", {db::eq("YEAR", "2011")}}).value();
  fasys.set("CURR_EXG_RATE", Money::fromDouble(0.5));
  store().update(fasys);
  session->refreshFasys();
  session->setView(app::CurrencyView::ExgRate, prompter);
  const ReportData d = finrep();
  ASSERT_EQ(d.tables.size(), 2u);
  EXPECT_EQ(rows(d.tables[0].groups.at(0)).at(0),
            (std::vector<std::string>{"BLD description", "9600.00", "1697.64", "7902.36"}));
  EXPECT_EQ(texts(d.tables[1].groups.at(0).rows.at(0)).back(), "16320.00");
  EXPECT_EQ(cat().params.at("CURRENCY"), "0.5");
}

TEST_P(FinancialReportTest, TheDetailListingHasOneLinePerAssetRecord) {
  const Rows standard{{"B1", "6000.00"}, {"B2", "13200.00"}, {"B3", "6000.00"}, {"V1", "3000.00"},
                      {"V2", "4500.00"}, {"V2", "1500.00"},  {"O1", "2640.00"}};
  const Rows alternative{{"B1", "12000.00"}, {"B2", "26400.00"}, {"B3", "12000.00"},
                         {"V1", "4500.00"},  {"V2", "6750.00"},  {"V2", "2250.00"},
                         {"O1", "2640.00"}};
  const std::vector<size_t> column{0, 0, 0, 1, 1, 1, 2};
  for (const Rows* expected : {&standard, &alternative}) {
    if (expected == &alternative) session->setView(app::CurrencyView::Alternative, prompter);
    const ReportData d = cat();
    ASSERT_EQ(d.tables.size(), 1u);
    const DataGroup& g = d.tables[0].groups.at(0);
    EXPECT_EQ(g.captions.at("CAT2"), "VEH");
    EXPECT_EQ(g.captions.at("CAT4"), "");
    ASSERT_EQ(g.rows.size(), expected->size());
    for (size_t i = 0; i < g.rows.size(); ++i) {
      const auto row = texts(g.rows[i]);
      EXPECT_EQ(row[0], (*expected)[i][0]);
      for (size_t k = 0; k < 15; ++k)
        EXPECT_EQ(row[3 + k], k == column[i] ? (*expected)[i][1] : "-") << row[0] << " " << k;
    }
    EXPECT_EQ(texts(g.rows[4])[2], "3");  // the units left after the partial disposal
  }
}

TEST_P(FinancialReportTest, AListWithoutAnyCategoryOfTheSelectionIsRefused) {
  for (const std::vector<std::string>& list : {std::vector<std::string>{}, {"", "ZZZ"}, {"O2X"}}) {
    EXPECT_EQ(refusal([&] { finrep(list); }), "No Category Selected !");
    EXPECT_EQ(refusal([&] { cat(list); }), "No Category Selected !");
  }
  // ZZZ has no asset and drops out; the others keep their order.
  const ReportData d = finrep({"OFF", "ZZZ", "BLD"});
  EXPECT_EQ(rows(d.tables.at(0).groups.at(0)).at(1).at(0), "BLD description");
}

class ManyCategoriesTest : public FinancialReportTest {
 protected:
  void SetUp() override {
    FinancialReportTest::SetUp();
    if (IsSkipped()) return;
    for (int k = 1; k <= 10; ++k) {
      const std::string c = (k < 10 ? "C0" : "C") + std::to_string(k);
      code("CAT", c);
      asset("A" + c, c, "SLY", 5, 100.0 * k, Date::fromYmd(2011, 2, 1), "201102", 1, 1);
    }
  }
};

// Seven categories give two blocks; the second block's TOTAL carries the first's.
TEST_P(ManyCategoriesTest, ALaterBlockCarriesTheTotalOfTheEarlierOnes) {
  const ReportData d = finrep({"BLD", "VEH", "OFF", "C01", "C02", "C03", "C04"});
  ASSERT_EQ(d.tables.size(), 2u);
  const auto& groups = d.tables[1].groups;
  ASSERT_GE(groups.size(), 4u);
  EXPECT_EQ(groups[0].header, "COST AND VALUATION");
  EXPECT_EQ(groups[1].header, "COST AND VALUATION");
  EXPECT_EQ(texts(groups[0].rows.at(1)),
            (std::vector<std::string>{"ADDITIONS", "0.00", "3000.00", "0.00", "100.00", "200.00",
                                      "300.00", "3600.00"}));
  EXPECT_EQ(texts(groups[1].rows.at(1)),
            (std::vector<std::string>{"ADDITIONS", "400.00", "-", "-", "-", "-", "-", "4000.00"}));
  EXPECT_EQ(groups[1].captions.at("CAT1"), "C04 description");
  EXPECT_EQ(groups[1].captions.at("CAT2"), "");
  EXPECT_EQ(groups.size(), 10u);  // five sections of two blocks
}

TEST_P(ManyCategoriesTest, ThirteenCategoriesAreRefused) {
  std::vector<std::string> list{"BLD", "VEH", "OFF"};
  for (int k = 1; k <= 9; ++k) list.push_back("C0" + std::to_string(k));
  EXPECT_EQ(finrep(list).tables.at(0).groups.at(0).rows.size(), 12u);
  list.push_back("C10");
  EXPECT_EQ(refusal([&] { finrep(list); }), "Max 12 Category Codes can be view at a time !");
  EXPECT_EQ(refusal([&] { cat(list); }), "Max 12 Category Codes can be view at a time !");
  ReportRequest all;
  all.code = "FINREP";
  all.allCategories = true;
  SilentProgress progress;
  EXPECT_EQ(refusal([&] { buildFINREP(*session, all, progress); }),
            "Max 12 Category Codes can be view at a time !");
}

// A progress window that asks to stop ends the build.
TEST_P(FinancialReportTest, StoppingTheProgressStopsTheReport) {
  struct Stopping final : Progress {
    void start(long, std::string_view) override {}
    bool step(std::string_view) override { return false; }
    void finish() override {}
  } stopping;
  ReportRequest r;
  r.code = "FINREP";
  r.allCategories = true;
  EXPECT_THROW(buildFINREP(*session, r, stopping), Stopped);
}

ASSET8_ON_BOTH_BACKENDS(FinancialReportTest);
ASSET8_ON_BOTH_BACKENDS(ManyCategoriesTest);

}  // namespace
}  // namespace asset8::reports
