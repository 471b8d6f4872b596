// Saved queries: the conditions they select by, what they refuse, how they are applied.
#include "query/queries.h"

#include <gtest/gtest.h>

#include <set>

#include "core/text.h"
#include "query/apply.h"
#include "query/dictionary.h"
#include "runs/runs_fixture.h"

namespace asset8::query {
namespace {

using asset8::testing::refusal;
using runs::testing::M;
using runs::testing::RunsTest;
using Assets = std::set<std::string>;

// open and close fill status and status2, which hold the bracket that opens before a line and the
// one that closes after it.
QueryLine line(int no, std::string op, std::string value, std::string relation = {},
               std::string open = {}, std::string close = {}) {
  QueryLine l;
  l.fieldNo = no;
  l.op = std::move(op);
  l.value = std::move(value);
  l.relation = std::move(relation);
  l.status = std::move(open);
  l.status2 = std::move(close);
  return l;
}

// Dictionary numbers used below.
constexpr int kName = 6, kPurchaseDate = 7, kCategory = 9, kLocation = 12, kQuantity = 15,
              kTotalCost = 18, kStartDepr = 42, kNettBv = 68, kCategoryDesc = 82,
              kDateMaintain = 108, kRemark = 110;

class QueriesTest : public RunsTest {
 protected:
  // When the base SetUp skipped the test, nothing is inserted.
  void SetUp() override {
    RunsTest::SetUp();
    if (IsSkipped()) return;
    // A3's name is SQL text, so the cases can show that values are compared as literals and never
    // run.
    put("A1", "C01", "KL", Date::fromYmd(2009, 3, 1), 1000, 2, "Lathe", "200903");
    put("A2", "C02", "KL", Date::fromYmd(2010, 6, 15), 25000.5, 1, "O'Brien's desk", "201006");
    put("A3", "C01", "PG", Date::fromYmd(2010, 11, 30), 500, 1, "x'); DELETE FROM ASSET; --",
        "201011");
    // Disposed before the working year: never part of the selection.
    put("OLD", "C01", "KL", Date::fromYmd(2005, 1, 1), 1000, 1, "Gone", "200501", "200906");
    // A2's single maintenance row, dated 1 May 2010 with remark "belt", is what the MAINTAIN field
    // cases match.
    db::Record m = store().newRecord("MAINTAIN");
    m.set("ASSET_CODE", "A2");
    m.set("DISPOSE_DATE", Date());
    m.set("DATE_MAINTAIN", Date::fromYmd(2010, 5, 1));
    m.set("REMARK", "belt");
    store().insert(m);
    session->show();
  }

  // DISPOSE_DATE is set to an empty Date; a disposal period, when given, is what excludes an asset
  // from the selection.
  void put(const std::string& no, const std::string& category, const std::string& location,
           Date purchased, double cost, double quantity, const std::string& name,
           const std::string& start, const std::string& disposed = {}) {
    db::Record r = store().newRecord("ASSET");
    r.set("ASSET_NO", no);
    r.set("DISPOSE_DATE", Date());
    r.set("DISPOSE_PERIOD", disposed);
    r.set("CATEGORY", category);
    r.set("LOCATION", location);
    r.set("PURCHASE_DATE", purchased);
    r.set("TOTAL_COST", M(cost));
    r.set("QUANTITY", quantity);
    r.set("ASSET_NAME", name);
    r.set("START_DEPR", start);
    store().insert(r);
  }

  // The assets of the session's selection.
  Assets selected() {
    Assets out;
    const auto rs = store().query(session->selectionSql());
    // ASSET_NO is trimmed so that comparisons with plain codes such as "A1" hold whatever padding
    // the column keeps.
    for (size_t i = 0; i < rs.size(); ++i) out.insert(text::trim(rs.at(i, "ASSET_NO").toString()));
    return out;
  }

  Assets select(std::vector<QueryLine> lines) {
    // Every call saves under the same code Q1, replacing the previous lines, so each case starts
    // from its own query.
    QueryBookStore book(store(), QueryBook::Saved);
    book.save({"Q1", "test"}, std::move(lines));
    applySavedQuery(*session, "Q1", prompter, progress);
    return selected();
  }

