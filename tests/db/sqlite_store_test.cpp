/*
 * Runs SqliteStore against the company schema in a database file that is new for every test. SetUp
 * opens the file in Create mode and builds every schema table, and asset() fills the ASSET fields
 * the tests read back. The tests cover typed round trips, refusal by unique tags, seeks on tags,
 * nested and overlapped transactions, and locks and waits between two connections to the same
 * file. The last tests cover system SQL translated by the dialect and tables whose columns differ
 * from the schema.
 */
#include "db/sqlite_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/error.h"
#include "support/temp_dir.h"

namespace asset8::db {
namespace {

class SqliteStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store = SqliteStore::open(dir / "company.db", companySchema(), SqliteStore::Mode::Create);
    store->createSchemaTables();
  }

  // The trailing blanks in ASSET_NAME test trimming. A zero disposal date and an empty period form
  // the key of a live asset.
  Record asset(const std::string& no, Date disposed = Date::zero(),
               const std::string& period = "") {
    Record r = store->newRecord("asset.adt");
    r.set("ASSET_NO", no);
    r.set("DISPOSE_DATE", disposed);
    r.set("DISPOSE_PERIOD", period);
    r.set("ASSET_NAME", "Lathe " + no + "   ");
    r.set("TOTAL_COST", Money::fromUnits(123456789));
    r.set("QUANTITY", 2.5);
    r.set("PURCHASE_DATE", Date::fromYmd(2010, 7, 15));
    return r;
  }

  // dir is declared before store, so store is destroyed first and the database closes before the
  // temporary directory goes.
  testing::TempDir dir;
  std::unique_ptr<SqliteStore> store;
};

TEST_F(SqliteStoreTest, EveryTableAndTagOfTheSchemaIsCreated) {
  for (const auto& t : companySchema().tables()) {
    EXPECT_EQ(store->tableExists(t->name), !t->optional) << t->name;
    if (t->optional) continue;
    EXPECT_EQ(store->columns(t->name).size(), t->fields.size()) << t->name;
    auto tags = store->tags(t->name);
    for (const auto& tag : t->tags)
      EXPECT_NE(std::find(tags.begin(), tags.end(), tag.name), tags.end())
          << t->name << " " << tag.name;
  }
}

TEST_F(SqliteStoreTest, RecordsRoundTripTyped) {
  Record a = asset("A1");
  store->insert(a);
  // insert writes the new AutoInc value back into the caller's record.
  EXPECT_GT(a.integer("ID"), 0);  // AutoInc filled
  // Only the first two of PRIMARY's three segments are given.
  auto back = store->seek("ASSET", "PRIMARY", {Value("A1"), Value(Date::zero())});
  ASSERT_TRUE(back);
  EXPECT_EQ(back->str("ASSET_NAME"), "Lathe A1");  // trailing blanks trimmed
  EXPECT_EQ(back->money("TOTAL_COST"), Money::fromUnits(123456789));
  EXPECT_DOUBLE_EQ(back->dbl("QUANTITY"), 2.5);
  EXPECT_EQ(back->date("PURCHASE_DATE"), Date::fromYmd(2010, 7, 15));
  EXPECT_TRUE(back->date("DISPOSE_DATE").isZero());
  // A date never set reads back as null, while the unset Char CATEGORY reads back as an empty
  // string.
  EXPECT_TRUE(back->isNull("STD_REVALUE_DATE"));
  EXPECT_EQ(back->str("CATEGORY"), "");
  EXPECT_EQ(back->integer("ID"), a.integer("ID"));

  back->set("ASSET_NAME", std::string(60, 'x'));  // cut to the width of 40
  store->update(*back);
  EXPECT_EQ(store->first(Read{"ASSET"})->str("ASSET_NAME"), std::string(40, 'x'));
  store->remove(*back);
  EXPECT_EQ(store->count("ASSET", {}), 0);
}

// PRIMARY is ASSET_NO;DISPOSE_DATE;DISPOSE_PERIOD, so a disposed row with the same number has
// another key.
TEST_F(SqliteStoreTest, UniqueTagsRefuseDuplicatesAndLiveAndDisposedRowsCoexist) {
  Record live = asset("A1");
  store->insert(live);
  Record disposed = asset("A1", Date::fromYmd(2011, 3, 31), "201103");
  store->insert(disposed);  // same number, other disposal key
  Record again = asset("A1");
  EXPECT_THROW(store->insert(again), KeyViolation);
  // The refusal must carry exactly the message "Key violation.".
  try {
    store->insert(again);
  } catch (const StoreError& e) {
    EXPECT_STREQ(e.what(), "Key violation.");
  }

  Record code = store->newRecord("CODE");
  code.set("CODE", "MACH");
  code.set("CATEGORY", "CAT");
  store->insert(code);
  code.set("CATEGORY", "LOC");
  store->insert(code);  // same code in another list
  EXPECT_THROW(store->insert(code), KeyViolation);
}

