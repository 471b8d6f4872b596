/*
 * Tests the cascade over an asset record's child rows in a new SQLite company store.
 * deleteAssetChildren removes one record's rows, keyed by asset number, disposal date and, for
 * DEPR, disposal period; renumberAssetChildren moves those rows to a new number. The fixture
 * builds three records, a live A1, a disposed A1 with the same number and a live A2, each with two
 * rows in every child table. rowsOf counts those rows per table, so a whole expected map can be
 * compared at once. Both functions act only when the ASSET record exists, and they join any
 * transaction the caller has open.
 */
#include "engine/cascade.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/error.h"
#include "db/sqlite_store.h"
#include "support/temp_dir.h"

namespace asset8::engine {
namespace {

using db::Value;

// The child tables and the fields that name their asset record.
struct Child {
  // code and date name the fields that hold the asset number and the disposal date; these differ
  // by table, for example ASSETS_CODE in TRANSFER and DISP_DATE in DISPDEPR.
  db::TableName table;
  db::FieldName code;
  db::FieldName date;
};
// rowsOf and each both walk this list, so the two sides of every comparison have the same keys.
constexpr Child kChildren[] = {
    {"FAACCDEP", "ASSET_CODE", "DISPOSE_DATE"}, {"CAP_ALLW", "ASSET_NO", "DISPOSE_DATE"},
    {"DEPR", "ASSET_CODE", "DISPOSE_DATE"},     {"TRANSFER", "ASSETS_CODE", "DISPOSE_DATE"},
    {"MAINTAIN", "ASSET_CODE", "DISPOSE_DATE"}, {"COSTCTR", "ASSET_CODE", "DISPOSE_DATE"},
    {"DISPDEPR", "ASSET_CODE", "DISP_DATE"},    {"DISPOSAL", "ASSET_CODE", "DISPOSE_DATE"},
    {"REVTRANS", "ASSET_NO", "DISPOSE_DATE"},
};

// The disposal date of the second A1 record; live records carry Date::zero().
const Date kDisposed = Date::fromYmd(2011, 3, 31);

class Cascade : public ::testing::Test {
 protected:
  void SetUp() override {
    // Create mode makes a new database file in the temporary directory, and createSchemaTables
    // adds the company schema's tables.
    store = db::SqliteStore::open(dir / "company.db", db::companySchema(),
                                  db::SqliteStore::Mode::Create);
    store->createSchemaTables();
    // A live asset, a disposed record of the same number, and another asset: each with
    // two rows in every child table.
    addAsset("A1", Date::zero(), "");
    addAsset("A1", kDisposed, "201103");
    addAsset("A2", Date::zero(), "");
  }

  void insert(db::TableName table, std::map<std::string, Value> fields) {
    db::Record r = store->newRecord(table);
    // Field names arrive as strings, so they are wrapped with FieldName::runtime; fields not named
    // keep what newRecord gave them.
    for (auto& [name, value] : fields) r.set(db::FieldName::runtime(name), std::move(value));
    store->insert(r);
  }

