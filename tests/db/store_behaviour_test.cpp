// What every store must do alike: each case runs on the embedded store and on the
// server store (the latter only when a test server is configured).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/period.h"
#include "db/store.h"
#include "db/store_backends.h"
#include "support/held_by_child.h"

namespace asset8::db {
namespace {

using testing::Backing;

enum class Backend { Sqlite, Postgres };

const Schema& behaviourSchema() {
  static const Schema s = Schema::parse(R"(
TABLE ASSET
  ASSET_NO Char 15
  DISPOSE_DATE Date
  DISPOSE_PERIOD Char 6
  ID AutoInc
  ASSET_FLAG Char 1
  ASSET_NAME Char 40
  QUANTITY Double
  TOTAL_COST Money
  STD_REVALUE_DATE Date
  TAG PRIMARY UNIQUE ASSET_NO;DISPOSE_DATE;DISPOSE_PERIOD
  TAG NAME UPPER(ASSET_NAME)
TABLE DEPR
  ASSET_CODE Char 15
  DISPOSE_DATE Date
  DISPOSE_PERIOD Char 6
  YEAR Char 4
  PERIOD Char 6
  AMOUNT Money
  ID AutoInc
  IS_ADJUSTED Logical
  TAG PRIMARY UNIQUE ASSET_CODE;DISPOSE_DATE;DISPOSE_PERIOD;YEAR;PERIOD
  TAG INDEX1 UPPER(ASSET_CODE);UPPER(YEAR);UPPER(PERIOD)
TABLE KINDS
  C Char 5
  M Memo
  D Date
  DT DateTime
  MO Money
  DB Double
  I Integer
  S Short
  A AutoInc
  L Logical
  B Blob
TABLE LIST
  TYPE Char 10
  ID AutoInc
  TAG PRIMARY UNIQUE TYPE;ID
TABLE TRANSFER
  ASSETS_CODE Char 15
  LOCKED Logical
TABLE EMP_LVTX
  EMPNO Char 8
)");
  return s;
}

class StoreBehaviour : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::Sqlite) {
      backing = std::make_unique<testing::SqliteBacking>();
    } else {
      auto server = testing::testServer();
      if (!server) GTEST_SKIP() << "ASSET8_TEST_PG names no test server";
      backing = std::make_unique<testing::PgBacking>(*server);
    }
    store = backing->create(behaviourSchema());
  }

  Record asset(const std::string& no, const std::string& name = "Lathe", Date disposed = {},
               const std::string& period = "") {
    Record r = store->newRecord("ASSET");
    r.set("ASSET_NO", no);
    r.set("DISPOSE_DATE", disposed);
    r.set("DISPOSE_PERIOD", period);
    r.set("ASSET_FLAG", "A");
    r.set("ASSET_NAME", name);
    r.set("TOTAL_COST", Money::fromCents(100000));
    return r;
  }

  Record depr(const std::string& code, const std::string& period, std::int64_t cents) {
    Record d = store->newRecord("DEPR");
    d.set("ASSET_CODE", code);
    d.set("DISPOSE_DATE", Date::zero());
    d.set("YEAR", period.substr(0, 4));
    d.set("PERIOD", period);
    d.set("AMOUNT", Money::fromCents(cents));
    return d;
  }

  std::vector<std::string> names(const Read& r) {
    std::vector<std::string> out;
    for (const auto& rec : store->read(r)) out.push_back(rec.str("ASSET_NO"));
    return out;
  }

  std::unique_ptr<Backing> backing;
  std::unique_ptr<Store> store;
};

// The tables of these tests are made here, not in the company schema, so their names are
// taken as run-time names.
FieldName operator""_field(const char* name, size_t size) {
  return FieldName::runtime({name, size});
}
TableName operator""_table(const char* name, size_t size) {
  return TableName::runtime({name, size});
}

