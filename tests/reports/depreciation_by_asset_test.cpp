// The depreciation report by asset (NDEPR) and the additions report (NEADD): every column
// of every line and the column sums, in each currency view, against the figures of the
// fixture company worked out by hand.
#include "reports/depreciation_by_asset.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "report_fixture.h"
#include "reports/catalog.h"

namespace asset8::reports::testing {
namespace {

// A line of a report as text, the amounts with their four decimals.
std::string lineText(const std::vector<Value>& row) {
  std::string out;
  for (const Value& v : row) {
    if (!out.empty()) out += "|";
    if (const auto* m = std::get_if<Money>(&v))
      out += m->toString(4);
    else if (const auto* s = std::get_if<std::string>(&v))
      out += *s;
  }
  return out;
}

std::vector<std::string> lines(const ReportData& data) {
  std::vector<std::string> out;
  EXPECT_EQ(data.tables.size(), 1u);
  if (data.tables.empty()) return out;
  EXPECT_EQ(data.tables[0].groups.size(), 1u);
  for (const auto& g : data.tables[0].groups)
    for (const auto& row : g.rows) out.push_back(lineText(row));
  return out;
}

// The sum of each amount field over every line, by field.
std::map<std::string, std::string> sums(const ReportData& data) {
  std::map<std::string, Money> total;
  const DataTable& t = data.tables.at(0);
  for (const auto& g : t.groups)
    for (const auto& row : g.rows)
      for (size_t i = 0; i < row.size(); ++i)
        if (const auto* m = std::get_if<Money>(&row[i])) total[t.fields[i]] += *m;
  std::map<std::string, std::string> out;
  for (const auto& [f, m] : total) out[f] = m.toString(4);
  return out;
}

class DepreciationByAssetTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    if (IsSkipped()) return;
    buildCompany();
  }

  ReportData ndepr(ReportRequest request = {}) {
    request.code = "NDEPR";
    return buildNDEPR(*session, request, progress);
  }
  ReportData neadd(ReportRequest request = {}) {
    request.code = "NEADD";
    return buildNEADD(*session, request, progress);
  }

  CountingProgress progress;
};

// Fields: ASSET_NO ASSET_NAME CATEGORY STD_METHOD DEP_FACTOR START_DEPR START_REV_DEP
// DISPOSE_PERIOD | TOTAL&REV STD_REVALUE ACCDEP YTDDEP TOTALDEP CURRDEP NETTBV
// ADJUSTEDTOTALCOST.
//
// Standard view, period 201106. Cost is the adjusted cost with the revaluation once its
// depreciation has started; accumulated is ACC_DEP of 2011 plus the opening adjustment;
// year to date is January to June; the disposed part of P-PART and Q-FULL stop the
// month before their disposal (prorate).
//   A-SLY   6 000; b/f 9 x 100; ytd 6 x 100; June 100
//   B-SLP   12 000 + 1 200 transaction; ytd 2 x 200 + 4 x 300; June 300
//   C-SLM   3 000; b/f 12 x 50 + 150 adjustment; ytd 6 x 50
//   D-NC    500, nothing depreciated
//   G-RV    6 000, the 2 000 revaluation not yet (201109); ytd 99.99 + 3 x 100
//   P-PART  6 units live: 7 200, b/f 12 x 120, ytd 6 x 120; 4 units disposed in 201106:
//           4 800, b/f 12 x 80, ytd 5 x 80, June nothing
//   Q-FULL  disposed in 201103: b/f 900, ytd 2 x 100
const std::vector<std::string> kStandard{
    "A-SLY|A-SLY name|COMP|SLY|5Yrs|201004|000000||6000.0000|0.0000|900.0000|600.0000|1500.0000|"
    "100.0000|4500.0000|6000.0000",
    "B-SLP|B-SLP name|FURN|SLP|20%|201101|000000||13200.0000|0.0000|0.0000|1600.0000|1600.0000|"
    "300.0000|11600.0000|13200.0000",
    "C-SLM|C-SLM name|COMP|SLM|60Mths|201001|000000||3000.0000|0.0000|750.0000|300.0000|"
    "1050.0000|50.0000|1950.0000|3000.0000",
    "D-NC|NONE|MISC|NC||201102|000000||500.0000|0.0000|0.0000|0.0000|0.0000|0.0000|500.0000|"
    "500.0000",
    "G-RV|G-RV name|FURN|SLY|5Yrs|201103|201109||6000.0000|2000.0000|0.0000|399.9900|399.9900|"
    "100.0000|5600.0100|6000.0000",
    "P-PART|P-PART name|COMP|SLY|5Yrs|201001|000000||7200.0000|0.0000|1440.0000|720.0000|"
    "2160.0000|120.0000|5040.0000|7200.0000",
    "P-PART|P-PART name|COMP|SLY|5Yrs|201001|000000|201106|4800.0000|0.0000|960.0000|400.0000|"
    "1360.0000|0.0000|3440.0000|4800.0000",
    "Q-FULL|Q-FULL name|COMP|SLY|5Yrs|201004|000000|201103|6000.0000|0.0000|900.0000|200.0000|"
    "1100.0000|0.0000|4900.0000|6000.0000",
};

