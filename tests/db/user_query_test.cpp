// Typed queries (the sql command) on both stores: what they may read, and the hostile
// texts that must be refused without any effect.
#include "db/user_query.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "db/store_backends.h"

namespace asset8::db {
namespace {

// Picks the store a parameterized test runs against; the Postgres case needs a test server to be
// configured.
enum class Backend { Sqlite, Postgres };

// Parsed once and shared by every test. PASS.PASSWORD and FASYS.MASTER are the fields the typed
// query must refuse, and TOTAL_COST and RESIDUAL are the Money columns the aggregate check looks
// for.
const Schema& userQuerySchema() {
  static const Schema s = Schema::parse(R"(
TABLE ASSET
  ASSET_NO Char 15
  TOTAL_COST Money
  QUANTITY Double
TABLE PASS
  ID Char 8
  PASSWORD Char 128
  PASS_NAME Char 30
TABLE FASYS
  YEAR Char 4
  MASTER Char 128
  RESIDUAL Money
)");
  return s;
}

// Each test runs once per backend, against a store seeded with one ASSET, one PASS and one FASYS
// row.
class UserQueryTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::Sqlite) {
      backing = std::make_unique<testing::SqliteBacking>();
    } else {
      auto server = testing::testServer();
      // GTEST_SKIP in SetUp skips the test body, so a Postgres run with no server is reported as
      // skipped, not failed.
      if (!server) GTEST_SKIP() << "ASSET8_TEST_PG names no test server";
      auto pg = std::make_unique<testing::PgBacking>(*server);
      // A second company on the same server, which the first one's queries must not see.
      other = std::make_unique<testing::PgBacking>(*server);
      // It gets the same tables, so the schema-qualified query in the refusal test names a real
      // table; under Sqlite otherSchema stays empty, and that decides which extra refusal texts
      // are added.
      other->create(userQuerySchema());
      otherSchema = other->schemaName();
      backing = std::move(pg);
    }
    store = backing->create(userQuerySchema());
    // Every refused read would have a row to return, and a write that got through would change the
    // ASSET count checked at the end.
    Record a = store->newRecord("ASSET");
    a.set("ASSET_NO", "A1");
    a.set("TOTAL_COST", Money::fromCents(50000));
    store->insert(a);
    Record p = store->newRecord("PASS");
    p.set("ID", "ANN");
    p.set("PASSWORD", "$argon2id$secret");
    p.set("PASS_NAME", "Ann");
    store->insert(p);
    Record f = store->newRecord("FASYS");
    f.set("YEAR", "2010");
    f.set("MASTER", "$argon2id$master");
    store->insert(f);
  }

  std::unique_ptr<testing::Backing> backing;
  std::unique_ptr<testing::PgBacking> other;
  std::string otherSchema;
  std::unique_ptr<Store> store;
};

TEST_P(UserQueryTest, ReadsTheCompanysTablesExceptThePasswordFields) {
  // Quoted names, an alias and the PASS.ADT table name are all accepted, as long as no password
  // field is read.
  auto rs = store->userQuery("SELECT \"ID\", PASS_NAME FROM \"PASS.ADT\" P");
  ASSERT_EQ(rs.rows.size(), 1u);
  EXPECT_EQ(rs.rows[0][0].toString(), "ANN");
  rs = store->userQuery(
      "SELECT UPPER(ASSET_NO) AS N, SUM(TOTAL_COST) AS T FROM ASSET GROUP BY "
      "ASSET_NO");
  ASSERT_EQ(rs.rows.size(), 1u);
  // SUM comes back as a raw value; aggregateAsMoney turns it into Money, here the 50000 cents
  // inserted.
  EXPECT_EQ(aggregateAsMoney(rs.rows[0][1]).toMoney(), Money::fromCents(50000));
  EXPECT_EQ(store->userQuery("SELECT COUNT(*) FROM FASYS").rows[0][0].toInt(), 1);
  // The system's own queries still read everything afterwards (the restriction was the
  // typed query's alone).
  EXPECT_EQ(store->query("SELECT PASSWORD FROM PASS").rows[0][0].toString(), "$argon2id$secret");
}