// Every field type comes back as it was written, whether the row was written alone
// or inside a transaction (where the server store sends rows in batches).
TEST_P(StoreBehaviour, EveryFieldTypeRoundTrips) {
  const Blob bytes{0, 1, '\\', '\t', '\n', 0xff, 'x'};
  const std::string memo = "line 1\nline\t2 \\N 'quoted' \"double\" Z\xc3\xbcrich  ";
  for (bool inTransaction : {false, true}) {
    SCOPED_TRACE(inTransaction ? "in a transaction" : "alone");
    store->emptyTable("KINDS");
    Record full = store->newRecord("KINDS"_table);
    full.set("C"_field, "abcdefgh");  // cut to the width of 5
    full.set("M"_field, memo);
    full.set("D"_field, Date::fromYmd(2024, 2, 29));
    full.set("DT"_field, "2024-02-29 13:45:00");
    full.set("MO"_field, Money::fromUnits(-std::numeric_limits<std::int64_t>::max() + 7));
    full.set("DB"_field, 0.1);
    full.set("I"_field, -2147483647);
    full.set("S"_field, 32767);
    full.set("L"_field, true);
    full.set("B"_field, bytes);
    Record empty = store->newRecord("KINDS"_table);
    empty.set("C"_field, "ab   ");
    empty.set("D"_field, Date::zero());
    {
      std::unique_ptr<Transaction> tx;
      if (inTransaction) tx = std::make_unique<Transaction>(*store);
      store->insert(full);
      store->insert(empty);
      if (tx) tx->commit();
    }
    EXPECT_EQ(full.str("C"_field), "abcde");  // the record shows what was stored
    EXPECT_GT(full.integer("A"_field), 0);
    EXPECT_GT(empty.integer("A"_field), full.integer("A"_field));
    EXPECT_TRUE(full.stored());

    const auto rows = store->read(Read{"KINDS"_table});
    ASSERT_EQ(rows.size(), 2u);
    const Record& a = rows[0];
    EXPECT_EQ(a.rowId(), full.rowId());
    EXPECT_EQ(a.str("C"_field), "abcde");
    EXPECT_EQ(a.str("M"_field), memo);
    EXPECT_EQ(a.get("D"_field), Value(Date::fromYmd(2024, 2, 29)));
    EXPECT_EQ(a.str("DT"_field), "2024-02-29 13:45:00");
    EXPECT_EQ(a.get("MO"_field),
              Value(Money::fromUnits(-std::numeric_limits<std::int64_t>::max() + 7)));
    EXPECT_EQ(a.get("DB"_field), Value(0.1));
    EXPECT_EQ(a.get("I"_field), Value(std::int64_t{-2147483647}));
    EXPECT_EQ(a.get("S"_field), Value(std::int64_t{32767}));
    EXPECT_EQ(a.get("A"_field), Value(full.integer("A"_field)));
    EXPECT_EQ(a.get("L"_field), Value(true));
    EXPECT_EQ(a.get("B"_field), Value(bytes));

    const Record& b = rows[1];
    EXPECT_EQ(b.get("C"_field), Value("ab"));
    EXPECT_EQ(b.get("M"_field), Value(""));
    EXPECT_EQ(b.get("D"_field), Value(Date::zero()));
    for (const char* f : {"DT", "MO", "DB", "I", "S", "L", "B"})
      EXPECT_TRUE(b.isNull(FieldName::runtime(f))) << f;
  }
}

TEST_P(StoreBehaviour, SeekOnLeadingSegmentsAndUpperTagsWithoutRegardToCase) {
  for (const auto& [code, period] :
       {std::pair{"a1", "201002"}, {"A1", "201001"}, {"B1", "201001"}}) {
    Record d = depr(code, period, 100);
    store->insert(d);
  }
  auto hit = store->seek("DEPR", "INDEX1", {Value("A1"), Value("2010"), Value("201002")});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->str("ASSET_CODE"), "a1");
  // The first row in tag order on the leading segment only: "A1" 201001.
  hit = store->seek("DEPR", "INDEX1", {Value("a1")});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->str("PERIOD"), "201001");
  // PRIMARY has no UPPER segment: it tells "a1" from "A1".
  hit = store->seek("DEPR", "PRIMARY", {Value("a1"), Value(Date::zero())});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->str("PERIOD"), "201002");
  EXPECT_FALSE(store->seek("DEPR", "PRIMARY", {Value("a1"), Value(Date::fromYmd(2010, 1, 1))}));
  EXPECT_FALSE(store->seek("DEPR", "INDEX1", {Value("C1")}));
  EXPECT_THROW(store->seek("DEPR", "NOSUCH", {Value("A1")}), StoreError);
}