TEST_P(DepreciationByAssetTest, NdeprInTheStandardView) {
  const ReportData data = ndepr();
  EXPECT_EQ(lines(data), kStandard);
  EXPECT_EQ(sums(data), (std::map<std::string, std::string>{{"TOTAL&REV", "46700.0000"},
                                                            {"STD_REVALUE", "2000.0000"},
                                                            {"ACCDEP", "4950.0000"},
                                                            {"YTDDEP", "4219.9900"},
                                                            {"TOTALDEP", "9169.9900"},
                                                            {"CURRDEP", "670.0000"},
                                                            {"NETTBV", "37530.0100"},
                                                            {"ADJUSTEDTOTALCOST", "46700.0000"}}));
  EXPECT_EQ(data.params, (std::map<std::string, std::string>{{"COMPANY", "ACME HOLDINGS"},
                                                             {"RANGE", "A-SLY  TO  Z-OUT"},
                                                             {"PERIOD", "201106"},
                                                             {"QUERY", "Query : NOOUT"},
                                                             {"CURRENCY", "Currency: SGD"}}));
  EXPECT_EQ(progress.total, 8);
  EXPECT_EQ(progress.steps, 8);
  EXPECT_EQ(progress.finished, 1);
}

// Alternative view: every figure converted once at the asset's own rate (A, C, D, P, Q
// 0.50; B 0.25; G 2.00) and net book value taken from the converted figures.
TEST_P(DepreciationByAssetTest, NdeprInTheAlternativeView) {
  view(app::CurrencyView::Alternative);
  const ReportData data = ndepr();
  EXPECT_EQ(lines(data),
            (std::vector<std::string>{
                "A-SLY|A-SLY name|COMP|SLY|5Yrs|201004|000000||3000.0000|0.0000|450.0000|300.0000|"
                "750.0000|50.0000|2250.0000|3000.0000",
                "B-SLP|B-SLP name|FURN|SLP|20%|201101|000000||3300.0000|0.0000|0.0000|400.0000|"
                "400.0000|75.0000|2900.0000|3300.0000",
                "C-SLM|C-SLM name|COMP|SLM|60Mths|201001|000000||1500.0000|0.0000|375.0000|"
                "150.0000|525.0000|25.0000|975.0000|1500.0000",
                "D-NC|NONE|MISC|NC||201102|000000||250.0000|0.0000|0.0000|0.0000|0.0000|0.0000|"
                "250.0000|250.0000",
                "G-RV|G-RV name|FURN|SLY|5Yrs|201103|201109||12000.0000|4000.0000|0.0000|"
                "799.9800|799.9800|200.0000|11200.0200|12000.0000",
                "P-PART|P-PART name|COMP|SLY|5Yrs|201001|000000||3600.0000|0.0000|720.0000|"
                "360.0000|1080.0000|60.0000|2520.0000|3600.0000",
                "P-PART|P-PART name|COMP|SLY|5Yrs|201001|000000|201106|2400.0000|0.0000|480.0000|"
                "200.0000|680.0000|0.0000|1720.0000|2400.0000",
                "Q-FULL|Q-FULL name|COMP|SLY|5Yrs|201004|000000|201103|3000.0000|0.0000|450.0000|"
                "100.0000|550.0000|0.0000|2450.0000|3000.0000",
            }));
  EXPECT_EQ(sums(data), (std::map<std::string, std::string>{{"TOTAL&REV", "29050.0000"},
                                                            {"STD_REVALUE", "4000.0000"},
                                                            {"ACCDEP", "2475.0000"},
                                                            {"YTDDEP", "2309.9800"},
                                                            {"TOTALDEP", "4784.9800"},
                                                            {"CURRDEP", "410.0000"},
                                                            {"NETTBV", "24265.0200"},
                                                            {"ADJUSTEDTOTALCOST", "29050.0000"}}));
  EXPECT_EQ(data.params.at("CURRENCY"), "Currency: USD");
}