TEST_P(UserQueryTest, RefusesHostileTextsWithoutAnyEffect) {
  // Each entry must throw on its own; one text that ran without an error would fail the loop for
  // that text.
  std::vector<std::string> hostile = {
      // Password hashes, however they are reached.
      "SELECT PASSWORD FROM PASS",
      "SELECT * FROM PASS",
      "SELECT P.* FROM \"PASS.ADT\" P",
      "SELECT MASTER FROM FASYS",
      "SELECT LENGTH(PASSWORD) FROM PASS",
      "SELECT ID FROM PASS WHERE PASSWORD LIKE '$argon2id$s%'",
      "SELECT CAST(P AS TEXT) FROM PASS P",
      "SELECT X.M FROM (SELECT MASTER AS M FROM FASYS) X",
      // Functions that act outside the query.
      "SELECT pg_terminate_backend(1)",
      "SELECT lo_create(0)",
      "SELECT pg_read_file('/etc/passwd')",
      "SELECT \"pg_read_file\"('/etc/passwd')",
      "SELECT set_config('role', 'none', false)",
      "SELECT query_to_xml('SELECT 1', true, false, '')",
      "SELECT pg_sleep/**/(1)",
      "SELECT load_extension('x')",
      "SELECT randomblob(10)",
      // The engine's catalogue.
      "SELECT relname FROM pg_class",
      "SELECT * FROM pg_catalog.pg_authid",
      "SELECT table_name FROM information_schema.tables",
      "SELECT name FROM sqlite_master",
      "SELECT 'PASS'::regclass",
      // Writes.
      "DELETE FROM ASSET",
      "SELECT 1; DELETE FROM ASSET",
      "WITH X AS (DELETE FROM ASSET RETURNING 1) SELECT * FROM X",
      "SELECT * FROM ASSET FOR UPDATE",
  };
  // Under Postgres, queries into the other company's schema and into the shared catalogue schema
  // must be refused; under Sqlite, the temp schema's catalogue is tried instead.
  if (!otherSchema.empty()) {
    hostile.push_back("SELECT * FROM \"" + otherSchema + "\".\"ASSET\"");
    hostile.push_back("SELECT * FROM asset8_catalogue.\"MCOMPANY\"");
  } else {
    hostile.push_back("SELECT * FROM temp.sqlite_master");
  }
  // Refused by the query check (a business refusal) or by the engine (a store error).
  for (const auto& sql : hostile) EXPECT_THROW(store->userQuery(sql), std::runtime_error) << sql;
  // Both checks still see one row, so no DELETE, writing CTE or locking clause took effect before
  // its refusal, and the store still answers typed queries.
  EXPECT_EQ(store->count("ASSET", {}), 1);
  EXPECT_EQ(store->userQuery("SELECT ASSET_NO FROM ASSET").rows.size(), 1u);
}

// The name generator gives readable test names ending in Sqlite or Postgres instead of numeric
// indices.
INSTANTIATE_TEST_SUITE_P(Stores, UserQueryTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const ::testing::TestParamInfo<Backend>& p) {
                           return p.param == Backend::Sqlite ? std::string("Sqlite")
                                                             : std::string("Postgres");
                         });

TEST(MoneyAggregates, AnAggregateOverMoneyColumnsIsMoneyAndNothingElseIs) {
  const auto items = moneyAggregateItems(
      "SELECT SUM(TOTAL_COST), COUNT(*), MAX(A.TOTAL_COST) AS M, SUM(TOTAL_COST) / 2, "
      "ASSET_NO, AVG(DISTINCT (TOTAL_COST - RESIDUAL)) R, SUM(QUANTITY), "
      "COALESCE(SUM(TOTAL_COST), 0) FROM \"ASSET.ADT\" A, FASYS",
      userQuerySchema());
  // One entry per select item. A bare SUM, MAX or AVG over Money columns is Money; item six
  // subtracts RESIDUAL from TOTAL_COST, and both are Money. COUNT, arithmetic on an aggregate, a
  // plain column, SUM over the Double QUANTITY and an aggregate wrapped in COALESCE are not Money.
  const std::vector<bool> money = {true, false, true, false, false, true, false, false};
  ASSERT_EQ(items.size(), money.size());
  for (size_t i = 0; i < money.size(); ++i) EXPECT_EQ(items[i] != nullptr, money[i]) << i;
  // Integers and numeric text are read as ten-thousandths, so 5000000 gives 500.0000; a double is
  // scaled the same way and rounded to four places, so 12345.6 becomes 1.23456 and then 1.2346.
  EXPECT_EQ(aggregateAsMoney(Value(std::int64_t{5000000})).display(), "500.0000");
  EXPECT_EQ(aggregateAsMoney(Value(12345.6)).display(), "1.2346");
  EXPECT_EQ(aggregateAsMoney(Value("5000000")).display(), "500.0000");
}

}  // namespace
}  // namespace asset8::db