TEST_P(StoreBehaviour, OrderedRangedAndFilteredReads) {
  // Entry order: C, B, _x, a, b; B and b have no revaluation date.
  for (const auto& [no, day] : {std::pair{"C", 5}, {"B", 0}, {"_x", 9}, {"a", 1}, {"b", 0}}) {
    Record r = asset(no, std::string("name ") + no);
    r.set("QUANTITY", no[0] == 'a' ? 1.0 : 2.0);
    if (day) r.set("STD_REVALUE_DATE", Date::fromYmd(2011, 1, day));
    store->insert(r);
  }
  using V = std::vector<std::string>;
  EXPECT_EQ(names(Read{"ASSET"}), (V{"C", "B", "_x", "a", "b"}));
  // Text sorts byte by byte, whatever the server's locale.
  EXPECT_EQ(names(Read{"ASSET", {}, {"ASSET_NO"}}), (V{"B", "C", "_x", "a", "b"}));
  EXPECT_EQ(names(Read{"ASSET", {}, {"ASSET_NO DESC"}, 2}), (V{"b", "a"}));
  EXPECT_EQ(names(Read{"ASSET", {}, {"UPPER(ASSET_NO)", "ASSET_NO"}}),
            (V{"a", "B", "b", "C", "_x"}));
  // Empty dates sort first, ties stay in entry order.
  EXPECT_EQ(names(Read{"ASSET", {}, {"STD_REVALUE_DATE"}}), (V{"B", "b", "a", "C", "_x"}));
  EXPECT_EQ(names(Read{"ASSET", {}, {"STD_REVALUE_DATE DESC"}}), (V{"_x", "C", "a", "B", "b"}));

  using Op = Condition::Op;
  EXPECT_EQ(names(Read{"ASSET",
                       {{"ASSET_NO", Op::Ge, Value("C")}, {"ASSET_NO", Op::Lt, Value("b")}},
                       {"ASSET_NO"}}),
            (V{"C", "_x", "a"}));
  EXPECT_EQ(names(Read{"ASSET", {{"STD_REVALUE_DATE", Op::IsNull, {}}}}), (V{"B", "b"}));
  EXPECT_EQ(
      names(Read{"ASSET", {{"STD_REVALUE_DATE", Op::NotNull, {}}, {"QUANTITY", Op::Ne, 1.0}}}),
      (V{"C", "_x"}));
  EXPECT_EQ(names(Read{"ASSET", {{"ASSET_NAME", Op::StartsWith, Value("name _")}}}), (V{"_x"}));
  EXPECT_EQ(names(Read{"ASSET", {eqNoCase("ASSET_NO", "B")}}), (V{"B", "b"}));
  EXPECT_EQ(store->count("ASSET", {{"QUANTITY", Op::Gt, 1.5}}), 4);
}

TEST_P(StoreBehaviour, UpdateAndRemoveByRowAndByCondition) {
  Record a = asset("A1");
  Record b = asset("B1");
  store->insert(a);
  store->insert(b);
  a.set("ASSET_NAME", std::string(60, 'x'));
  a.set("TOTAL_COST", Money::fromUnits(1));
  store->update(a);
  auto back = store->seek("ASSET", "PRIMARY", {Value("A1")});
  ASSERT_TRUE(back);
  EXPECT_EQ(back->str("ASSET_NAME"), std::string(40, 'x'));
  EXPECT_EQ(back->money("TOTAL_COST"), Money::fromUnits(1));
  EXPECT_EQ(store->seek("ASSET", "PRIMARY", {Value("B1")})->str("ASSET_NAME"), "Lathe");

  store->remove(*back);
  EXPECT_EQ(names(Read{"ASSET"}), std::vector<std::string>{"B1"});
  EXPECT_THROW(store->update(asset("never stored")), StoreError);

  for (const char* p : {"201001", "201002", "201003"}) {
    Record d = depr("B1", p, 10);
    store->insert(d);
  }
  EXPECT_EQ(store->removeWhere("DEPR", {{"PERIOD", Condition::Op::Le, Value("201002")}}), 2);
  EXPECT_EQ(store->count("DEPR", {}), 1);
  store->emptyTable("depr.adt");
  EXPECT_EQ(store->count("DEPR", {}), 0);
}

