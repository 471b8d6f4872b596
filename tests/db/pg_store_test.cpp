// What only the server store has: schemas per company, rows sent in batches, and
// locks that die with a workstation's connection.
#include "db/pg_store.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "core/error.h"
#include "db/company_template.h"
#include "db/store_backends.h"
#include "support/held_by_child.h"

namespace asset8::db {
namespace {

class PgStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = testing::testServer();
    if (!s) GTEST_SKIP() << "ASSET8_TEST_PG names no test server";
    server = *s;
    backing = std::make_unique<testing::PgBacking>(server);
  }

  std::unique_ptr<Store> companyStore() { return backing->create(companySchema()); }

  Record depr(Store& store, int asset, int period) {
    Record d = store.newRecord("DEPR");
    d.set("ASSET_CODE", "A" + std::to_string(asset));
    d.set("DISPOSE_DATE", Date::zero());
    d.set("YEAR", "2010");
    d.set("PERIOD", "2010" + std::string(period < 10 ? "0" : "") + std::to_string(period));
    d.set("AMOUNT", Money::fromUnits(asset * 100 + period));
    return d;
  }

  std::string server;
  std::unique_ptr<testing::PgBacking> backing;
};

TEST_F(PgStoreTest, ACompanyIsASchemaNamedAfterItsCode) {
  EXPECT_EQ(PgStore::schemaNameFor("ACME"), "acme");
  EXPECT_EQ(PgStore::schemaNameFor(" Co-01 "), "co-01");
  for (const char* bad : {"", "A B", "x\";drop", "PG_CAT", "ÄB"})
    EXPECT_THROW(PgStore::schemaNameFor(bad), StoreError) << bad;

  const std::string name = backing->schemaName();
  EXPECT_FALSE(PgStore::schemaExists(server, name));
  EXPECT_THROW(PgStore::open(server, name, companySchema()), StoreError);
  auto store = companyStore();
  EXPECT_TRUE(PgStore::schemaExists(server, name));
  EXPECT_THROW(PgStore::open(server, name, companySchema(), PgStore::Mode::Create), StoreError);
  EXPECT_THROW(PgStore::open("host=127.0.0.1 port=1 connect_timeout=2", name, companySchema()),
               StoreError);

  auto readOnly = PgStore::open(server, name, companySchema(), PgStore::Mode::ReadOnly);
  Record r = readOnly->newRecord("CODE");
  r.set("CODE", "X");
  EXPECT_THROW(readOnly->insert(r), StoreError);
  EXPECT_EQ(readOnly->engineName(), "PostgreSQL");
  EXPECT_EQ(readOnly->engineVersion().substr(0, 2), "15");
}

TEST(PgConnectionInfo, QuotesEveryValue) {
  const std::string info =
      PgStore::connectionInfo("db.example", "5433", "x' host='evil", "o\\'brien smith");
  char* err = nullptr;
  PQconninfoOption* opts = PQconninfoParse(info.c_str(), &err);
  ASSERT_TRUE(opts) << (err ? err : "");
  std::map<std::string, std::string> got;
  for (auto* o = opts; o->keyword; ++o)
    if (o->val) got[o->keyword] = o->val;
  PQconninfoFree(opts);
  EXPECT_EQ(got, (std::map<std::string, std::string>{{"host", "db.example"},
                                                     {"port", "5433"},
                                                     {"dbname", "x' host='evil"},
                                                     {"user", "o\\'brien smith"}}));
  EXPECT_EQ(PgStore::connectionInfo("", "", "asset8", ""), "dbname='asset8'");
}

TEST_F(PgStoreTest, EveryTableAndTagOfTheCompanySchemaIsCreated) {
  auto store = companyStore();
  for (const auto& t : companySchema().tables()) {
    EXPECT_EQ(store->tableExists(t->name), !t->optional) << t->name;
    if (t->optional) continue;
    std::vector<std::string> fields;
    for (const auto& f : t->fields) fields.push_back(f.name);
    EXPECT_EQ(store->columns(t->name), fields) << t->name;
    std::vector<std::string> tags;
    for (const auto& tag : t->tags) tags.push_back(tag.name);
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(store->tags(t->name), tags) << t->name;
  }
}

