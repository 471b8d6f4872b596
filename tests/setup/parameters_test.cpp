/*
 * Tests the company-parameter screen for the session's working year, and the exchange-rate close
 * it triggers, on each backend. The fixture can add a 2011 row copied from 2010, to show that a
 * save touches only the working year's row, and can read one currency's rate for a period straight
 * from EX_RATE. The tests cover refused and locked fields, a full save of unchanged values, a
 * close that sets the standard currency's rates to one, and the view-only, missing-right and
 * undefined-year refusals.
 */
#include "setup/parameters.h"

#include <gtest/gtest.h>

#include "setup/exchange_rates.h"
#include "setup_fixture.h"

namespace asset8::setup {
namespace {

class ParametersTest : public SetupTest {
 protected:
  // A second financial year whose row must never be touched from 2010.
  void addYear2011() {
    // Starts from the 2010 row, resets its row id and changes the year, giving a 2011 row whose
    // MASTER matches 2010.
    db::Record r = *store().seek("FASYS", "PRIMARY", {db::Value("2010")});
    r.setRowId(0);
    r.set("YEAR", "2011");
    r.set("COMPANY", "Acme 2011");
    store().insert(r);
  }
  Money rateOf(const std::string& currency, const std::string& period) {
    // The rate row for this currency and period must exist, because the result of first() is used
    // directly.
    return store()
        .first(db::Read{"EX_RATE", {db::eq("CURRENCY_CODE", currency), db::eq("PERIOD", period)}})
        ->money("AMOUNT");
  }
};
ASSET8_ON_BOTH_BACKENDS(ParametersTest);

TEST_P(ParametersTest, SavesTheWorkingYearsRowOnly) {
  addYear2011();
  code("CUR", "USD");
  CompanyParameters params(*session);
  // The title carries the working year taken from the session.
  EXPECT_EQ(params.title(), "Company Parameter For Year : 2010");
  params.save({{"COMPANY", db::Value("Acme Holdings")},
               {"E-MAIL", db::Value("fa@acme.test")},
               {"DEFAULT_DEPR", db::Value("SLP")},
               {"DEP_FACTOR", db::Value("20")},
               {"RESIDUAL", db::Value("2.5")},
               {"ALT_CURRENCY", db::Value("USD")},
               {"CA_LIFERATE", db::Value("R")},
               {"START_USE", db::Value("2009")}});
  const db::Record saved = params.row();
  EXPECT_EQ(saved.str("COMPANY"), "Acme Holdings");
  EXPECT_EQ(saved.str("E-MAIL"), "fa@acme.test");
  EXPECT_EQ(saved.money("RESIDUAL"), Money::fromCents(250));
  // MASTER was not among the saved fields, so 2010 still matches the copy made for 2011.
  EXPECT_EQ(saved.str("MASTER"),
            store().seek("FASYS", "PRIMARY", {db::Value("2011")})->str("MASTER"));
  EXPECT_EQ(session->fasys().str("DEFAULT_DEPR"), "SLP");  // the session reads it again
  // The 2011 row keeps its own company name.
  EXPECT_EQ(store().seek("FASYS", "PRIMARY", {db::Value("2011")})->str("COMPANY"), "Acme 2011");

  // The static labels follow the chosen method: SLP shows a percent, SLM months, and R percents. F
  // turns off the initial percent box.
  EXPECT_EQ(CompanyParameters::factorLabel("SLP"), "(in %)");
  EXPECT_EQ(CompanyParameters::factorLabel("SLM"), "Mth.");
  EXPECT_EQ(CompanyParameters::allowanceLabel("R"), "Percents");
  EXPECT_FALSE(CompanyParameters::initialPercentEnabled("F"));
}

TEST_P(ParametersTest, RefusesValuesTheScreenDoesNotOffer) {
  struct Case {
    const char* field;
    const char* value;
    const char* refusal;
  };
  // Each case gives an enumerated field a value its screen does not offer, gives a currency that
  // is no code, or touches a field locked on this screen.
  const Case cases[] = {
      {"DATE_FORMAT", "YYYY-MM-DD", "DATE_FORMAT must be one of DD/MM/YYYY, MM/DD/YYYY"},
      {"DEFAULT_DEPR", "NC", "DEFAULT_DEPR must be one of SLY, SLP, SLM"},
      {"RESIDUAL_BY", "3", "RESIDUAL_BY must be one of 1, 2"},
      {"DEF_DEPR_PERIOD_OPT", "4", "DEF_DEPR_PERIOD_OPT must be one of 1, 2, 3"},
      {"CA_METHOD", "X", "CA_METHOD must be one of F, L"},
      {"CA_FACTOR", "", "CA_FACTOR must be one of L, R"},
      {"RESIDUE_LAST", "T", "RESIDUE_LAST must be one of Y, N"},
      {"STD_CURRENCY", "XYZ", "Invalid Code !"},
      {"MASTER", "1234", "MASTER cannot be changed here"},
      {"LOCKMTH", "", "LOCKMTH cannot be changed here"},
      {"YEAR", "2011", "YEAR cannot be changed here"},
      {"IS_13_PERIOD", "T", "IS_13_PERIOD cannot be changed here"},
  };
  CompanyParameters params(*session);
  const std::string before = params.row().str("MASTER");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(refusal([&] { params.save({{c.field, db::Value(c.value)}}); }), c.refusal);
  }
  // None of the refused saves changed the row.
  EXPECT_EQ(params.row().str("MASTER"), before);
  EXPECT_EQ(params.row().str("DATE_FORMAT"), "DD/MM/YYYY");
  // A factor that is not a number throws instead of being refused.
  EXPECT_THROW(params.save({{"DEP_FACTOR", db::Value("ten")}}), std::invalid_argument);
}

TEST_P(ParametersTest, ANewCompanySavesItsProfileUnchanged) {
  // What the screen posts: every editable box with the value it shows.
  CompanyParameters params(*session);
  const db::Record stored = params.row();
  Changes all;
  // Posts every editable field with its stored value, as the screen does.
  for (const auto& f : parameterFields())
    if (f.editable) all.emplace_back(std::string(f.field), stored.get(f.field));
  EXPECT_EQ(refusal([&] { params.save(all); }), "");
  EXPECT_TRUE(codeExists(store(), "CUR", "SGD"));  // the currencies it was made with

  // A stored currency that is no code (a company made before it was one) does not stop
  // a save of other fields; choosing such a value is still refused.
  store().removeWhere("CODE", {db::eq("CATEGORY", std::string("CUR"))});
  // Now only USD is a code and the stored currency is not, yet saving that unchanged value is let
  // through.
  code("CUR", "USD");
  all.emplace_back("COMPANY", db::Value("Acme Holdings"));
  EXPECT_EQ(refusal([&] { params.save(all); }), "");
  EXPECT_EQ(params.row().str("COMPANY"), "Acme Holdings");
  // A newly chosen currency still has to be a code.
  EXPECT_EQ(refusal([&] { params.save({{"ALT_CURRENCY", db::Value("EUR")}}); }), "Invalid Code !");
}

TEST_P(ParametersTest, ClosingSetsTheStandardCurrencyRateToOneEverywhere) {
  code("CUR", "USD");
  ExchangeRates rates(*session);
  // Rates in 2010 and 2011 make SGD's twelve periods for both years.
  rates.setRates("SGD", {{"201001", Money::fromCents(135)}, {"201112", Money::fromCents(140)}});
  rates.setRates("USD", {{"201001", Money::fromCents(75)}});

  CompanyParameters params(*session);
  EXPECT_EQ(params.close(), 24);  // SGD, the template's standard currency, in 2010 and 2011
  // Every SGD period is now 1.00, including 201006, which was never given a rate.
  for (const char* p : {"201001", "201006", "201112"})
    EXPECT_EQ(rateOf("SGD", p), Money::fromCents(100)) << p;
  // Rates of other currencies are left alone.
  EXPECT_EQ(rateOf("USD", "201001"), Money::fromCents(75));

  params.save({{"STD_CURRENCY", db::Value("")}});
  // While currency codes exist, closing with no standard currency is refused.
  EXPECT_EQ(refusal([&] { params.close(); }), "Please select your STD Currency");
  params.save({{"STD_CURRENCY", db::Value("USD")}});
  params.close();
  // Once USD is the standard currency, the close sets its rate to one.
  EXPECT_EQ(rateOf("USD", "201001"), Money::fromCents(100));
}

TEST_P(ParametersTest, WithoutCurrencyCodesTheScreenClosesAsItIs) {
  store().removeWhere("CODE", {db::eq("CATEGORY", std::string("CUR"))});
  CompanyParameters params(*session);
  params.save({{"STD_CURRENCY", db::Value("")}});
  // With no currency codes at all, an empty standard currency does not block the close.
  EXPECT_EQ(refusal([&] { params.close(); }), "");
}

TEST_P(ParametersTest, ViewOnlyUsersAndUsersWithoutTheRightChangeNothing) {
  ExchangeRates(*session).setRates("SGD", {{"201001", Money::fromCents(135)}});
  asClerk("T");
  CompanyParameters params(*session);
  // A view-only clerk gets no save button and a read-only screen.
  EXPECT_FALSE(params.saveVisible());
  EXPECT_TRUE(params.readOnly());
  EXPECT_EQ(refusal([&] { params.save({{"COMPANY", db::Value("Changed")}}); }), "View Data Only !");
  // For this clerk close returns 0, and the check below shows the SGD rate unchanged.
  EXPECT_EQ(params.close(), 0);
  EXPECT_EQ(rateOf("SGD", "201001"), Money::fromCents(135));

  asClerk("N");
  right("TTCompanyProfile", "N", "");
  // The save button is shown, but the missing write right still makes the screen read-only.
  EXPECT_TRUE(params.saveVisible());
  EXPECT_TRUE(params.readOnly());
  EXPECT_EQ(refusal([&] {
              params.save({{"COMPANY", db::Value("Changed")}});
            }),
            "FASYS Write Access Denied!");
  // The company name is still the one the fixture started with.
  EXPECT_EQ(params.row().str("COMPANY"), "Acme Pte Ltd");
}

TEST_P(ParametersTest, AYearWithoutParametersIsRefused) {
  // The 2012 period points to a year that has no parameter row.
  session->setPeriod("201203");
  CompanyParameters params(*session);
  EXPECT_EQ(refusal([&] {
              params.save({{"COMPANY", db::Value("x")}});
            }),
            "Database Year Not Defined !");
}

}  // namespace
}  // namespace asset8::setup
