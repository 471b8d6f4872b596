/*
 * Tests the exchange-rate grid and the field-caption screen on each backend. ExchangeRates keeps
 * twelve period rows per currency and year, made when the year is first viewed or first given a
 * rate, and it checks a whole batch of periods and amounts before storing any of it. FieldCaptions
 * lists each screen's captions and writes a changed caption through to the report dictionary and
 * the picker tables. Only the service user can change a screen's fields themselves.
 */
#include <gtest/gtest.h>

#include "setup/captions.h"
#include "setup/exchange_rates.h"
#include "setup_fixture.h"

namespace asset8::setup {
namespace {

using RatesTest = SetupTest;
ASSET8_ON_BOTH_BACKENDS(RatesTest);
using CaptionsTest = SetupTest;
ASSET8_ON_BOTH_BACKENDS(CaptionsTest);

// Pulls out the period strings so a test can compare them without the amounts.
std::vector<std::string> periodsOf(const std::vector<Rate>& rates) {
  std::vector<std::string> out;
  for (const auto& r : rates) out.push_back(r.period);
  return out;
}

TEST_P(RatesTest, ACurrencyGetsTheTwelvePeriodsOfAYearOnce) {
  code("CUR", "USD");
  ExchangeRates rates(*session);
  // choose makes the working year's twelve empty rows on first view and returns them in period
  // order.
  auto shown = rates.choose("USD");
  ASSERT_EQ(shown.size(), 12u);
  // The first period is January of the working year, with no amount.
  EXPECT_EQ(shown.front(), (Rate{"201001", {}}));
  EXPECT_EQ(shown.back().period, "201012");

  rates.setRates("USD", {{"201003", Money::fromUnits(13456)}});
  // The year already has its rows, so ensureYear reports that it made none.
  EXPECT_FALSE(rates.ensureYear("USD", "2010"));
  shown = rates.choose("USD");
  EXPECT_EQ(shown.size(), 12u);
  EXPECT_EQ(shown[2].amount, Money::fromUnits(13456));  // four decimals kept exactly
  // Setting a rate filled one of the existing rows rather than adding a thirteenth.
  EXPECT_EQ(rows("EX_RATE"), 12);

  // Another year is its own twelve.
  EXPECT_EQ(periodsOf(rates.choose("USD", "2011")).front(), "201101");
  EXPECT_EQ(rows("EX_RATE"), 24);
  // XYZ is not a CUR code.
  EXPECT_EQ(refusal([&] { rates.choose("XYZ"); }), "Invalid Code !");
}

TEST_P(RatesTest, PeriodsMustBeSixDigits) {
  code("CUR", "USD");
  ExchangeRates rates(*session);
  // Five digits, seven digits, letters and the empty string all fail the six-digit check.
  for (const char* bad : {"20101", "2010011", "2010AB", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(refusal([&] {
                rates.setRates("USD", {{bad, Money::fromCents(100)}});
              }),
              "Period must in 999999 format !");
  }
  // Nothing of a refused batch is kept, the good rows included.
  EXPECT_EQ(refusal([&] {
              rates.setRates("USD", {{"201001", Money::fromCents(100)}, {"2010X1", Money()}});
            }),
            "Period must in 999999 format !");
  EXPECT_EQ(rows("EX_RATE"), 0);
  // A rate for a year not shown yet makes that year's periods first.
  rates.setRates("USD", {{"201205", Money::fromCents(150)}});
  // A single rate for May makes all twelve 2012 rows.
  EXPECT_EQ(rows("EX_RATE", {db::eq("YEAR", "2012")}), 12);
}

TEST_P(RatesTest, ARateMustBeAboveZeroOrLeftEmpty) {
  code("CUR", "USD");
  ExchangeRates rates(*session);
  // A zero amount (a default Money) and a negative one are both refused.
  for (Money bad : {Money(), Money::fromCents(-150)}) {
    SCOPED_TRACE(bad.toString(2));
    EXPECT_EQ(refusal([&] {
                rates.setRates("USD", {{"201001", bad}});
              }),
              "Exchange rate must be greater than 0 !");
  }
  EXPECT_EQ(rows("EX_RATE"), 0);
  // nullopt leaves a period empty, which is allowed where zero is not.
  rates.setRates("USD", {{"201001", Money::fromCents(1)}, {"201002", std::nullopt}});
  // A rate of one cent counts as above zero.
  EXPECT_EQ(rates.rates("USD", "2010").front().amount, Money::fromCents(1));
}

TEST_P(RatesTest, ReadOnlyScreensShowThePeriodsButStoreNothing) {
  code("CUR", "USD");
  asClerk("T");
  ExchangeRates viewer(*session);
  EXPECT_TRUE(viewer.readOnly());
  // choose still shows twelve periods to a read-only user, but it does not create them, as the
  // empty table below shows.
  EXPECT_EQ(viewer.choose("USD").size(), 12u);
  EXPECT_EQ(refusal([&] {
              viewer.setRates("USD", {{"201001", Money::fromCents(100)}});
            }),
            "View Data Only !");
  EXPECT_EQ(rows("EX_RATE"), 0);

  asClerk("N");
  // With neither the write nor the delete flag, the screen is read-only and the refusal names the
  // currency right.
  right("CurrencyExchangeRateSetup1", "N", "N");
  ExchangeRates noRight(*session);
  EXPECT_TRUE(noRight.readOnly());
  EXPECT_EQ(refusal([&] {
              noRight.setRates("USD", {{"201001", Money::fromCents(100)}});
            }),
            "CURRENCY Write Access Denied!");
  EXPECT_EQ(rows("EX_RATE"), 0);
}

TEST_P(RatesTest, DeleteNeedsTheRightAndClosingDropsRatesOfCurrenciesGone) {
  code("CUR", "USD");
  code("CUR", "EUR");
  ExchangeRates rates(*session);
  rates.choose("USD");
  rates.choose("EUR");
  // Three sets of twelve rows: USD 2010, EUR 2010 and EUR 2011.
  rates.choose("EUR", "2011");

  asClerk();
  right("CurrencyExchangeRateSetup1", "Y", "N");
  EXPECT_EQ(refusal([&] { rates.removeRate("USD", "201001"); }), "Currency Delete Access Denied!");
  asMaster();
  rates.removeRate("USD", "201001");
  // Only the one period was removed.
  EXPECT_EQ(rows("EX_RATE", {db::eq("CURRENCY_CODE", "USD")}), 11);

  store().removeWhere("CODE", {db::eq("CODE", "EUR")});
  // EUR is no longer a code, so close drops its 24 rows and returns that count, leaving USD's 11.
  EXPECT_EQ(rates.close(), 24);
  EXPECT_EQ(rows("EX_RATE"), 11);
}

TEST_P(CaptionsTest, TheTemplateCarriesTheRegisterCaptionsOfEveryScreen) {
  FieldCaptions captions(*session);
  // Every listed screen must have captions, each still at its default and no longer than its
  // field's width.
  for (const auto& screen : captionScreens()) {
    SCOPED_TRACE(screen.form);
    const auto listed = captions.list(screen.form);
    ASSERT_FALSE(listed.empty());
    for (const auto& r : listed) {
      EXPECT_EQ(r.str("CUR_FIELDNAME"), r.str("DEF_FIELDNAME"));
      EXPECT_LE(static_cast<int>(r.str("DEF_FIELDNAME").size()), r.integer("WIDTH"));
    }
  }
  // screenCaptions maps each field of a screen to the caption shown for it.
  const auto quick = screenCaptions(store(), "1QENTRY");
  EXPECT_EQ(quick.at("ASSET_NO"), "Asset Code");
  EXPECT_EQ(quick.at("GL_ACCT"), "GL A/C #");
  EXPECT_EQ(screenCaptions(store(), "5CALLW").at("CA_TAX_WDV"), "Tax Written Down Value (W.D.V.)");
}

TEST_P(CaptionsTest, ANewCaptionReachesTheReportDictionaryAndThePickers) {
  // Small tables of its own in place of the shipped dictionary and pickers.
  for (const char* table : {"RTABLE", "HEADER", "QHEADER"}) store().emptyTable(table);
  db::Record entry = store().newRecord("RTABLE");
  entry.set("NO", 1);
  entry.set("NO2", 1);
  entry.set("HEADING", "ASSET NO");
  entry.set("DATABASE1", "ASSET");
  // Form and component are stored with leading spaces, and the caption change still reaches this
  // row.
  entry.set("FORM", "  1QENTRY");
  entry.set("COMPONENT_NAME", " ASSET_NO");
  store().insert(entry);
  // Each picker row holds three numbered entries, each described as "entry" plus its number.
  auto picker = [&](db::TableName table, std::vector<int> numbers) {
    db::Record r = store().newRecord(table);
    const db::FieldName no[] = {"No1", "No2", "No3"};
    const db::FieldName desc[] = {"Description1", "Description2", "Description3"};
    for (size_t i = 0; i < 3; ++i) {
      r.set(no[i], numbers[i]);
      r.set(desc[i], "entry " + std::to_string(numbers[i]));
    }
    store().insert(r);
  };
  picker("HEADER", {5, 6, 7});
  picker("HEADER", {8, 1, 9});
  picker("HEADER", {1, 2, 3});  // not the first row listing entry 1
  picker("QHEADER", {2, 3, 1});

  FieldCaptions captions(*session);
  captions.setCaption("1QENTRY", "ASSET_NO", "Tag Number");
  EXPECT_EQ(screenCaptions(store(), "1QENTRY").at("ASSET_NO"), "Tag Number");
  EXPECT_EQ(store().first(db::Read{"RTABLE"})->str("HEADING"), "Tag Number");
  auto headers = store().read(db::Read{"HEADER"});
  // In HEADER the second row is the first to list entry 1, in its second slot, so only that
  // description changes.
  EXPECT_EQ(headers[1].str("Description2"), "Tag Number");
  EXPECT_EQ(headers[1].str("Description1"), "entry 8");
  // The third row also lists entry 1 but keeps its description.
  EXPECT_EQ(headers[2].str("Description1"), "entry 1");
  // In QHEADER entry 1 sits in the third slot.
  EXPECT_EQ(store().first(db::Read{"QHEADER"})->str("Description3"), "Tag Number");

  // An empty caption brings the default back, everywhere.
  captions.setCaption("1QENTRY", "ASSET_NO", "");
  EXPECT_EQ(screenCaptions(store(), "1QENTRY").at("ASSET_NO"), "Asset Code");
  // The dictionary heading goes back to the default too.
  EXPECT_EQ(store().first(db::Read{"RTABLE"})->str("HEADING"), "Asset Code");
}

TEST_P(CaptionsTest, CaptionsAreLimitedToTheirWidthAndTheStructureToTheServiceUser) {
  FieldCaptions captions(*session);
  // 26 characters exceed the 25-character width; exactly 25 is accepted below.
  EXPECT_EQ(refusal([&] { captions.setCaption("1QENTRY", "ASSET_NO", std::string(26, 'x')); }),
            "Max. length of field is 25 characters !");
  EXPECT_EQ(refusal([&] { captions.setCaption("1QENTRY", "NO_SUCH", "x"); }), "Invalid Code !");
  captions.setCaption("1QENTRY", "ASSET_NO", std::string(25, 'x'));

  // Before asService the field structure is locked, so adding a field or widening one is refused.
  EXPECT_FALSE(captions.structureEditable());
  const Changes field = {{"COMPONENT_NAME", db::Value("BRANCH")},
                         {"DEF_FIELDNAME", db::Value("Branch")},
                         {"FIELD_TYPE", db::Value("Char")},
                         {"WIDTH", db::Value("12")}};
  EXPECT_NE(refusal([&] { captions.addField("2ADET", field); }), "");
  EXPECT_NE(refusal([&] {
              captions.editField("2ADET", "COUNTRY", {{"WIDTH", db::Value("40")}});
            }),
            "");
  // CUR_FIELDNAME is a caption, not structure, so this edit goes through.
  captions.editField("2ADET", "COUNTRY", {{"CUR_FIELDNAME", db::Value("Nation")}});

  asService();
  EXPECT_TRUE(captions.structureEditable());
  captions.addField("2ADET", field);
  EXPECT_EQ(screenCaptions(store(), "2ADET").at("BRANCH"), "Branch");
  // Narrowing BRANCH to 8 makes the 10-character caption below too long.
  captions.editField("2ADET", "BRANCH", {{"WIDTH", db::Value("8")}});
  EXPECT_EQ(refusal([&] { captions.setCaption("2ADET", "BRANCH", "Branch No."); }),
            "Max. length of field is 8 characters !");

  asClerk("T");
  EXPECT_TRUE(captions.readOnly());
  EXPECT_EQ(refusal([&] { captions.setCaption("2ADET", "COUNTRY", "Land"); }), "View Data Only !");
  // The refused change left Nation in place.
  EXPECT_EQ(screenCaptions(store(), "2ADET").at("COUNTRY"), "Nation");
}

}  // namespace
}  // namespace asset8::setup