TEST_P(StoreBehaviour, UniqueTagsRefuseDuplicatesWithKeyViolation) {
  Record live = asset("A1");
  store->insert(live);
  Record disposed = asset("A1", "Lathe", Date::fromYmd(2011, 3, 31), "201103");
  store->insert(disposed);  // the same number under its disposal key
  Record again = asset("A1");
  try {
    store->insert(again);
    ADD_FAILURE() << "a duplicate was stored";
  } catch (const KeyViolation& e) {
    EXPECT_STREQ(e.what(), "Key violation.");
  }
  disposed.set("DISPOSE_DATE", Date::zero());
  disposed.set("DISPOSE_PERIOD", "");
  EXPECT_THROW(store->update(disposed), KeyViolation);

  // Inside a transaction the violation is reported by the end of the scope at the
  // latest, and nothing of the scope is kept.
  EXPECT_THROW(
      {
        Transaction tx(*store);
        Record b = asset("B1");
        store->insert(b);
        Record dup = asset("A1");
        store->insert(dup);
        tx.commit();
      },
      KeyViolation);
  EXPECT_EQ(store->count("ASSET", {}), 2);

  // A nested scope keeps the failure to itself.
  {
    Transaction outer(*store);
    Record c = asset("C1");
    store->insert(c);
    EXPECT_THROW(
        {
          Transaction inner(*store);
          Record dup = asset("A1");
          store->insert(dup);
          inner.commit();
        },
        KeyViolation);
    outer.commit();
  }
  EXPECT_TRUE(store->seek("ASSET", "PRIMARY", {Value("C1")}));
  EXPECT_EQ(store->count("ASSET", {}), 3);
}

TEST_P(StoreBehaviour, NestedTransactionsRollBackTheirOwnWork) {
  {
    Transaction outer(*store);
    Record a = asset("A1");
    store->insert(a);
    {
      Transaction inner(*store);
      Record b = asset("B1");
      store->insert(b);
      // What the scope wrote, it reads back before it ends.
      EXPECT_EQ(store->count("ASSET", {}), 2);
    }
    {
      Transaction inner(*store);
      Record c = asset("C1");
      store->insert(c);
      inner.commit();
    }
    // A scope that wrote nothing itself still takes back what its inner scopes kept,
    // and an inner scope's undo leaves the writes of its outer scope that follow it.
    {
      Transaction middle(*store);
      {
        Transaction inner(*store);
        Record f = asset("F1");
        store->insert(f);
        inner.commit();
      }
    }
    {
      Transaction middle(*store);
      {
        Transaction inner(*store);
        Record g = asset("G1");
        store->insert(g);
      }
      Record h = asset("H1");
      store->insert(h);
      middle.commit();
    }
    outer.commit();
  }
  EXPECT_EQ(names(Read{"ASSET"}), (std::vector<std::string>{"A1", "C1", "H1"}));
  {
    Transaction tx(*store);
    Record d = asset("D1");
    store->insert(d);
    store->removeWhere("ASSET", {eq("ASSET_NO", "A1")});
  }
  EXPECT_EQ(names(Read{"ASSET"}), (std::vector<std::string>{"A1", "C1", "H1"}));
}

// Writes inside a transaction reach the database in the order they were made, whatever
// the store sends together: a row removed and written again under its key, a row changed
// after it was written, a savepoint rolled back before anything of it was answered.
TEST_P(StoreBehaviour, WritesOfATransactionKeepTheirOrder) {
  Record a = asset("A1");
  store->insert(a);
  {
    Transaction tx(*store);
    store->remove(a);
    Record again = asset("A1", "Drill");
    store->insert(again);
    Record b = asset("B1");
    store->insert(b);
    b.set("ASSET_NAME", "Press");
    store->update(b);
    Record gone = asset("C1");
    store->insert(gone);
    store->remove(gone);
    {
      Transaction dropped(*store);
      Record d = asset("D1");
      store->insert(d);
      store->remove(b);
    }
    {
      Transaction empty(*store);
      empty.commit();
    }
    {
      Transaction kept(*store);
      Record e = asset("E1");
      store->insert(e);
      kept.commit();
    }
    // What waits is read back within the transaction.
    EXPECT_EQ(store->count("ASSET", {}), 3);
    tx.commit();
  }
  std::vector<std::string> rows;
  for (const Record& r : store->read(Read{"ASSET", {}, {"ASSET_NO"}}))
    rows.push_back(r.str("ASSET_NO") + " " + r.str("ASSET_NAME"));
  EXPECT_EQ(rows, (std::vector<std::string>{"A1 Drill", "B1 Press", "E1 Lathe"}));
}

