#pragma once

// A small company for the report tests, built through the services the way a user builds
// one: assets keyed and saved in the register, a revaluation transaction, an opening
// adjustment, a partial and a full disposal, and an asset a saved query leaves out.
//
// The register works in period 201106 of 2011 (2010 and 2011 have parameters and a
// calendar). Every asset is straight line over whole figures, so each line of a report
// can be worked out by hand:
//
//   asset   method  cost    start   purchased   rate  what else
//   A-SLY   SLY 5   6 000   201004  2010-04-05  0.50  100 a month
//   B-SLP   SLP 20  12 000  201101  2011-01-10  0.25  200 a month; revaluation transaction
//                                                     of 1 200 from 201103 over 12 periods
//                                                     (+100 a month)
//   C-SLM   SLM 60  3 000   201001  2010-01-15  0.50  50 a month; opening adjustment 150
//   D-NC    NC      500     201102  2011-02-01  0.50  not capitalised
//   G-RV    SLY 5   6 000   201103  2011-03-15  2.00  100 a month, 99.99 in its first
//                                                     period (the register's cent correction
//                                                     for the revaluation); revalued by 2 000,
//                                                     revaluation depreciation from 201109
//   P-PART  SLY 5   12 000  201001  2010-01-05  0.50  10 units, 200 a month; 4 units
//                                                     disposed on 2011-06-15 (201106, prorate)
//   Q-FULL  SLY 5   6 000   201004  2010-04-01  0.50  disposed on 2011-03-10 (201103, prorate)
//   Z-OUT   SLY 5   1 200   201104  2011-04-01  0.50  category OUT: the query "NOOUT"
//                                                     leaves it out
//
// Categories: COMP "Computers" (A, C, P, Q), FURN "Furniture" (B, G), MISC "NONE" (D).
// The company's exchange-rate view rate (CURR_EXG_RATE of 2011) is 1.23456.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "register/register_fixture.h"
#include "runs/revaluation.h"
#include "transactions/disposal.h"

namespace asset8::reports::testing {

using reg::testing::M;
using reg::testing::refusal;

// Counts what a build showed and stops at the step numbered `stopAt` (1-based) when set.
class CountingProgress final : public Progress {
 public:
  long total = -1;
  long steps = 0;
  int finished = 0;
  long stopAt = 0;

  void start(long t, std::string_view) override { total = t; }
  bool step(std::string_view) override {
    ++steps;
    return stopAt == 0 || steps < stopAt;
  }
  void finish() override { ++finished; }
};

class ReportTest : public reg::testing::RegisterTest {
 protected:
  void SetUp() override {
    RegisterTest::SetUp();
    if (IsSkipped()) return;
    auto fasys = store().first(db::Read{"FASYS", {db::eq("YEAR", "2011")}}).value();
    fasys.set("COMPANY", "ACME HOLDINGS");
    fasys.set("STD_CURRENCY", "SGD");
    fasys.set("ALT_CURRENCY", "USD");
    fasys.set("CURR_EXG_RATE", Money::fromDouble(1.23456));
    store().update(fasys);
    period("201106");
  }

  // The company of the table above.
  void buildCompany() {
    code("CAT", "COMP");
    code("CAT", "FURN");
    code("CAT", "MISC");
    code("CAT", "OUT");
    describe("COMP", "Computers");
    describe("FURN", "Furniture");
    describe("MISC", "NONE");

    addAsset("A-SLY", "SLY", 5, 6000, "2010-04-05", "201004", "COMP", 0.5);
    addAsset("B-SLP", "SLP", 20, 12000, "2011-01-10", "201101", "FURN", 0.25,
             {{"DESC1", "Oak"}, {"REFERENCE", "NONE"}});
    addAsset("C-SLM", "SLM", 60, 3000, "2010-01-15", "201001", "COMP", 0.5);
    addAsset("D-NC", "NC", 0, 500, "2011-02-01", "201102", "MISC", 0.5,
             {{"ASSET_NAME", "NONE"}, {"DESC1", "NONE"}, {"REFERENCE", "R-77"}});
    addAsset("G-RV", "SLY", 5, 6000, "2011-03-15", "201103", "FURN", 2,
             {{"STD_REVALUE", M(2000)},
              {"STD_REVALUE_DATE", Date::fromYmd(2011, 9, 1)},
              {"INSTALL_COST", M(0)}});
    addAsset("P-PART", "SLY", 5, 12000, "2010-01-05", "201001", "COMP", 0.5, {{"QUANTITY", 10.0}});
    addAsset("Q-FULL", "SLY", 5, 6000, "2010-04-01", "201004", "COMP", 0.5);
    addAsset("Z-OUT", "SLY", 5, 1200, "2011-04-01", "201104", "OUT", 0.5);

    runs::RevaluationTransactions transactions(*reg);
    transactions.add(reg::AssetKey::live("B-SLP"), {{"PERIOD", db::Value("201103")},
                                                    {"REV_AMOUNT", db::Value("1200")},
                                                    {"NUMMTH", db::Value("12")}});
    runs::setOpeningAdjustment(*reg, reg::AssetKey::live("C-SLM"), M(150));

    dispose("P-PART", Date::fromYmd(2011, 6, 15), 4);
    dispose("Q-FULL", Date::fromYmd(2011, 3, 10));

    session->applyQuery("NOOUT", "Without OUT", "(ASSET.\"CATEGORY\" <> 'OUT')!");
  }

  // A new asset keyed in the register's order and saved, posted from its start year.
  void addAsset(const std::string& no, const std::string& method, double factor, double cost,
                const std::string& purchased, const std::string& start, const std::string& category,
                double rate, std::vector<std::pair<std::string, db::Value>> more = {}) {
    std::vector<std::pair<std::string, db::Value>> fields{
        {"ASSET_NAME", no + " name"},
        {"CATEGORY", category},
        {"PURCHASE_DATE", *Date::parseIso(purchased)},
        {"STD_METHOD", method},
        {"DEP_FACTOR", factor},
        {"STD_ISPRORATE_FULL", "P"},
        {"PURCHASE_COST", Money::fromDouble(cost)},
        {"START_DEPR", start},
        {"EXCHANGE_RATE", Money::fromDouble(rate)}};
    fields.insert(fields.end(), more.begin(), more.end());
    const reg::SaveResult r = add(no, fields);
    ASSERT_TRUE(reg->find(reg::AssetKey::live(no)).has_value()) << no;
    (void)r;
  }

  // A disposal keyed in the disposal screen's order and saved: all units, or `units` of
  // them, on the date and in its period, with the disposal year prorated.
  void dispose(const std::string& no, Date date, std::optional<double> units = {}) {
    transactions::Disposal screen(*session, prompter);
    screen.select(reg::AssetKey::live(no));
    prompter.answers = {units.has_value()};
    ASSERT_TRUE(screen.startNew()) << no;
    prompter.answers.clear();
    if (units) screen.setUnits(*units);
    screen.setPeriod(screen.setDate(date));
    screen.setTreatment(transactions::Treatment::Prorate);
    screen.save();
    ASSERT_EQ(screen.state(), transactions::Disposal::State::Browsing) << no;
  }

  void describe(const std::string& category, const std::string& desc) {
    auto r = store().seek("CODE", "PRIMARY", {db::Value(category), db::Value("CAT")}).value();
    r.set("DESC", desc);
    store().update(r);
  }

  void view(app::CurrencyView v) { session->setView(v, prompter); }
};

}  // namespace asset8::reports::testing