TEST_F(SqliteStoreTest, SeekOnLeadingSegmentsAndUpperTags) {
  for (auto [code, cat] : {std::pair{"mach", "CAT"}, {"Auto", "CAT"}, {"HQ", "LOC"}}) {
    Record r = store->newRecord("CODE");
    r.set("CODE", code);
    r.set("CATEGORY", cat);
    store->insert(r);
  }
  // INDEX1 is UPPER(CATEGORY);UPPER(CODE), so "cat","MACH" matches the row stored as CAT/mach.
  auto hit = store->seek("CODE", "INDEX1", {Value("cat"), Value("MACH")});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->str("CODE"), "mach");
  // First row in tag order on a leading segment only.
  EXPECT_EQ(store->seek("CODE", "INDEX1", {Value("Cat")})->str("CODE"), "Auto");
  EXPECT_FALSE(store->seek("CODE", "INDEX1", {Value("NAT")}));
  EXPECT_FALSE(store->seek("CODE", "PRIMARY", {Value("MACH")}));  // PRIMARY is case-sensitive

  auto rows = store->read(Read{"CODE", {eqNoCase("CATEGORY", "cat")}, {"CODE DESC"}, {}});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].str("CODE"), "mach");
  // removeWhere returns the number of rows deleted. emptyTable then clears the remaining HQ row,
  // using the file-style name.
  EXPECT_EQ(store->removeWhere("CODE", {eq("CATEGORY", "CAT")}), 2);
  store->emptyTable("code.ADT");
  EXPECT_EQ(store->count("CODE", {}), 0);
}

// Ending the inner scope without commit undoes only B1. The outer commit keeps A1. A top-level
// transaction left uncommitted keeps nothing.
TEST_F(SqliteStoreTest, NestedTransactionsRollBackTheirOwnWork) {
  {
    Transaction outer(*store);
    Record a = asset("A1");
    store->insert(a);
    {
      Transaction inner(*store);
      Record b = asset("B1");
      store->insert(b);
    }  // not committed
    outer.commit();
  }
  EXPECT_EQ(store->count("ASSET", {}), 1);
  {
    Transaction tx(*store);
    Record c = asset("C1");
    store->insert(c);
  }
  EXPECT_EQ(store->count("ASSET", {}), 1);
  EXPECT_FALSE(store->seek("ASSET", "PRIMARY", {Value("C1")}));
}

// A run's asset scopes take no savepoints: those that end are kept with the commit, one
// undone before it wrote changes nothing, and one undone after it wrote spoils the
// transaction, which keeps nothing; the next transaction takes savepoints again.
TEST_F(SqliteStoreTest, OverlappedScopesTakeNoSavepointAndAnUndoneWriteSpoilsTheTransaction) {
  auto scope = [&](const std::string& no, bool keep) {
    Transaction one(*store);
    Record a = asset(no);
    store->insert(a);
    if (keep) one.commit();
  };
  {
    Transaction tx(*store);
    store->overlapNestedScopes();
    scope("A1", true);
    {
      // A scope opened and ended without writing leaves the run intact.
      Transaction nothingWritten(*store);
      EXPECT_EQ(store->count("ASSET", {}), 1);
    }
    {
      Transaction outer(*store);
      scope("A2", true);
      outer.commit();
    }
    tx.commit();
  }
  EXPECT_EQ(store->count("ASSET", {}), 2);

  {
    Transaction tx(*store);
    store->overlapNestedScopes();
    scope("B1", true);
    // B2 is undone after it wrote. From then on the next scope and the commit raise
    // LateWriteFailure, and B1 is lost too.
    scope("B2", false);
    EXPECT_THROW(scope("B3", true), LateWriteFailure);
    EXPECT_THROW(tx.commit(), LateWriteFailure);
  }
  EXPECT_EQ(store->count("ASSET", {}), 2);

  {
    // Without overlapNestedScopes, each scope takes a savepoint again, so C2 alone is undone.
    Transaction tx(*store);
    scope("C1", true);
    scope("C2", false);
    tx.commit();
  }
  EXPECT_TRUE(store->seek("ASSET", "PRIMARY", {Value("C1")}));
  EXPECT_FALSE(store->seek("ASSET", "PRIMARY", {Value("C2")}));
}