// Many rows of one table in one transaction go another way than a few on the server;
// either way each row gets its own AutoInc value, and a duplicate among them fails the
// transaction as a whole.
TEST_P(StoreBehaviour, ManyRowsInOneTransaction) {
  std::vector<std::int64_t> ids;
  std::int64_t lastId = 0;
  {
    Transaction tx(*store);
    for (int k = 0; k < 600; ++k) {
      Record d = depr("A" + std::to_string(k % 3), period::make(2000 + k / 12, k % 12 + 1), k);
      store->insert(d);
      ids.push_back(d.integer("ID"));
      lastId = d.integer("ID");
      if (k % 100 == 0) {
        Record a = asset("N" + std::to_string(k));
        store->insert(a);
      }
    }
    tx.commit();
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
  EXPECT_EQ(store->count("DEPR", {}), 600);
  EXPECT_EQ(store->count("ASSET", {}), 6);
  Record byId = store->first(Read{"DEPR", {eq("ID", Value(lastId))}}).value();
  EXPECT_EQ(byId.money("AMOUNT"), Money::fromCents(599));

  EXPECT_THROW(
      {
        Transaction tx(*store);
        for (int k = 0; k < 400; ++k) {
          Record d = depr("B", period::make(2000 + k / 12, k % 12 + 1), k);
          store->insert(d);
        }
        Record dup = depr("A0", "200001", 1);
        store->insert(dup);
        tx.commit();
      },
      KeyViolation);
  EXPECT_EQ(store->count("DEPR", {}), 600);
}

TEST_P(StoreBehaviour, HandWrittenAutoIncValuesMoveTheCounterOn) {
  Record auto1 = store->newRecord("LIST");
  auto1.set("TYPE", "X");
  store->insert(auto1);
  Record byHand = store->newRecord("LIST");
  byHand.set("TYPE", "X");
  byHand.set("ID", 100);
  store->insert(byHand);
  EXPECT_EQ(byHand.integer("ID"), 100);
  {
    Transaction tx(*store);
    Record inTx = store->newRecord("LIST");
    inTx.set("TYPE", "X");
    inTx.set("ID", 200);
    store->insert(inTx);
    tx.commit();
  }
  Record next = store->newRecord("LIST");
  next.set("TYPE", "X");
  EXPECT_NO_THROW(store->insert(next));
  EXPECT_GT(next.integer("ID"), 200);
  EXPECT_EQ(store->count("LIST", {}), 4);
}

TEST_P(StoreBehaviour, ExclusiveTableLockIsRefusedToAnotherWorkstationUntilReleased) {
  auto other = backing->connect(behaviourSchema());
  {
    auto lock = store->lockExclusive("EMP_LVTX");
    EXPECT_THROW(other->lockExclusive("emp_lvtx.adt"), StoreError);
    EXPECT_THROW(store->lockExclusive("EMP_LVTX"), StoreError);  // not twice either
    EXPECT_NO_THROW(other->lockExclusive("TRANSFER"));           // other tables are free
  }
  auto lock = other->lockExclusive("EMP_LVTX");
  EXPECT_THROW(store->lockExclusive("EMP_LVTX"), StoreError);
  other.reset();  // the workstation closes with the lock object still alive
  lock.reset();
  EXPECT_NO_THROW(store->lockExclusive("EMP_LVTX"));
}

// A row being edited is locked between workstations, and against a second edit on the
// same one; another row, the same number in another table and the table lock stay free.
TEST_P(StoreBehaviour, RowLockIsRefusedToEveryoneElseUntilReleased) {
  Record a1 = asset("A1");
  Record a2 = asset("A2");
  store->insert(a1);
  store->insert(a2);
  const std::int64_t row = a1.rowId();
  auto other = backing->connect(behaviourSchema());
  {
    auto lock = store->lockRow("asset.adt", row);
    EXPECT_THROW(other->lockRow("ASSET", row), StoreError);
    EXPECT_EQ(other->tryLockRow("ASSET", row), nullptr);
    EXPECT_EQ(store->tryLockRow("ASSET", row), nullptr);  // not twice either
    EXPECT_NE(other->tryLockRow("ASSET", a2.rowId()), nullptr);
    EXPECT_NE(other->tryLockRow("DEPR", row), nullptr);
    EXPECT_NE(other->lockExclusive("ASSET"), nullptr);
  }
  auto lock = other->lockRow("ASSET", row);
  EXPECT_EQ(store->tryLockRow("ASSET", row), nullptr);
  other.reset();  // the workstation closes with the lock object still alive
  lock.reset();
  EXPECT_NE(store->tryLockRow("ASSET", row), nullptr);
  EXPECT_THROW(store->tryLockRow("ASSET", 0), StoreError);  // a row not stored has no lock
}

// A run tries the locks of many rows at once: each is granted or refused as it would be
// alone, and given back together (in a transaction: when it ends).
TEST_P(StoreBehaviour, RowLocksTriedTogetherAreEachGrantedOrRefusedAsAlone) {
  std::vector<std::int64_t> ids;
  for (const char* no : {"A1", "A2", "A3"}) {
    Record a = asset(no);
    store->insert(a);
    ids.push_back(a.rowId());
  }
  auto other = backing->connect(behaviourSchema());
  auto held = other->lockRow("ASSET", ids[1]);
  auto mine = store->lockRow("ASSET", ids[2]);
  {
    Transaction tx(*store);
    auto locks = store->tryLockRows("ASSET", {ids[0], ids[1], ids[2], ids[0]});
    ASSERT_EQ(locks.size(), 4u);
    EXPECT_NE(locks[0], nullptr);
    EXPECT_EQ(locks[1], nullptr);  // another workstation's
    EXPECT_EQ(locks[2], nullptr);  // held here already
    EXPECT_EQ(locks[3], nullptr);  // asked twice
    EXPECT_EQ(other->tryLockRow("ASSET", ids[0]), nullptr);
    locks.clear();
    EXPECT_EQ(other->tryLockRow("ASSET", ids[0]), nullptr);
    tx.commit();
  }
  EXPECT_NE(other->tryLockRow("ASSET", ids[0]), nullptr);
  EXPECT_THROW(store->tryLockRows("ASSET", {ids[0], 0}), StoreError);
}

// Several reads answered together see what the transaction wrote before them, each in
// its own order.
TEST_P(StoreBehaviour, ReadsAnsweredTogetherSeeTheWritesBeforeThem) {
  Transaction tx(*store);
  for (const char* no : {"B2", "B1"}) {
    Record a = asset(no);
    store->insert(a);
  }
  Record d = depr("B1", "201002", 500);
  store->insert(d);
  const auto rows =
      store->readAll({Read{"ASSET", {}, {"ASSET_NO"}}, Read{"DEPR", {eq("ASSET_CODE", "NONE")}},
                      Read{"DEPR", {eq("ASSET_CODE", "B1")}}});
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(rows[0].size(), 2u);
  EXPECT_EQ(rows[0][0].str("ASSET_NO"), "B1");
  EXPECT_EQ(rows[0][1].str("ASSET_NO"), "B2");
  EXPECT_TRUE(rows[1].empty());
  ASSERT_EQ(rows[2].size(), 1u);
  EXPECT_EQ(rows[2][0].money("AMOUNT"), Money::fromCents(500));
  EXPECT_EQ(rows[2][0].rowId(), d.rowId());
  EXPECT_TRUE(store->readAll({}).empty());
  tx.commit();
}

// A row written in a transaction stays locked until the transaction ends, however it
// ends, even when its lock object is gone before; its own store may take it again. So
// too when the lock was taken before the transaction, whose write (a delete, which a
// server store sends later) may not have reached the server when the lock is given back.
TEST_P(StoreBehaviour, RowLockGivenBackInATransactionIsHeldUntilItEnds) {
  Record a1 = asset("A1");
  store->insert(a1);
  Record a2 = asset("A2");
  store->insert(a2);
  auto other = backing->connect(behaviourSchema());
  for (bool lockedBefore : {false, true}) {
    for (bool commit : {false, true}) {
      {
        std::unique_ptr<TableLock> lock;
        if (lockedBefore) lock = store->lockRow("ASSET", a1.rowId());
        Transaction tx(*store);
        if (!lockedBefore) lock = store->lockRow("ASSET", a1.rowId());
        if (lockedBefore) {
          store->remove(a2);
        } else {
          a1.set("ASSET_NAME", "Drill");
          store->update(a1);
        }
        lock.reset();
        EXPECT_EQ(other->tryLockRow("ASSET", a1.rowId()), nullptr) << commit << lockedBefore;
        EXPECT_NE(store->tryLockRow("ASSET", a1.rowId()), nullptr) << commit << lockedBefore;
        EXPECT_EQ(other->tryLockRow("ASSET", a1.rowId()), nullptr) << commit << lockedBefore;
        if (commit) tx.commit();
      }
      EXPECT_NE(other->tryLockRow("ASSET", a1.rowId()), nullptr) << commit << lockedBefore;
    }
  }
}

// A workstation that dies holding a row lock loses it: the system drops the locks of the
// process, the server those of its connection (within moments).
TEST_P(StoreBehaviour, ARowLockDiesWithTheProcessThatHeldIt) {
  asset8::testing::HeldByChild child([&](const asset8::testing::HeldByChild::Holding& holding) {
    auto ws = backing->connect(behaviourSchema());
    auto lock = ws->lockRow("ASSET", 42);
    holding();
  });
  ASSERT_TRUE(child.holds());
  EXPECT_EQ(store->tryLockRow("ASSET", 42), nullptr);
  child.kill();

  std::unique_ptr<TableLock> lock;
  for (int i = 0; i < 100 && !lock; ++i) {
    lock = store->tryLockRow("ASSET", 42);
    if (!lock) usleep(50 * 1000);
  }
  EXPECT_NE(lock, nullptr);
}

// Row identities past 32 bits are locked on their own, not confused with the row that
// shares their lower half.
TEST_P(StoreBehaviour, RowLocksOfLargeRowIdentitiesAreApart) {
  const std::int64_t low = 7;
  const std::int64_t high = (std::int64_t{1} << 32) + low;
  auto other = backing->connect(behaviourSchema());
  auto mine = store->lockRow("ASSET", high);
  EXPECT_NE(other->tryLockRow("ASSET", low), nullptr);
  EXPECT_EQ(other->tryLockRow("ASSET", high), nullptr);
}

TEST_P(StoreBehaviour, SystemSqlRunsThroughTheDialect) {
  Record a1 = asset("A1", "Lathe machine");
  a1.set("STD_REVALUE_DATE", Date::fromYmd(2010, 6, 30));
  store->insert(a1);
  Record b1 = asset("B1", "Drill");
  b1.set("ASSET_FLAG", "D");
  store->insert(b1);
  for (const auto& [code, period, cents] :
       {std::tuple{"A1", "201001", 1000}, {"A1", "201002", 2500}, {"B1", "201001", 700}}) {
    Record d = depr(code, period, cents);
    store->insert(d);
  }

  const ResultSet rs = store->query(
      "SELECT ASSET.\"ASSET_NO\", ASSET.\"TOTAL_COST\", ASSET.\"std_revalue_date\", "
      "SUM(DEPR.\"AMOUNT\") AS TOTAL, COUNT(*) AS N, "
      "concat(ASSET.\"ASSET_NO\", '-', substring(ASSET.asset_name, 1, 5)) AS LABEL "
      "FROM \"ASSET.ADT\" ASSET, \"depr.adt\" DEPR "
      "WHERE ASSET.\"ASSET_NO\" = DEPR.\"asset_code\" AND DEPR.\"YEAR\" = :YEAR "
      "AND ASSET.\"ASSET_FLAG\" = :FLAG AND (TRUE OR FALSE) "
      "GROUP BY ASSET.\"ASSET_NO\", ASSET.\"TOTAL_COST\", ASSET.\"STD_REVALUE_DATE\", "
      "ASSET.\"ASSET_NAME\" ORDER BY ASSET.\"ASSET_NO\"",
      {{"flag", Value("A")}, {"Year", Value("2010")}});
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_EQ(rs.columns, (std::vector<std::string>{"ASSET_NO", "TOTAL_COST", "STD_REVALUE_DATE",
                                                  "TOTAL", "N", "LABEL"}));
  EXPECT_EQ(rs.rows[0][0], Value("A1"));
  // Columns read from a table come back typed by their field, aggregates raw.
  EXPECT_EQ(rs.rows[0][1], Value(Money::fromCents(100000)));
  EXPECT_EQ(rs.at(0, "STD_REVALUE_DATE"), Value(Date::fromYmd(2010, 6, 30)));
  EXPECT_EQ(rs.at(0, "total"), Value(std::int64_t{350000}));
  EXPECT_EQ(rs.at(0, "N"), Value(std::int64_t{2}));
  EXPECT_EQ(rs.at(0, "LABEL"), Value("A1-Lathe"));

  // SELECT * shows the fields and nothing else.
  const ResultSet all =
      store->query("SELECT * FROM \"ASSET.ADT\" WHERE ASSET_NO = :NO", {{"NO", Value("B1")}});
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all.columns.size(), store->table("ASSET")->fields.size());
  EXPECT_EQ(all.at(0, "ASSET_FLAG"), Value("D"));

  Record t = store->newRecord("TRANSFER");
  t.set("ASSETS_CODE", "A1");
  t.set("LOCKED", false);
  store->insert(t);
  EXPECT_EQ(store->execute("UPDATE TRANSFER SET LOCKED=TRUE WHERE ASSETS_CODE = :C",
                           {{"C", Value("A1")}}),
            1);
  EXPECT_TRUE(store->first(Read{"TRANSFER"})->logical("LOCKED"));
  EXPECT_EQ(store->query("SELECT COUNT(*) FROM TRANSFER WHERE LOCKED = FALSE").rows[0][0],
            Value(std::int64_t{0}));
  EXPECT_EQ(store->execute("DELETE FROM \"DEPR.ADT\" WHERE \"PERIOD\" = :P AND TRUE",
                           {{"P", Value("201001")}}),
            2);
  EXPECT_THROW(store->query("SELECT * FROM ASSET WHERE ASSET_NO = :MISSING"), StoreError);
  EXPECT_THROW(store->query("SELECT * FROM NOSUCHTABLE"), StoreError);
}