  runs::testing::RecordingProgress progress;
};

TEST_P(QueriesTest, ConditionsSelectTheirAssets) {
  // Bracket cases: PG OR (C02 AND quantity < 2) keeps A3 by location and A2 with quantity 1. PG OR
  // (C02 AND quantity > 1) drops A2, leaving A3. With no lines, the three live assets are selected
  // and OLD stays out.
  const std::string hostile = "x'); DELETE FROM ASSET; --";
  const struct {
    const char* what;
    std::vector<QueryLine> lines;
    Assets expected;
  } cases[] = {
      {"text =", {line(kCategory, "=", "C01")}, {"A1", "A3"}},
      {"text <>", {line(kCategory, "<>", "C01")}, {"A2"}},
      {"date >=", {line(kPurchaseDate, ">=", "01/01/2010")}, {"A2", "A3"}},
      {"date <", {line(kPurchaseDate, "<", "15/06/2010")}, {"A1"}},
      {"money >", {line(kTotalCost, ">", "999.99")}, {"A1", "A2"}},
      {"money <=", {line(kTotalCost, "<=", "500")}, {"A3"}},
      {"money = with decimals", {line(kTotalCost, "=", "25000.50")}, {"A2"}},
      {"double >=", {line(kQuantity, ">=", "2")}, {"A1"}},
      {"period text >", {line(kStartDepr, ">", "201006")}, {"A3"}},
      {"LIKE with a quote", {line(kName, "LIKE", "O'Brien%")}, {"A2"}},
      {"SQL text is only a value", {line(kName, "=", hostile)}, {"A3"}},
      {"quote that would close the literal", {line(kCategory, "=", "C01' OR '1'='1")}, {}},
      {"AND", {line(kCategory, "=", "C01", "AND"), line(kLocation, "=", "KL")}, {"A1"}},
      {"OR", {line(kCategory, "=", "C02", "OR"), line(kLocation, "=", "PG")}, {"A2", "A3"}},
      {"brackets",
       {line(kLocation, "=", "PG", "OR", "("), line(kCategory, "=", "C02", "AND"),
        line(kQuantity, "<", "2", {}, {}, ")")},
       {"A2", "A3"}},
      {"brackets change the grouping",
       {line(kLocation, "=", "PG", "OR"), line(kCategory, "=", "C02", "AND", "("),
        line(kQuantity, ">", "1", {}, {}, ")")},
       {"A3"}},
      {"a trailing relation is dropped", {line(kCategory, "=", "C02", "AND")}, {"A2"}},
      {"maintenance text joins MAINTAIN", {line(kRemark, "=", "belt")}, {"A2"}},
      {"maintenance date typed as text", {line(kDateMaintain, "=", "01/05/2010")}, {"A2"}},
      {"nothing matches", {line(kCategory, "=", "NONE")}, {}},
      {"no lines", {}, {"A1", "A2", "A3"}},
  };
  // Each case also checks that the session records the query code and a count equal to the size of
  // the expected set.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(select(c.lines), c.expected);
    EXPECT_EQ(session->selection().queryCode, "Q1");
    EXPECT_EQ(session->selectedCount(), static_cast<std::int64_t>(c.expected.size()));
  }
  // Four ASSET rows remain, so the hostile name deleted nothing. The reserved code ALL then
  // selects every live asset.
  EXPECT_EQ(rows("ASSET"), 4);
  EXPECT_EQ(session->statusTexts()[2], "Query : Q1");
  applySavedQuery(*session, "ALL", prompter, progress);
  EXPECT_EQ(selected(), (Assets{"A1", "A2", "A3"}));
}

TEST_P(QueriesTest, PreviewListsEachMatchingAssetOnce) {
  // A second "belt" row for A2 would duplicate A2 under a plain join; the preview must still
  // return it once.
  db::Record m = store().newRecord("MAINTAIN");
  m.set("ASSET_CODE", "A2");
  m.set("DISPOSE_DATE", Date());
  m.set("DATE_MAINTAIN", Date::fromYmd(2010, 6, 1));
  m.set("REMARK", "belt");
  store().insert(m);
  const auto rows = previewQuery(*session, {line(kRemark, "=", "belt")}, prompter, progress);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].assetNo, "A2");
  EXPECT_EQ(rows[0].totalCost, M(25000.5));
  EXPECT_EQ(rows[0].purchaseDate, Date::fromYmd(2010, 6, 15));
  // The disposed asset is not left out: the preview shows what the query itself selects.
  EXPECT_EQ(previewQuery(*session, {line(kName, "=", "Gone")}, prompter, progress).size(), 1u);
  // Unlike applying, a preview with no lines returns no rows.
  EXPECT_TRUE(previewQuery(*session, {}, prompter, progress).empty());
}