TEST_F(SqliteStoreTest, ExclusiveTableLockIsRefusedToASecondHolderAndReleased) {
  auto other = SqliteStore::open(dir / "company.db", companySchema());
  {
    auto lock = store->lockExclusive("EMP_LVTX");
    // Lock names resolve like table names, so emp_lvtx.adt is the same lock. The lock is released
    // when its holder leaves scope.
    EXPECT_THROW(other->lockExclusive("emp_lvtx.adt"), StoreError);
  }
  EXPECT_NO_THROW(other->lockExclusive("EMP_LVTX"));
}

TEST_F(SqliteStoreTest, AWriterOfAnotherWorkstationWaitsForTheLock) {
  auto other = SqliteStore::open(dir / "company.db", companySchema());
  std::atomic<bool> started{false};
  // The thread keeps a write transaction open for 300 ms. The spin on started makes sure the
  // second connection inserts while that transaction is still open.
  std::thread holder([&] {
    Transaction tx(*store);
    Record a = asset("A1");
    store->insert(a);
    started = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tx.commit();
  });
  while (!started) std::this_thread::yield();
  Record b = asset("B1");
  EXPECT_NO_THROW(other->insert(b));  // waits instead of failing with "database is locked"
  holder.join();
  EXPECT_EQ(other->count("ASSET", {}), 2);
}

TEST_F(SqliteStoreTest, SystemSqlRunsThroughTheDialect) {
  Record a = asset("A1");
  store->insert(a);
  // 1000 + 2500 cents make 35.00, which the SUM below returns as 350000 ten-thousandths.
  for (auto [period, amount] : {std::pair{"201001", 1000}, {"201002", 2500}}) {
    Record d = store->newRecord("DEPR");
    d.set("ASSET_CODE", "A1");
    d.set("DISPOSE_DATE", Date::zero());
    d.set("YEAR", "2010");
    d.set("PERIOD", period);
    d.set("AMOUNT", Money::fromCents(amount));
    store->insert(d);
  }
  // The query mixes table spellings, concat and substring, a :YEAR parameter bound under "year",
  // and the zero date written as '1899-12-30'. The dialect must handle all of these for the one A1
  // row to come back.
  const ResultSet rs = store->query(
      "SELECT ASSET.\"ASSET_NO\", concat(ASSET.\"ASSET_NO\", '-', substring(ASSET.asset_name, 1, "
      "5)) "
      "AS LABEL, SUM(DEPR.\"AMOUNT\") AS TOTAL, ASSET.\"TOTAL_COST\" FROM \"ASSET.ADT\" ASSET, "
      "\"Depr.adt\" DEPR WHERE ASSET.\"ASSET_NO\" = DEPR.\"asset_code\" AND DEPR.\"YEAR\" = :YEAR "
      "AND ASSET.\"DISPOSE_DATE\" = '1899-12-30' AND (TRUE OR FALSE) GROUP BY ASSET.\"ASSET_NO\", "
      "ASSET.\"ASSET_NAME\", ASSET.\"TOTAL_COST\"",
      {{"year", Value("2010")}});
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_EQ(rs.at(0, "LABEL").toString(), "A1-Lathe");
  // An aggregate comes back as its count of ten-thousandths, a column as money.
  EXPECT_EQ(rs.at(0, "TOTAL").toInt(), 350000);
  EXPECT_EQ(rs.at(0, "TOTAL_COST").toMoney(), Money::fromUnits(123456789));
  // execute returns the number of rows changed, and TRANSFER is empty.
  EXPECT_EQ(store->execute("UPDATE TRANSFER SET LOCKED=TRUE"), 0);
  // A named parameter that has no bound value raises StoreError.
  EXPECT_THROW(store->query("SELECT * FROM ASSET WHERE ASSET_NO = :MISSING"), StoreError);
}

TEST_F(SqliteStoreTest, ATableWithoutAnOptionalColumnIsSeenAsItIs) {
  // After the column is dropped, this store's records lack it. Once it is added back, even as
  // char(1), a store opened again has it.
  store->execute("ALTER TABLE FAACCDEP DROP COLUMN ACC_ADJ_DEP");
  EXPECT_FALSE(store->newRecord("FAACCDEP").has("ACC_ADJ_DEP"));
  store->execute("ALTER TABLE FAACCDEP add column  ACC_ADJ_DEP char(1)");
  auto reopened = SqliteStore::open(dir / "company.db", companySchema());
  EXPECT_TRUE(reopened->newRecord("FAACCDEP").has("ACC_ADJ_DEP"));
}

}  // namespace
}  // namespace asset8::db