TEST_P(StoreBehaviour, TablesTagsAndColumnsAsTheDatabaseHasThem) {
  EXPECT_TRUE(store->tableExists("asset.adt"));
  EXPECT_FALSE(store->tableExists("NOSUCH"));
  EXPECT_EQ(store->tags("DEPR"), (std::vector<std::string>{"INDEX1", "PRIMARY"}));
  store->dropTag("DEPR", "INDEX1");
  TagDef byYear{"YEAR1", {{"YEAR", false}}, false};
  store->createTag("DEPR", byYear);
  EXPECT_EQ(store->tags("DEPR"), (std::vector<std::string>{"PRIMARY", "YEAR1"}));

  EXPECT_EQ(store->columns("TRANSFER"), (std::vector<std::string>{"ASSETS_CODE", "LOCKED"}));
  store->execute("ALTER TABLE TRANSFER add column  NOTE char(3)");
  EXPECT_EQ(store->columns("TRANSFER").back(), "NOTE");
  ASSERT_TRUE(store->newRecord("TRANSFER").has("NOTE"_field));
  Record t = store->newRecord("TRANSFER");
  t.set("ASSETS_CODE", "A1");
  t.set("NOTE"_field, "x");
  store->insert(t);
  EXPECT_EQ(store->first(Read{"TRANSFER"})->str("NOTE"_field), "x");
  auto again = backing->connect(behaviourSchema());
  EXPECT_TRUE(again->newRecord("TRANSFER").has("NOTE"_field));

  TableDef work;
  work.name = "WKTEMP";
  work.fields = {{"CODE", FieldType::Char, 8}, {"AMT", FieldType::Money, 0}};
  work.tags = {{"PRIMARY", {{"CODE", true}}, true}};
  work.index();
  EXPECT_FALSE(store->tableExists("WKTEMP"));
  store->createTable(work);
  EXPECT_TRUE(store->tableExists("WKTEMP"));  // not as it was asked before
  Record w = store->newRecord("WKTEMP"_table);
  w.set("CODE", "abc");
  w.set("AMT"_field, Money::fromCents(5));
  store->insert(w);
  w.set("CODE", "ABC");
  EXPECT_THROW(store->insert(w), KeyViolation);  // a unique UPPER tag
  EXPECT_EQ(store->query("SELECT AMT FROM WKTEMP").rows[0][0], Value(Money::fromCents(5)));
  store->dropTable("WKTEMP");
  EXPECT_FALSE(store->tableExists("WKTEMP"));
}