// A company made on the server starts with the same rows as one made from the template.
TEST_F(PgStoreTest, SeedRowsLoadAsOnTheEmbeddedStore) {
  namespace fs = std::filesystem;
  const fs::path seed = fs::path(ASSET8_SOURCE_DIR) / "data" / "seed";
  ASSERT_TRUE(fs::exists(seed)) << seed;
  auto onServer = companyStore();
  company_template::loadSeedRows(*onServer, seed);
  testing::SqliteBacking embedded;
  auto local = embedded.create(companySchema());
  company_template::loadSeedRows(*local, seed);
  int tables = 0;
  for (const auto& entry : fs::directory_iterator(seed)) {
    if (entry.path().extension() != ".csv") continue;
    ++tables;
    const std::string table = entry.path().stem().string();
    const auto a = onServer->read(Read{TableName::runtime(table)});
    const auto b = local->read(Read{TableName::runtime(table)});
    ASSERT_EQ(a.size(), b.size()) << table;
    EXPECT_GT(a.size(), 0u) << table;
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].values(), b[i].values()) << table << i;
  }
  EXPECT_GT(tables, 0);
}

// Many rows in one transaction travel in batches; the caller still gets row identities
// and AutoInc values at once and can use them before the batch has gone.
TEST_F(PgStoreTest, BulkInsertsInATransactionAreBatchedAndStayUsable) {
  auto store = companyStore();
  auto other = backing->connect(companySchema());
  const int assets = 2000;  // 20 000 rows: more than one batch
  std::vector<std::int64_t> ids;
  {
    Transaction tx(*store);
    for (int a = 0; a < assets; ++a) {
      for (int p = 1; p <= 10; ++p) {
        Record d = depr(*store, a, p);
        store->insert(d);
        ids.push_back(d.integer("ID"));
        if (a == 1000 && p == 10) {
          // A row inserted a moment ago can be changed through its identity.
          d.set("AMOUNT", Money::fromUnits(-1));
          store->update(d);
          EXPECT_EQ(store->count("DEPR", {}), 10010);
        }
      }
    }
    EXPECT_EQ(other->count("DEPR", {}), 0);  // nothing is seen before the commit
    tx.commit();
  }
  EXPECT_EQ(other->count("DEPR", {}), assets * 10);
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());  // no number twice

  const auto rows = other->read(Read{"DEPR"});
  ASSERT_EQ(rows.size(), static_cast<size_t>(assets * 10));
  for (size_t i = 0; i < rows.size(); i += 997) {
    EXPECT_EQ(rows[i].integer("ID"), ids[i]);  // entry order
    const int a = static_cast<int>(i / 10), p = static_cast<int>(i % 10) + 1;
    EXPECT_EQ(rows[i].str("ASSET_CODE"), "A" + std::to_string(a));
    EXPECT_EQ(rows[i].money("AMOUNT"), Money::fromUnits(a * 100 + p));
    EXPECT_EQ(rows[i].date("DISPOSE_DATE"), Date::zero());
  }
  EXPECT_EQ(other->first(Read{"DEPR", {eq("ID", ids[10009])}})->money("AMOUNT"),
            Money::fromUnits(-1));
}

// Like transactions have the AutoInc numbers of every table they take them for reserved
// together, but none is kept back beyond a transaction: a number another workstation
// takes in between comes before the next one taken here, as the rows were entered.
TEST_F(PgStoreTest, AutoIncNumbersAreNotKeptBackBeyondATransaction) {
  auto store = companyStore();
  auto other = backing->connect(companySchema());
  auto save = [&](Store& s, int asset, bool withMovement) {
    Transaction tx(s);
    Record d = depr(s, asset, 1);
    s.insert(d);
    Record t = s.newRecord("TRANSFER");
    if (withMovement) {
      t.set("ASSETS_CODE", "A" + std::to_string(asset));
      t.set("DISPOSE_DATE", Date::zero());
      s.insert(t);
    }
    tx.commit();
    return std::pair{d.integer("ID"), withMovement ? t.integer("LOCATION_COUNT") : 0};
  };
  const auto first = save(*store, 1, true);
  const auto second = save(*store, 2, true);
  save(*store, 3, false);  // the movement's number expected here goes unused
  const auto between = save(*other, 4, true);
  const auto last = save(*store, 5, true);
  EXPECT_LT(first.first, second.first);
  EXPECT_LT(first.second, second.second);
  EXPECT_LT(between.first, last.first);
  EXPECT_LT(between.second, last.second);
  EXPECT_LT(second.second, between.second);
  EXPECT_EQ(other->count("TRANSFER", {}), 4);
  EXPECT_EQ(other->count("DEPR", {}), 5);
}

TEST_F(PgStoreTest, ADuplicateInABatchFailsTheCommitAndKeepsNothing) {
  auto store = companyStore();
  EXPECT_THROW(
      {
        Transaction tx(*store);
        for (int a = 0; a < 100; ++a) {
          Record d = depr(*store, a, 1);
          store->insert(d);
        }
        Record dup = depr(*store, 42, 1);
        store->insert(dup);
        tx.commit();
      },
      KeyViolation);
  EXPECT_EQ(store->count("DEPR", {}), 0);
  Record d = depr(*store, 1, 1);
  EXPECT_NO_THROW(store->insert(d));  // the connection is sound again
}