// Exchange-rate view: the company rate 1.23456 becomes the display rate 1.2346, and every
// amount is the standard one times it, rounded to four decimals.
TEST_P(DepreciationByAssetTest, NdeprInTheExchangeRateView) {
  view(app::CurrencyView::ExgRate);
  const ReportData data = ndepr();
  const std::vector<std::string> got = lines(data);
  ASSERT_EQ(got.size(), kStandard.size());
  EXPECT_EQ(got[0],
            "A-SLY|A-SLY name|COMP|SLY|5Yrs|201004|000000||7407.6000|0.0000|1111.1400|740.7600|"
            "1851.9000|123.4600|5555.7000|7407.6000");
  EXPECT_EQ(got[5],
            "P-PART|P-PART name|COMP|SLY|5Yrs|201001|000000||8889.1200|0.0000|1777.8240|888.9120|"
            "2666.7360|148.1520|6222.3840|8889.1200");
  // The other lines follow the same rule, field by field.
  const ReportData standard = [&] {
    view(app::CurrencyView::Standard);
    return ndepr();
  }();
  const auto& rows = data.tables.at(0).groups.at(0).rows;
  const auto& base = standard.tables.at(0).groups.at(0).rows;
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t f = 0; f < rows[i].size(); ++f) {
      if (const auto* m = std::get_if<Money>(&base[i][f])) {
        EXPECT_EQ(std::get<Money>(rows[i][f]), *m * 1.2346) << i << " " << f;
      }
    }
  }
  EXPECT_EQ(data.params.at("CURRENCY"), "Currency: 1.2346");
}

// What older data can hold: a year without its accumulated row, a year whose first period
// is missing, revaluation depreciation starting in the working period. And a full
// disposal leaves its old rows under the live key: counted once, under the disposal key.
TEST_P(DepreciationByAssetTest, NdeprFromIncompleteRowsAndTheDisposalKey) {
  EXPECT_GT(store().count("DEPR", {db::eq("ASSET_CODE", "Q-FULL"), db::eq("YEAR", "2011"),
                                   db::eq("DISPOSE_DATE", Date::zero())}),
            0);
  store().removeWhere("FAACCDEP", {db::eq("ASSET_CODE", "C-SLM"), db::eq("YEAR", "2011")});
  store().removeWhere("DEPR", {db::eq("ASSET_CODE", "B-SLP"), db::eq("PERIOD", "201101")});
  auto g = asset("G-RV");
  g.set("START_REV_DEP", "201106");
  store().update(g);

  const std::vector<std::string> got = lines(ndepr());
  ASSERT_EQ(got.size(), kStandard.size());
  // Accumulated: the opening adjustment alone. Year to date: nothing without January,
  // June's charge still there. Cost and net book value with the revaluation.
  EXPECT_EQ(got[2],
            "C-SLM|C-SLM name|COMP|SLM|60Mths|201001|000000||3000.0000|0.0000|150.0000|300.0000|"
            "450.0000|50.0000|2550.0000|3000.0000");
  EXPECT_EQ(got[1],
            "B-SLP|B-SLP name|FURN|SLP|20%|201101|000000||13200.0000|0.0000|0.0000|0.0000|0.0000|"
            "300.0000|13200.0000|13200.0000");
  EXPECT_EQ(got[4],
            "G-RV|G-RV name|FURN|SLY|5Yrs|201103|201106||8000.0000|2000.0000|0.0000|399.9900|"
            "399.9900|100.0000|7600.0100|6000.0000");
  EXPECT_EQ(got[7], kStandard[7]);
}

