// A run again over a register where nothing changed writes nothing, and an asset that left
// the register while a run went on is counted, not failed.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/pg_store.h"
#include "runs/current_values.h"
#include "runs/recalculation.h"
#include "runs_fixture.h"

namespace asset8::runs::testing {
namespace {

// The tables a run writes.
const std::vector<std::string> kTables = {"ASSET",    "DEPR",     "FAACCDEP", "COSTCTR",
                                          "CAP_ALLW", "REVTRANS", "TRANSFER"};

struct TableState {
  std::vector<std::pair<std::int64_t, std::vector<db::Value>>> rows;
  // On the server: where each row version lies and the transaction that wrote it. A row
  // written again, even with the same values, gets a new one.
  std::string physical;
  friend bool operator==(const TableState&, const TableState&) = default;
};

class RerunTest : public RunsTest {
 protected:
  std::map<std::string, TableState> snapshot() {
    std::map<std::string, TableState> out;
    for (const std::string& t : kTables) {
      TableState& s = out[t];
      db::Read all;
      all.table = t;
      for (const db::Record& r : store().read(all)) s.rows.emplace_back(r.rowId(), r.values());
      if (serverMode()) s.physical = physicalRows(t);
    }
    return out;
  }

  std::string physicalRows(const std::string& table) {
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(serverInfo().c_str()), &PQfinish);
    const std::string sql =
        "SELECT string_agg(ctid::text || '@' || xmin::text, ',' ORDER BY ctid) "
        "FROM \"" +
        db::PgStore::schemaNameFor("ACME") + "\".\"" + table + "\"";
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(conn.get(), sql.c_str()), &PQclear);
    EXPECT_EQ(PQresultStatus(r.get()), PGRES_TUPLES_OK) << PQerrorMessage(conn.get());
    return PQntuples(r.get()) ? PQgetvalue(r.get(), 0, 0) : "";
  }

  // Assets of different kinds: a straight line by years, one by months on a split of two
  // cost centres, one revalued, one not capitalised, one retired before the year and one
  // retiring in it (whose cost-centre rows end with the retirement).
  void addRegister() {
    addSly("FA1");
    add("FA2", "SLM", 48, 9600, "201003");
    auto split = store().read(db::Read{"COSTCTR", {db::eq("ASSET_CODE", "FA2")}, {"PERIOD"}});
    ASSERT_FALSE(split.empty());
    split[0].set("PERCENT", 60.0);
    store().update(split[0]);
    db::Record second = split[0];
    second.set("COST_CENTER", "CC2");
    second.set("PERCENT", 40.0);
    store().insert(second);
    add("FA3", "SLY", 4, 8000, "201001");
    db::Record t = store().newRecord("REVTRANS");
    t.set("ASSET_NO", "FA3");
    t.set("DISPOSE_DATE", Date::zero());
    t.set("ASSET_NO_SUB", 1);
    t.set("PERIOD", "201006");
    t.set("REV_AMOUNT", M(800));
    store().insert(t);
    add("FA4", "NC", 0, 500, "201001");
    add("FA5", "SLY", 1, 1200, "200901");
    add("FA6", "SLM", 6, 600, "201003");
  }

  RecalculationResult recalculate() {
    RecordingProgress progress;
    return runRecalculation(*session, prompter, progress, {});
  }
};

TEST_P(RerunTest, RecalculationAgainWritesNothingAndRewritesOnlyWhatDiffers) {
  addRegister();
  const RecalculationResult first = recalculate();
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first.recalculated, 5);

  const auto before = snapshot();
  const RecalculationResult again = recalculate();
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.recalculated, 5);
  EXPECT_EQ(again.unchanged, 5);
  EXPECT_EQ(again.summaryText(),
            "Recalculated 5 of 6 assets for period 201012 (5 unchanged, 1 not capitalised). "
            "Rec:6");
  const auto now = snapshot();
  for (const std::string& t : kTables) EXPECT_EQ(now.at(t), before.at(t)) << t;

  // A row that no longer stands as computed is written again, and only that asset's.
  auto row =
      store().first(db::Read{"DEPR", {db::eq("ASSET_CODE", "FA2"), db::eq("PERIOD", "201011")}});
  ASSERT_TRUE(row);
  const Money charge = row->money("AMOUNT");
  row->set("AMOUNT", charge + M(1));
  store().update(*row);
  auto fa3 = asset("FA3");
  const Money nbv = fa3.money("_NETTBV");
  fa3.set("_NETTBV", nbv + M(1));
  store().update(fa3);
  const auto tampered = snapshot();

  const RecalculationResult third = recalculate();
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(third.recalculated, 5);
  EXPECT_EQ(third.unchanged, 3);
  EXPECT_EQ(charges("FA2", "2010")[10], charge.toString(2));
  EXPECT_EQ(asset("FA3").money("_NETTBV"), nbv);
  const auto after = snapshot();
  EXPECT_NE(after.at("DEPR"), tampered.at("DEPR"));
  EXPECT_NE(after.at("ASSET"), tampered.at("ASSET"));
  // The tables the changes did not reach stay as they were.
  for (const char* t : {"FAACCDEP", "COSTCTR", "CAP_ALLW", "REVTRANS", "TRANSFER"})
    EXPECT_EQ(after.at(t), tampered.at(t)) << t;
}