// On the server a failed statement spoils its transaction: the commit must then say so
// rather than report success for work that is lost.
TEST_F(PgStoreTest, ACommitAfterAFailedStatementFails) {
  auto store = companyStore();
  Record a = depr(*store, 1, 1);
  store->insert(a);
  {
    Transaction tx(*store);
    Record b = depr(*store, 2, 1);
    store->insert(b);
    b.set("ASSET_CODE", "A1");
    store->update(b);                                      // waits with the insert
    EXPECT_THROW(store->count("DEPR", {}), KeyViolation);  // the statement that sent it
    EXPECT_THROW(store->count("DEPR", {}), StoreError);
    EXPECT_THROW(tx.commit(), KeyViolation);
  }
  EXPECT_EQ(store->count("DEPR", {}), 1);
}

// A run lets each asset's scope end without waiting for the server. The scopes that went
// through are kept with the commit; a refusal is told by the next call and by the commit,
// and nothing of that transaction is kept.
TEST_F(PgStoreTest, OverlappedScopesAreAnsweredLaterAndARefusalSpoilsTheTransaction) {
  auto store = companyStore();
  Record first = depr(*store, 1, 1);
  store->insert(first);
  auto scope = [&](int asset, int periods) {
    Transaction one(*store);
    for (int p = 1; p <= periods; ++p) {
      Record d = depr(*store, asset, p);
      store->insert(d);
    }
    one.commit();
  };
  {
    Transaction tx(*store);
    store->overlapNestedScopes();
    for (int a = 2; a <= 4; ++a) scope(a, 3);
    {
      // Undone after the server saw it: the scopes before it stay.
      Transaction undone(*store);
      Record d = depr(*store, 9, 1);
      store->insert(d);
      EXPECT_EQ(store->count("DEPR", {}), 11);
    }
    scope(6, 1);
    {
      // Undone before the server saw it, after a scope whose writes still wait.
      Transaction undone(*store);
      Record d = depr(*store, 9, 2);
      store->insert(d);
    }
    scope(5, 1);
    tx.commit();
  }
  EXPECT_EQ(store->count("DEPR", {}), 12);

  {
    Transaction tx(*store);
    store->overlapNestedScopes();
    scope(7, 2);
    EXPECT_NO_THROW(scope(1, 1));  // a duplicate: the scope's end waits for no answer
    EXPECT_THROW(store->count("DEPR", {}), LateWriteFailure);
    EXPECT_THROW(scope(8, 1), LateWriteFailure);
    EXPECT_THROW(tx.commit(), LateWriteFailure);
  }
  EXPECT_EQ(store->count("DEPR", {}), 12);
  {
    Transaction tx(*store);
    store->overlapNestedScopes();
    scope(1, 1);
    EXPECT_THROW(tx.commit(), LateWriteFailure);  // the commit reads the last answers
  }
  Record d = depr(*store, 10, 1);
  EXPECT_NO_THROW(store->insert(d));  // the connection is sound again
  EXPECT_EQ(store->count("DEPR", {}), 13);
}

TEST_F(PgStoreTest, ALockDiesWithTheWorkstationThatHeldIt) {
  auto store = companyStore();
  // A second workstation takes the lock and is killed holding it.
  asset8::testing::HeldByChild child([&](const asset8::testing::HeldByChild::Holding& holding) {
    auto ws = PgStore::open(server, backing->schemaName(), companySchema());
    auto lock = ws->lockExclusive("EMP_LVTX");
    holding();
  });
  ASSERT_TRUE(child.holds());
  EXPECT_THROW(store->lockExclusive("EMP_LVTX"), StoreError);
  child.kill();

  // The server notices the dead connection within moments.
  std::unique_ptr<TableLock> lock;
  for (int i = 0; i < 100 && !lock; ++i) {
    try {
      lock = store->lockExclusive("EMP_LVTX");
    } catch (const StoreError&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  EXPECT_TRUE(lock);
}

TEST_F(PgStoreTest, ALockIsGivenBackEvenInsideAFailedTransaction) {
  auto store = companyStore();
  auto other = backing->connect(companySchema());
  {
    Transaction tx(*store);
    auto lock = store->lockExclusive("EMP_LVTX");
    EXPECT_THROW(store->execute("SELECT * FROM NOSUCHTABLE"), StoreError);
    lock.reset();  // the server takes no statement now; given back when the scope ends
  }
  EXPECT_NO_THROW(other->lockExclusive("EMP_LVTX"));
}

}  // namespace
}  // namespace asset8::db