// The asset range limits the lines and names the heading; a range with no asset prints
// its headings and nothing else.
TEST_P(DepreciationByAssetTest, NdeprAssetRangeAndEmptySelection) {
  EXPECT_EQ(assetCodeRange(*session), (std::pair<std::string, std::string>{"A-SLY", "Z-OUT"}));
  ReportRequest r;
  r.fromAsset = "B-SLP";
  r.toAsset = "D-NC";
  ReportData data = ndepr(r);
  EXPECT_EQ(lines(data), (std::vector<std::string>{kStandard[1], kStandard[2], kStandard[3]}));
  EXPECT_EQ(data.params.at("RANGE"), "B-SLP  TO  D-NC");

  r.fromAsset = "X";
  r.toAsset = "Y";
  data = ndepr(r);
  EXPECT_TRUE(lines(data).empty());
  EXPECT_TRUE(sums(data).empty());
  EXPECT_EQ(data.params.at("COMPANY"), "ACME HOLDINGS");
  EXPECT_EQ(progress.total, 0);
}

// A selection that joins MAINTAIN lists an asset with two maintenance rows once.
TEST_P(DepreciationByAssetTest, NdeprSelectionThroughMaintenanceRows) {
  for (const Date d : {Date::fromYmd(2011, 2, 1), Date::fromYmd(2011, 5, 1)}) {
    db::Record row = reg->newMaintenance(reg::AssetKey::live("A-SLY"));
    reg::AssetRegister::setMaintenanceDate(row, d);
    row.set("REMARK", "Service");
    reg->saveMaintenance(row);
  }
  session->setPresetCondition(" AND (MAINTAIN.\"REMARK\" = 'Service')?");
  const ReportData data = ndepr();
  EXPECT_EQ(lines(data), std::vector<std::string>{kStandard[0]});
  EXPECT_EQ(data.params.at("QUERY"), "Query : ALL(AR)");
}

TEST_P(DepreciationByAssetTest, StoppingTheProgressWindowStopsTheReport) {
  // No document is made, and the window is closed once, by the report's one road.
  for (const auto& [code, stopAt] : {std::pair{"NDEPR", 3}, std::pair{"NEADD", 1}}) {
    SCOPED_TRACE(code);
    progress = {};
    progress.stopAt = stopAt;
    ReportRequest request;
    request.code = code;
    EXPECT_FALSE(produceReport(*session, request, progress).has_value());
    EXPECT_EQ(progress.finished, 1);
  }
}

// Fields: ASSET_NO ASSET_NAME DESC1 REFERENCE CATEGORY CatDesc LOCATION COST_CTR DEPT
// SUPPLIER PURCHASE_DATE | QUANTITY PURCHASE_COST INSTALL_COST TOTAL_COST
// ADJUSTEDTOTALCOST. "NONE" prints empty in the name, the descriptions, the reference and
// the category's description.
// The fixture keys no location, cost centre, department or supplier.
std::string additionText(const std::string& head, const std::string& amounts) {
  return head + "|||||" + amounts;
}