// A new year's run works the year's accumulated rows out afresh; run again, it finds them
// as they come out and writes nothing, and a row that no longer stands is written again.
TEST_P(RerunTest, NewYearAgainWritesNothingAndRewritesOnlyWhatDiffers) {
  addRegister();
  ASSERT_TRUE(recalculate().ok());
  open2011();
  RecordingProgress progress;
  auto newYear = [&] { return runRecalculation(*session, prompter, progress, {"201112", true}); };
  ASSERT_TRUE(newYear().ok());
  const auto before = snapshot();
  const RecalculationResult again = newYear();
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.unchanged, again.recalculated);
  const auto now = snapshot();
  for (const std::string& t : kTables) EXPECT_EQ(now.at(t), before.at(t)) << t;

  auto row =
      store().first(db::Read{"FAACCDEP", {db::eq("ASSET_CODE", "FA1"), db::eq("YEAR", "2011")}});
  ASSERT_TRUE(row);
  const Money acc = row->money("ACC_DEP");
  row->set("ACC_DEP", acc + M(5));
  store().update(*row);
  const RecalculationResult third = newYear();
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(third.unchanged, third.recalculated - 1);
  EXPECT_EQ(store()
                .first(db::Read{"FAACCDEP", {db::eq("ASSET_CODE", "FA1"), db::eq("YEAR", "2011")}})
                ->money("ACC_DEP"),
            acc);
}

TEST_P(RerunTest, CurrentValuesAgainWritesNothingAndRewritesOnlyWhatDiffers) {
  addRegister();
  RecordingProgress progress;
  const CurrentValuesResult first = runCurrentValues(*session, prompter, progress);
  ASSERT_TRUE(first.ran);
  EXPECT_GT(first.written, 0);

  const auto before = snapshot();
  const CurrentValuesResult again = runCurrentValues(*session, prompter, progress);
  EXPECT_EQ(again.assets, 6);
  EXPECT_EQ(again.written, 0);
  EXPECT_EQ(snapshot(), before);

  auto fa1 = asset("FA1");
  const Money ytd = fa1.money("_YTDDEP");
  fa1.set("_YTDDEP", Money());
  store().update(fa1);
  EXPECT_EQ(runCurrentValues(*session, prompter, progress).written, 1);
  EXPECT_EQ(asset("FA1").money("_YTDDEP"), ytd);
}

// Steps through the run's list and, at one asset, does what another workstation might.
class MeddlingProgress final : public Progress {
 public:
  MeddlingProgress(long at, std::function<void()> meddle) : at_(at), meddle_(std::move(meddle)) {}
  void start(long, std::string_view) override {}
  bool step(std::string_view) override {
    if (++steps_ == at_) meddle_();
    return true;
  }
  void finish() override {}

 private:
  long at_;
  long steps_ = 0;
  std::function<void()> meddle_;
};

TEST_P(RerunTest, AnAssetThatLeftTheRegisterDuringTheRunIsCountedNotFailed) {
  for (const char* no : {"FA1", "FA2", "FA3"}) addSly(no);
  // Taken away after the run listed it and before it reads the assets (another workstation
  // cannot take it away while the run holds the rows it has read).
  MeddlingProgress progress(1, [&] { store().removeWhere("ASSET", {db::eq("ASSET_NO", "FA2")}); });
  const RecalculationResult r = runRecalculation(*session, prompter, progress, {});
  EXPECT_TRUE(r.ok()) << (r.failed.empty() ? "" : r.failed[0].message);
  EXPECT_EQ(r.gone, 1);
  EXPECT_EQ(r.recalculated, 2);
  EXPECT_EQ(r.summaryText(),
            "Recalculated 2 of 3 assets for period 201012 (2 unchanged, 0 not capitalised, 1 no "
            "longer in the register). Rec:2");
}

ASSET8_ON_BOTH_BACKENDS(RerunTest);

}  // namespace
}  // namespace asset8::runs::testing
