/*
 * Tests the path from report data to printed output: `makeDocument` combines `ReportData` with a
 * `Layout` into a `Document` of lines and totals, and `writeCsv`, `writeHtml` and `writeText` then
 * print that `Document`. Number patterns are checked by formatting amounts and reading them back.
 * Layouts are checked through their JSON form, including the messages that name a bad key. The
 * helpers `column`, `listingLayout` and `sampleDocument` build shared fixtures, so changing one of
 * them affects several tests.
 */
#include "reports/document.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/csv.h"
#include "core/error.h"
#include "reports/layout.h"
#include "reports/render.h"

namespace asset8::reports {
namespace {

// Dereferences the parse result without checking it, so every literal passed here must parse as
// money.
Money m(std::string_view text) {
  return *Money::parse(text);
}

// Each case formats the amount, compares the text, reads it back and formats again. The round trip
// must reproduce the text, not the original amount: 0.005 prints 0.01, reads back as 0.01 and
// reprints 0.01.
TEST(NumberPatternTest, FormatsAndReadsBackWhatItPrinted) {
  struct Case {
    const char* amount;
    const char* pattern;
    const char* text;
  };
  // A pattern with a semicolon has a positive and a negative section. The rows cover rounding half
  // away from zero, a negative that rounds to zero printing without a sign, grouping commas and a
  // bracketed negative section.
  const Case cases[] = {
      {"1234.5", "0.00;-0.00", "1234.50"},
      {"-1234.5", "0.00;-0.00", "-1234.50"},
      {"0.005", "0.00;-0.00", "0.01"},  // half away from zero
      {"-0.005", "0.00;-0.00", "-0.01"},
      {"-0.004", "0.00;-0.00", "0.00"},  // no negative zero
      {"0.0049", "#0.00", "0.00"},
      {"1234567.891", "#,##0.00", "1,234,567.89"},
      {"-1234567.891", "#,##0.00;(#,##0.00)", "(1,234,567.89)"},
      {"12.5", "0", "13"},
      {"7", "0.0000", "7.0000"},
      {"", "0.00;-0.00", "0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.amount) + " " + c.pattern);
    // An empty amount string stands for a default-constructed Money, which the last case expects
    // to print as 0.00.
    const Money amount = *c.amount ? m(c.amount) : Money{};
    const std::string text = formatAmount(amount, c.pattern);
    EXPECT_EQ(text, c.text);
    const auto back = readAmount(text, c.pattern);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(formatAmount(*back, c.pattern), text);
  }
  EXPECT_FALSE(readAmount("abc", "0.00").has_value());
}

// A column; one with a number pattern is right-aligned and totalled.
ColumnLayout column(std::string field, std::string caption, std::string format = {}) {
  ColumnLayout c;
  c.field = std::move(field);
  c.caption = std::move(caption);
  // Only columns given a number pattern are totalled.
  c.total = !format.empty();
  c.align = format.empty() ? Align::Left : Align::Right;
  c.format = std::move(format);
  return c;
}

// The title and headings carry {NAME} placeholders filled from the report parameters. A
// placeholder with no parameter, such as {UNKNOWN}, is left as written. Column 1 is hidden and
// DEPR prints an empty total when it is zero.
Layout listingLayout() {
  Layout l;
  l.name = "STD : TEST LISTING";
  l.title = "REPORT : {WHAT}";
  l.headings = {"Company: {COMPANY}", "{UNKNOWN}"};
  TableLayout t;
  t.id = "main";
  t.heading = "ASSETS";
  t.columns = {column("ASSET_NO", "Asset"), column("SECRET", "Hidden"),
               column("COST", "Cost", "0.00;-0.00"), column("DEPR", "Depr", "#,##0.00")};
  t.columns[1].visible = false;
  t.columns[3].blankZeroTotal = true;
  l.tables = {t};
  return l;
}

// Lines are: group header, A1 to A3, group footer, B1, summary, seven in all. The unnamed second
// group adds no header or footer. COST in the group is 3 x 0.01 = 0.03, and the summary is 0.03 +
// -1000.00 = -999.97.
TEST(MakeDocumentTest, TotalsAreTheSumsOfThePrintedTexts) {
  ReportData data;
  data.params = {{"WHAT", "LISTING"}, {"COMPANY", "Acme"}};
  DataTable& t = data.addTable("main", {"ASSET_NO", "SECRET", "COST", "DEPR"});
  DataGroup& g = t.addGroup("CAT : MACH", "CATEGORY TOTAL :");
  // Three half cents print as 0.01 each: the total is 0.03, not the 0.02 of the raw sum.
  for (const char* no : {"A1", "A2", "A3"})
    g.rows.push_back({std::string(no), std::string("x"), m("0.005"), Value{}});
  t.addGroup().rows.push_back({std::string("B1"), std::monostate{}, m("-1000"), m("0")});

  const Document doc = makeDocument(data, listingLayout());
  EXPECT_EQ(doc.name, "STD : TEST LISTING");
  EXPECT_EQ(doc.title, "REPORT : LISTING");
  EXPECT_EQ(doc.headings, (std::vector<std::string>{"Company: Acme", "{UNKNOWN}"}));
  ASSERT_EQ(doc.tables.size(), 1u);
  const Table& table = doc.tables[0];
  // With SECRET dropped, index 1 is COST and index 2 is DEPR.
  ASSERT_EQ(table.columns.size(), 3u);  // the hidden column is left out
  EXPECT_TRUE(table.columns[1].numeric);
  ASSERT_EQ(table.lines.size(), 7u);
  EXPECT_EQ(table.lines[0].kind, Line::Kind::GroupHeader);
  EXPECT_EQ(table.lines[0].texts, std::vector<std::string>{"CAT : MACH"});
  // The empty DEPR value prints 0.00 in a numeric column. The text column has no amount, as the
  // next checks show.
  EXPECT_EQ(table.lines[1].texts, (std::vector<std::string>{"A1", "0.01", "0.00"}));
  EXPECT_EQ(table.lines[1].amounts[1], m("0.01"));
  EXPECT_FALSE(table.lines[1].amounts[0].has_value());
  EXPECT_EQ(table.lines[4].kind, Line::Kind::GroupFooter);
  EXPECT_EQ(table.lines[4].texts, (std::vector<std::string>{"CATEGORY TOTAL :", "0.03", ""}));
  EXPECT_EQ(table.lines[5].texts, (std::vector<std::string>{"B1", "-1000.00", "0.00"}));
  EXPECT_EQ(table.lines[6].kind, Line::Kind::Summary);
  // DEPR's zero total prints empty (blankZeroTotal), COST's does not.
  EXPECT_EQ(table.lines[6].texts, (std::vector<std::string>{"TOTAL :", "-999.97", ""}));
  EXPECT_EQ(table.lines[6].amounts[1], m("-999.97"));
}

// With no groups the table has only its summary line. `blankZeroTotal` is switched off here, so
// DEPR's zero total prints 0.00 instead of empty.
TEST(MakeDocumentTest, AnEmptyReportPrintsItsCaptionsAndZeroTotals) {
  ReportData data;
  data.addTable("main", {"ASSET_NO", "SECRET", "COST", "DEPR"});
  Layout layout = listingLayout();
  layout.tables[0].columns[3].blankZeroTotal = false;
  const Document doc = makeDocument(data, layout);
  ASSERT_EQ(doc.tables.size(), 1u);
  ASSERT_EQ(doc.tables[0].lines.size(), 1u);
  EXPECT_EQ(doc.tables[0].lines[0].texts, (std::vector<std::string>{"TOTAL :", "0.00", "0.00"}));
}

// Each group carrying its own captions becomes a separate table. A column marked
// `hideWithoutCaption` is dropped when its caption is empty, as CAT2 is in the second group. With
// the summary off, the last line is the group footer.
TEST(MakeDocumentTest, GroupsWithTheirOwnCaptionsBecomeTablesOfTheirOwn) {
  Layout layout;
  TableLayout t;
  t.id = "schedule";
  t.summary = false;
  t.columns = {column("DESC", ""), column("CAT1", "", "#0.00"), column("CAT2", "", "#0.00")};
  t.columns[1].hideWithoutCaption = t.columns[2].hideWithoutCaption = true;
  layout.tables = {t};
  ReportData data;
  DataTable& table = data.addTable("schedule", {"DESC", "CAT1", "CAT2"});
  DataGroup& first = table.addGroup("COST", "CLOSING BALANCE : ");
  first.captions = {{"CAT1", "Machinery"}, {"CAT2", "Vehicles"}};
  first.rows.push_back({std::string("ADDITIONS"), m("10"), m("20")});
  DataGroup& second = table.addGroup("COST", "CLOSING BALANCE : ");
  second.captions = {{"CAT1", "Land"}, {"CAT2", ""}};
  second.rows.push_back({std::string("ADDITIONS"), m("5"), Value{}});

  const Document doc = makeDocument(data, layout);
  ASSERT_EQ(doc.tables.size(), 2u);
  EXPECT_EQ(doc.tables[0].columns.size(), 3u);
  EXPECT_EQ(doc.tables[0].columns[2].caption, "Vehicles");
  ASSERT_EQ(doc.tables[1].columns.size(), 2u);  // the column without a category goes
  EXPECT_EQ(doc.tables[1].columns[1].caption, "Land");
  EXPECT_EQ(doc.tables[1].lines.back().texts,
            (std::vector<std::string>{"CLOSING BALANCE : ", "5.00"}));
}

// Every layout field is checked against the table's fields, hidden ones included. SECRET is the
// first one missing in column order, so it is the one named.
TEST(MakeDocumentTest, ALayoutNamingAFieldTheReportLacksIsRefused) {
  ReportData data;
  data.addTable("main", {"ASSET_NO"});
  try {
    makeDocument(data, listingLayout());
    FAIL();
  } catch (const BusinessError& e) {
    EXPECT_STREQ(e.what(), "Report layout: table main has no field SECRET");
  }
}

// Sets non-default values on the page, font, table and column settings, then expects
// `parseLayout(toJson(l))` to give back an equal layout.
TEST(LayoutJsonTest, EverySettingSurvivesTheStoredForm) {
  Layout l = listingLayout();
  l.page = {"Letter", Orientation::Landscape, 5, 6, 7, 8};
  l.fonts.body = {"DejaVu Serif", 9.5, true};
  l.tables[0].summaryCaption = "GRAND TOTAL";
  l.tables[0].newPage = true;
  l.tables[0].columns[0].hideWithoutCaption = true;
  EXPECT_EQ(parseLayout(toJson(l)), l);
}

// Every message starts with "Report layout:". Errors inside a table name the table's id before the
// key.
TEST(LayoutJsonTest, AMistypedLayoutIsRefusedNamingTheKey) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {"{", "Report layout: unterminated object at offset 1"},
      {"[]", "Report layout: the text is not a JSON object"},
      {R"({"title": 5})", "Report layout: \"title\" must be a text"},
      {R"({"page": {"orientation": "sideways"}})",
       "Report layout: \"orientation\" must be portrait or landscape"},
      {R"({"page": {"marginLeft": -1}})", "Report layout: \"marginLeft\" is out of range"},
      {R"({"tables": [{"id": "t", "columns": [{"field": "A", "width": 0}]}]})",
       "Report layout: table t, \"width\" is out of range"},
      {R"({"tables": [{"id": "t", "columns": [{"caption": "A"}]}]})",
       "Report layout: table t, \"field\" is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      parseLayout(c.json);
      ADD_FAILURE() << "accepted";
    } catch (const BusinessError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// Every row has the same COST and DEPR, so totals are easy to predict. The company name holds
// quotes and angle brackets for the HTML escaping test, and each asset number holds a comma for
// CSV quoting.
Document sampleDocument(int rows) {
  ReportData data;
  data.params = {{"WHAT", "LISTING"}, {"COMPANY", "Acme \"Best\" <Ltd>"}};
  DataTable& t = data.addTable("main", {"ASSET_NO", "SECRET", "COST", "DEPR"});
  DataGroup& g = t.addGroup();
  for (int i = 0; i < rows; ++i)
    g.rows.push_back({"A, " + std::to_string(i), Value{}, m("1234.5"), m("-1234567.891")});
  return makeDocument(data, listingLayout());
}

// Two rows give a caption record, two data records and the total, four in all. The CSV numbers
// have no grouping commas. The totals are 2 x 1234.50 = 2469.00 and 2 x -1234567.89 = -2469135.78.
TEST(TextRenderersTest, CsvHoldsCaptionsThenPlainNumbers) {
  std::stringstream out;
  writeCsv(sampleDocument(2), out);
  std::vector<std::vector<std::string>> records;
  while (auto r = csv::readRecord(out)) records.push_back(*r);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0], (std::vector<std::string>{"Asset", "Cost", "Depr"}));
  EXPECT_EQ(records[1], (std::vector<std::string>{"A, 0", "1234.50", "-1234567.89"}));
  EXPECT_EQ(records[3], (std::vector<std::string>{"TOTAL :", "2469.00", "-2469135.78"}));
}

TEST(TextRenderersTest, HtmlEscapesAndTextPagesCountThemselves) {
  std::stringstream html;
  writeHtml(sampleDocument(1), html);
  // The quotes and angle brackets from the company parameter must come out as HTML entities.
  EXPECT_NE(html.str().find("Company: Acme &quot;Best&quot; &lt;Ltd&gt;"), std::string::npos);
  EXPECT_NE(html.str().find("<td style=\"text-align:right\">-1,234,567.89</td>"),
            std::string::npos);

  std::stringstream text;
  // Eighty rows fill more than one text page. The output must hold exactly one form feed, which
  // separates the two numbered pages.
  writeText(sampleDocument(80), text);
  const std::string s = text.str();
  EXPECT_NE(s.find("Page 1 of 2"), std::string::npos);
  EXPECT_NE(s.find("Page 2 of 2"), std::string::npos);
  EXPECT_EQ(std::count(s.begin(), s.end(), '\f'), 1);
  // The captions repeat at the top of the second page.
  EXPECT_NE(s.find("Asset", s.find('\f')), std::string::npos);
  EXPECT_NE(s.find("TOTAL :"), std::string::npos);
}

}  // namespace
}  // namespace asset8::reports