TEST_P(StoreBehaviour, AWorkTableMadeAgainInATransactionKeepsTakingRows) {
  TableDef work;
  work.name = "WKTEMP";
  work.fields = {{"CODE", FieldType::Char, 8}, {"ID", FieldType::AutoInc, 0}};
  work.index();
  store->createTable(work);
  {
    Transaction tx(*store);
    for (const char* code : {"a", "b", "c", "d"}) {
      Record r = store->newRecord("WKTEMP"_table);
      r.set("CODE", code);
      store->insert(r);
    }
    store->dropTable("WKTEMP");
    store->createTable(work);
    for (const char* code : {"d", "e"}) {
      Record r = store->newRecord("WKTEMP"_table);
      r.set("CODE", code);
      store->insert(r);
    }
    tx.commit();
  }
  for (const char* code : {"f", "g", "h", "i", "j", "k"}) {
    Record r = store->newRecord("WKTEMP"_table);
    r.set("CODE", code);
    ASSERT_NO_THROW(store->insert(r)) << code;
  }
  std::vector<std::string> codes;
  for (const auto& r : store->read(Read{"WKTEMP"_table})) codes.push_back(r.str("CODE"));
  EXPECT_EQ(codes, (std::vector<std::string>{"d", "e", "f", "g", "h", "i", "j", "k"}));
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreBehaviour,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const ::testing::TestParamInfo<Backend>& p) {
                           return p.param == Backend::Sqlite ? std::string("Sqlite")
                                                             : std::string("Postgres");
                         });

}  // namespace
}  // namespace asset8::db