TEST_P(QueriesTest, TheClauseKeepsItsShapeAndMarker) {
  const Clause c = buildClause(
      store(), {line(kCategory, "=", "C01", "AND"), line(kPurchaseDate, ">=", "01/01/1999")});
  // Each line is wrapped in brackets, the relation is written before the next line, and the whole
  // clause is bracketed again. Dates turn into ISO text, and the clause ends with "!" when it uses
  // asset fields only.
  EXPECT_EQ(c.text, "((ASSET.\"CATEGORY\"='C01') AND(ASSET.\"PURCHASE_DATE\">='1999-01-01') )!");
  EXPECT_EQ(buildClause(store(), {line(kRemark, "LIKE", "b%")}).text,
            "((MAINTAIN.\"REMARK\" LIKE 'b%') )?");
  // A clause that uses a MAINTAIN field ends with "?". With no lines, the clause is only the
  // marker.
  EXPECT_EQ(buildClause(store(), {}).text, "!");
}

TEST_P(QueriesTest, ValuesThatDoNotFitTheirFieldAreRefusedWhenSaved) {
  const struct {
    QueryLine l;
    const char* message;
  } cases[] = {
      {line(kTotalCost, ">", "1e3"), "\"TOTAL COST\" (18) needs a number, not \"1e3\""},
      {line(kTotalCost, ">", "0 OR 1=1"), "\"TOTAL COST\" (18) needs a number, not \"0 OR 1=1\""},
      {line(kQuantity, ">", "2)"), "\"QUANTITY\" (15) needs a number, not \"2)\""},
      {line(kPurchaseDate, "=", "31/02/2010"),
       "\"PURCHASE DATE\" (7) needs a date DD/MM/YYYY, not \"31/02/2010\""},
      {line(kPurchaseDate, "=", "2010-01-01"),
       "\"PURCHASE DATE\" (7) needs a date DD/MM/YYYY, not \"2010-01-01\""},
      {line(999, "=", "x"), "Not Found Field : 999"},
      {line(kCategoryDesc, "=", "x"), "Field CATEGORY DESC cannot be used in a query"},
      {line(kCategory, "==", "x"), "Invalid operator \"==\""},
      {line(kTotalCost, "LIKE", "1%"), "\"TOTAL COST\" (18): LIKE compares text only"},
      {line(kCategory, "=", "x", "XOR"), "Invalid relation \"XOR\""},
      {line(kCategory, "=", "x", {}, "(("), "Invalid bracket \"((\""},
  };
  // Each bad line follows a valid first line ending in AND, so only the bad line's own refusal is
  // tested.
  QueryBookStore book(store(), QueryBook::Saved);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // "1e3" and "2)" are refused as numbers, and 31/02/2010 is not a date; only the DD/MM/YYYY
    // form is accepted.
    EXPECT_EQ(refusal([&] {
                book.save({"BAD", "bad"}, {line(kCategory, "=", "C01", "AND"), c.l});
              }),
              c.message);
  }
  // Two lines with no relation between them are refused, as are brackets that do not pair up.
  EXPECT_EQ(refusal([&] {
              book.save({"BAD", "bad"}, {line(kCategory, "=", "C01"), line(kCategory, "=", "C02")});
            }),
            "The line \"CATEGORY\" (9) needs AND or OR before the next line");
  EXPECT_EQ(refusal([&] {
              book.save({"BAD", "bad"}, {line(kCategory, "=", "C01", {}, "(")});
            }),
            "The brackets of the query do not match");
  // A refused save stores nothing: there is no BAD header and the QUERY table stays empty.
  EXPECT_FALSE(book.header("BAD"));
  EXPECT_EQ(rows("QUERY"), 0);
}