  void addAsset(const std::string& no, Date date, const std::string& period) {
    insert("ASSET", {{"ASSET_NO", Value(no)},
                     {"DISPOSE_DATE", Value(date)},
                     {"DISPOSE_PERIOD", Value(period)}});
    // Two years give each record two rows in every child table, which is where each(2) comes from.
    for (const std::string year : {"2010", "2011"}) {
      const std::string p = year + "01";
      insert("FAACCDEP", {{"ASSET_CODE", Value(no)},
                          {"DISPOSE_DATE", Value(date)},
                          {"YEAR", Value(year)},
                          {"ACC_DEP", Value(Money::fromCents(100))}});
      insert("CAP_ALLW",
             {{"ASSET_NO", Value(no)}, {"DISPOSE_DATE", Value(date)}, {"PERIOD", Value(p)}});
      insert("DEPR", {{"ASSET_CODE", Value(no)},
                      {"DISPOSE_DATE", Value(date)},
                      {"DISPOSE_PERIOD", Value(period)},
                      {"YEAR", Value(year)},
                      {"PERIOD", Value(p)}});
      insert("TRANSFER", {{"ASSETS_CODE", Value(no)}, {"DISPOSE_DATE", Value(date)}});
      insert("MAINTAIN", {{"ASSET_CODE", Value(no)},
                          {"DISPOSE_DATE", Value(date)},
                          {"DATE_MAINTAIN", Value(Date::fromYmd(std::stoi(year), 1, 5))}});
      insert("COSTCTR", {{"ASSET_CODE", Value(no)},
                         {"DISPOSE_DATE", Value(date)},
                         {"PERIOD", Value(p)},
                         {"COST_CENTER", Value("CC1")}});
      insert("DISPDEPR", {{"ASSET_CODE", Value(no)},
                          {"DISP_DATE", Value(date)},
                          {"DISP_PERIOD", Value(period)},
                          {"YEAR", Value(year)},
                          {"PERIOD", Value(p)}});
      insert(
          "DISPOSAL",
          {{"ASSET_CODE", Value(no)}, {"DISPOSE_DATE", Value(date)}, {"DISPOSE_PERIOD", Value(p)}});
      insert(
          "REVTRANS",
          {{"ASSET_NO", Value(no)}, {"DISPOSE_DATE", Value(date)}, {"ASSET_NO_SUB", Value(year)}});
    }
  }

  // Rows of each child table that belong to the record (number, disposal date).
  std::map<std::string, std::int64_t> rowsOf(const std::string& no, Date date) {
    // Counts the rows that match both the number field and the date field of each table, keyed by
    // table name.
    std::map<std::string, std::int64_t> out;
    for (const Child& c : kChildren)
      out[std::string(c.table)] =
          store->count(c.table, {db::eq(c.code, Value(no)), db::eq(c.date, Value(date))});
    return out;
  }

  // The expected map with n rows in every child table.
  static std::map<std::string, std::int64_t> each(std::int64_t n) {
    std::map<std::string, std::int64_t> out;
    for (const Child& c : kChildren) out[std::string(c.table)] = n;
    return out;
  }