TEST_P(DepreciationByAssetTest, NeaddOverTheWorkingYearInEachView) {
  struct Case {
    app::CurrencyView view;
    std::string currency;
    std::vector<std::string> amounts;  // B-SLP, D-NC, G-RV
    std::map<std::string, std::string> sums;
  };
  // Adjusted cost adds B-SLP's revaluation transaction of 1 200. Alternative view: at the
  // assets' rates (0.25, 0.50, 2.00); exchange-rate view: times 1.2346.
  const std::vector<Case> cases{
      {app::CurrencyView::Standard,
       "SGD",
       {"1.0000|12000.0000|0.0000|12000.0000|13200.0000",
        "1.0000|500.0000|0.0000|500.0000|500.0000", "1.0000|6000.0000|0.0000|6000.0000|6000.0000"},
       {{"QUANTITY", "3.0000"},
        {"PURCHASE_COST", "18500.0000"},
        {"INSTALL_COST", "0.0000"},
        {"TOTAL_COST", "18500.0000"},
        {"ADJUSTEDTOTALCOST", "19700.0000"}}},
      {app::CurrencyView::Alternative,
       "USD",
       {"1.0000|3000.0000|0.0000|3000.0000|3300.0000", "1.0000|250.0000|0.0000|250.0000|250.0000",
        "1.0000|12000.0000|0.0000|12000.0000|12000.0000"},
       {{"QUANTITY", "3.0000"},
        {"PURCHASE_COST", "15250.0000"},
        {"INSTALL_COST", "0.0000"},
        {"TOTAL_COST", "15250.0000"},
        {"ADJUSTEDTOTALCOST", "15550.0000"}}},
      {app::CurrencyView::ExgRate,
       "1.2346",
       {"1.0000|14815.2000|0.0000|14815.2000|16296.7200",
        "1.0000|617.3000|0.0000|617.3000|617.3000", "1.0000|7407.6000|0.0000|7407.6000|7407.6000"},
       {{"QUANTITY", "3.0000"},
        {"PURCHASE_COST", "22840.1000"},
        {"INSTALL_COST", "0.0000"},
        {"TOTAL_COST", "22840.1000"},
        {"ADJUSTEDTOTALCOST", "24321.6200"}}},
  };
  for (const Case& c : cases) {
    view(c.view);
    const ReportData data = neadd();
    EXPECT_EQ(
        lines(data),
        (std::vector<std::string>{
            additionText("B-SLP|B-SLP name|Oak||FURN|Furniture", "10/01/2011|" + c.amounts[0]),
            additionText("D-NC|||R-77|MISC|", "01/02/2011|" + c.amounts[1]),
            additionText("G-RV|G-RV name|||FURN|Furniture", "15/03/2011|" + c.amounts[2]),
        }))
        << c.currency;
    EXPECT_EQ(sums(data), c.sums) << c.currency;
    EXPECT_EQ(data.params,
              (std::map<std::string, std::string>{{"COMPANY", "ACME HOLDINGS"},
                                                  {"RANGE", "A-SLY  TO  Z-OUT"},
                                                  {"PERIODFROM", "201101"},
                                                  {"PERIODTO", "201112"},
                                                  {"QUERY", "Query : NOOUT"},
                                                  {"CURRENCY", "Currency: " + c.currency}}));
  }
}

// The period range takes the purchase dates from the calendar; a period the calendar
// lacks stops the report with its message, the default "To" period of a thirteen-period
// year included.
TEST_P(DepreciationByAssetTest, NeaddPeriodRange) {
  ReportRequest r;
  r.fromPeriod = "201101";
  r.toPeriod = "201102";
  const std::vector<std::string> got = lines(neadd(r));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].substr(0, 6), "B-SLP|");
  EXPECT_EQ(got[1].substr(0, 5), "D-NC|");

  r.toPeriod = "201113";
  EXPECT_EQ(refusal([&] { neadd(r); }), "Financial Period 201113 no yet define.");
  r.fromPeriod = "209901";
  EXPECT_EQ(refusal([&] { neadd(r); }), "Financial Period 209901 no yet define.");

  auto fasys = store().first(db::Read{"FASYS", {db::eq("YEAR", "2011")}}).value();
  fasys.set("IS_13_PERIOD", "T");
  store().update(fasys);
  session->refreshFasys();
  EXPECT_EQ(refusal([&] { neadd(); }), "Financial Period 201113 no yet define.");
}

}  // namespace

ASSET8_ON_BOTH_BACKENDS(DepreciationByAssetTest);

}  // namespace asset8::reports::testing