TEST_P(QueriesTest, CodesAndStorage) {
  // A blank heading and an empty name are refused, and so are the reserved codes and any existing
  // code.
  QueryBookStore book(store(), QueryBook::Saved);
  for (const char* code : {"ALL", "term"})
    EXPECT_EQ(refusal([&] { book.checkNewCode(code); }), "reserved code!");
  EXPECT_EQ(refusal([&] { book.checkNewCode(" "); }), "Invalid empty Heading!");
  EXPECT_EQ(refusal([&] { book.save({"", "x"}, {}); }), "Empty Query Name not allowed !");
  book.save({"KL", "Kuala Lumpur"},
            {line(kLocation, "LIKE", "K%", "or"), line(kCategory, "=", "C02")});
  EXPECT_EQ(refusal([&] { book.checkNewCode("KL"); }), "Duplicated Query!");
  const auto lines = book.lines("KL");
  ASSERT_EQ(lines.size(), 2u);
  // The stored line carries the dictionary's description, column and type.
  EXPECT_EQ(lines[0].op, "%");
  // A stored line comes back normalised: the operator LIKE is kept as "%", and the relation "or"
  // becomes "OR".
  EXPECT_EQ(lines[0].relation, "OR");
  EXPECT_EQ(lines[0].description, "LOCATION");
  EXPECT_EQ(lines[0].field, "LOCATION");
  EXPECT_EQ(lines[0].type, "A");
  // Line ids increase in the order the lines were given.
  EXPECT_LT(lines[0].id, lines[1].id);
  // Saving an existing code replaces both its lines and its description.
  book.save({"KL", "KL only"}, {line(kLocation, "=", "KL")});
  EXPECT_EQ(book.lines("KL").size(), 1u);
  EXPECT_EQ(book.header("KL")->description, "KL only");
  ASSERT_EQ(book.headers().size(), 1u);
  book.remove("KL");
  EXPECT_TRUE(book.headers().empty());
  EXPECT_EQ(rows("QUERY"), 0);
}

TEST_P(QueriesTest, ALineThatNoLongerFitsLeavesOnlyTheExclusions) {
  QueryBookStore book(store(), QueryBook::Saved);
  book.save({"Q1", "first"}, {line(kCategory, "=", "C02")});
  applySavedQuery(*session, "Q1", prompter, progress);
  // A date line edited behind the screen's back.
  store().execute("UPDATE \"QUERY.ADT\" SET \"VALUE\" = '99/99/2010', \"FIELDNO\" = 7");
  // The edit wrote an invalid date into field 7, so applying is refused with a message.
  EXPECT_NE(refusal([&] { applySavedQuery(*session, "Q1", prompter, progress); }), "");
  EXPECT_EQ(session->selection().queryCode, "Q1");
  EXPECT_EQ(session->selection().queryName, "first");
  // After the refusal, the selection keeps the query's code and name but selects every live asset;
  // only the disposal exclusion still applies.
  EXPECT_EQ(selected(), (Assets{"A1", "A2", "A3"}));
  EXPECT_EQ(refusal([&] { applySavedQuery(*session, "NOPE", prompter, progress); }),
            "Invalid Query Code");
}