  testing::TempDir dir;
  std::unique_ptr<db::SqliteStore> store;
};

TEST_F(Cascade, DeleteTakesTheRecordsRowsAndNoOtherRecords) {
  // Deleting the live A1 leaves the disposed A1 and A2 untouched.
  deleteAssetChildren(*store, "A1", Date::zero(), "", false);
  EXPECT_EQ(rowsOf("A1", Date::zero()), each(0));
  EXPECT_EQ(rowsOf("A1", kDisposed), each(2));  // the disposed record of the same number
  EXPECT_EQ(rowsOf("A2", Date::zero()), each(2));
  EXPECT_EQ(store->count("ASSET", {}), 3);  // the asset record itself is the caller's

  deleteAssetChildren(*store, "A1", kDisposed, "201103", false);
  EXPECT_EQ(rowsOf("A1", kDisposed), each(0));
  EXPECT_EQ(rowsOf("A2", Date::zero()), each(2));
}

TEST_F(Cascade, DeleteFromTheDisposalScreenKeepsMovementsMaintenanceAndCostCentres) {
  // With the last flag true, the TRANSFER, MAINTAIN and COSTCTR rows stay, and every other child
  // table of the record is emptied.
  deleteAssetChildren(*store, "A1", Date::zero(), "", true);
  auto expected = each(0);
  expected["TRANSFER"] = expected["MAINTAIN"] = expected["COSTCTR"] = 2;
  EXPECT_EQ(rowsOf("A1", Date::zero()), expected);
}

TEST_F(Cascade, DeprRowsFollowTheDisposalPeriodOfTheRecord) {
  // A schedule row of the same number and date under another disposal period belongs to
  // no record being deleted.
  insert("DEPR", {{"ASSET_CODE", Value("A1")},
                  {"DISPOSE_DATE", Value(kDisposed)},
                  {"DISPOSE_PERIOD", Value("201104")},
                  {"YEAR", Value("2011")},
                  {"PERIOD", Value("201101")}});
  deleteAssetChildren(*store, "A1", kDisposed, "201103", false);
  EXPECT_EQ(store->count("DEPR", {db::eq("ASSET_CODE", Value("A1")),
                                  db::eq("DISPOSE_DATE", Value(kDisposed))}),
            1);
}

TEST_F(Cascade, NothingHappensWithoutTheAssetRecord) {
  // With its ASSET row gone, A2's children survive both calls; A1's survive because its live
  // record's disposal period is blank, not 201103.
  store->removeWhere("ASSET", {db::eq("ASSET_NO", Value("A2"))});
  deleteAssetChildren(*store, "A2", Date::zero(), "", false);
  renumberAssetChildren(*store, "A2", Date::zero(), "B2");
  // The live record of A1 has a blank disposal period: not the key given here.
  deleteAssetChildren(*store, "A1", Date::zero(), "201103", false);
  EXPECT_EQ(rowsOf("A2", Date::zero()), each(2));
  EXPECT_EQ(rowsOf("A1", Date::zero()), each(2));
}

TEST_F(Cascade, AFailureOnTheTransactionsDoesNotUndoTheDelete) {
  // With REVTRANS dropped, the delete neither throws nor rolls back, and every other table loses
  // A1's rows.
  store->dropTable("REVTRANS");
  EXPECT_NO_THROW(deleteAssetChildren(*store, "A1", Date::zero(), "", false));
  for (const Child& c : kChildren) {
    if (std::string(c.table) == "REVTRANS") continue;
    EXPECT_EQ(
        store->count(c.table, {db::eq(c.code, Value("A1")), db::eq(c.date, Value(Date::zero()))}),
        0)
        << c.table;
  }
}

TEST_F(Cascade, BothJoinTheCallersTransaction) {
  {
    // The Transaction is never committed, so leaving the scope undoes both the delete and the
    // renumber.
    db::Transaction tx(*store);
    deleteAssetChildren(*store, "A1", Date::zero(), "", false);
    renumberAssetChildren(*store, "A2", Date::zero(), "B2");
    EXPECT_EQ(rowsOf("A1", Date::zero()), each(0));
    EXPECT_EQ(rowsOf("B2", Date::zero()), each(2));
  }  // rolled back
  EXPECT_EQ(rowsOf("A1", Date::zero()), each(2));
  EXPECT_EQ(rowsOf("A2", Date::zero()), each(2));
}

TEST_F(Cascade, RenumberMovesEveryChildRowOfTheRecordOnly) {
  // The field keeps B1 in its stored form, so rowsOf with "B1" finds the rows, while the disposed
  // A1 keeps its number.
  renumberAssetChildren(*store, "A1", Date::zero(), "B1   ");  // stored as the field keeps it
  EXPECT_EQ(rowsOf("B1", Date::zero()), each(2));
  EXPECT_EQ(rowsOf("A1", Date::zero()), each(0));
  EXPECT_EQ(rowsOf("A1", kDisposed), each(2));

  // Renumbering the disposed A1 also moves its DEPR rows of disposal period 201103.
  renumberAssetChildren(*store, "A1", kDisposed, "B1");
  EXPECT_EQ(rowsOf("B1", kDisposed), each(2));  // DEPR of its disposal period included
  EXPECT_EQ(rowsOf("A2", Date::zero()), each(2));
}

TEST_F(Cascade, RenumberOntoRowsOfAnotherRecordChangesNothing) {
  // Only A2's disposal rows are left, and the new key would repeat them: the tables
  // renumbered before DISPOSAL are put back as well.
  for (const Child& c : kChildren)
    if (std::string(c.table) != "DISPOSAL")
      store->removeWhere(c.table, {db::eq(c.code, Value("A2"))});
  // A2's DISPOSAL rows would clash with A1's moved rows, so KeyViolation is thrown and A1's rows
  // in every table, including those already moved, are back under A1.
  EXPECT_THROW(renumberAssetChildren(*store, "A1", Date::zero(), "A2"), KeyViolation);
  EXPECT_EQ(rowsOf("A1", Date::zero()), each(2));
  EXPECT_EQ(store->count("DISPOSAL", {db::eq("ASSET_CODE", Value("A2"))}), 2);
}

}  // namespace
}  // namespace asset8::engine