TEST_P(QueriesTest, RunTimeValuesAskForTheCurrentValuesRunFirst) {
  addSly("FA1");  // 6 000 from 201004: 900 charged by 201012
  // The stored run-time value is stale until the run.
  store().execute("UPDATE \"ASSET.ADT\" SET \"_NETTBV\" = 0, \"PURCHASE_DATE\" = '2010-04-01'");
  // The saved value is stale: _NETTBV is zeroed, while the comment above puts the real value at
  // 6000 - 900 = 5100.
  QueryBookStore book(store(), QueryBook::Saved);
  book.save({"NBV", "book value"}, {line(kNettBv, ">", "5000")});
  prompter.answers = {false};
  applySavedQuery(*session, "NBV", prompter, progress);
  EXPECT_TRUE(prompter.saidText(kRecalculateQuestion));
  // Declining the recalculation applies the query to the stored 0, so no asset passes > 5000.
  EXPECT_EQ(selected(), Assets{});
  prompter.answers = {true};
  // Accepting runs the current values first, after which FA1's 5100 passes.
  applySavedQuery(*session, "NBV", prompter, progress);
  EXPECT_EQ(selected(), Assets{"FA1"});
}

TEST_P(QueriesTest, DictionaryEntriesGiveTheValuesOfOneAsset) {
  // C02 under category CAT gives "Furniture" as A2's category description; A1's C01 has no CODE
  // row, so its value is null.
  db::Record code = store().newRecord("CODE");
  code.set("CATEGORY", "CAT");
  code.set("CODE", "C02");
  code.set("DESC", "Furniture");
  store().insert(code);
  // Two A1 rows in December 2010, with repair costs 30 and 40, fall in the working period 201012.
  for (int hours : {3, 4}) {
    db::Record m = store().newRecord("MAINTAIN");
    m.set("ASSET_CODE", "A1");
    m.set("DISPOSE_DATE", Date());
    m.set("DATE_MAINTAIN", Date::fromYmd(2010, 12, hours));
    m.set("REPAIR_COST", M(hours * 10));
    m.set("REMARK", "r" + std::to_string(hours));
    store().insert(m);
  }
  const auto a1 = store().first(db::Read{"ASSET", {db::eq("ASSET_NO", "A1")}}).value();
  const auto a2 = store().first(db::Read{"ASSET", {db::eq("ASSET_NO", "A2")}}).value();
  auto value = [&](int no, const db::Record& a) {
    return entryValue(store(), findEntry(store(), no).value(), a, "201012");
  };
  EXPECT_EQ(value(kCategory, a2).toString(), "C02");
  EXPECT_EQ(value(kTotalCost, a2).toMoney(), M(25000.5));
  EXPECT_EQ(value(kCategoryDesc, a2).toString(), "Furniture");
  EXPECT_TRUE(value(kCategoryDesc, a1).isNull());
  // Maintenance of the working period only; numbers summed over the rows.
  EXPECT_EQ(value(112, a1).toMoney(), M(70));
  // Text maintenance values take one row, "r3". A2's only row is from May, outside 201012, so its
  // value is null.
  EXPECT_EQ(value(kRemark, a1).toString(), "r3");
  EXPECT_TRUE(value(kRemark, a2).isNull());  // May, outside 201012
  EXPECT_TRUE(value(900, a1).isNull());
  // The dictionary as shipped: fixed numbers with their types and widths.
  const auto all = dictionary(store());
  // The dictionary holds 122 entries, and its numbers, types and widths are fixed.
  EXPECT_EQ(all.size(), 122u);
  EXPECT_EQ(findEntry(store(), 40)->type, "N");
  EXPECT_EQ(findEntry(store(), 54)->type, "A");
  EXPECT_EQ(findEntry(store(), 54)->width, 10);
  EXPECT_EQ(findEntry(store(), 108)->width, 8);
  EXPECT_EQ(findEntry(store(), 86)->code, "~PRD4~PERIOD");
  // Heading lookup ignores surrounding spaces and letter case: " nett bv " finds _NETTBV.
  EXPECT_EQ(findEntryByHeading(store(), " nett bv ")->field, "_NETTBV");
  EXPECT_EQ(rows("RTABLETR"), 12);
}

// Runs every QueriesTest case once on each backend.
ASSET8_ON_BOTH_BACKENDS(QueriesTest);

}  // namespace
}  // namespace asset8::query
