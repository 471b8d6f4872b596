// The whole-register runs over a company of generated assets of mixed methods (straight
// line by years, by percent, by months, a few not capitalised), each with its cost-centre
// split of the working year:
//   1. the recalculation for the working period 201012 (the year's first posting), then
//      the same run again, where nothing changed and nothing is written, and once more
//      after 1 % of the assets had their cost changed;
//   2. the new year's recalculation for 201112, which writes up to 27 rows per asset:
//      twelve DEPR rows, the FAACCDEP row, a COSTCTR row for each period of the split,
//      the CAP_ALLW row and the asset row itself (counted as written: scheduleRowsWritten);
//   3. the current-values run over the same register;
// and, as the database's own pace for the rows of run 2, a plain bulk insert of 27 such
// rows per asset (prepared statements bound straight to SQLite, 1 000 assets per
// transaction), twice: into the empty tables of a fresh company file with the same
// assets, and into a copy of the register's own file as run 2 found it, whose tables
// already hold the years before, as those the run inserts into do.
//
//   bench_runs [assets=100000] [rounds=1]
//
// With several rounds each round starts from a company of its own, and each line keeps
// its fastest round.

#include <fmt/core.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "app/catalogue.h"
#include "app/session.h"
#include "core/period.h"
#include "db/sqlite_store.h"
#include "engine/calculators.h"
#include "generated_company.h"
#include "periods/calendar.h"
#include "runs/current_values.h"
#include "runs/recalculation.h"

namespace {

namespace fs = std::filesystem;
using namespace asset8;
using namespace asset8::bench;

void check(sqlite3* db, int rc) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    fmt::print(stderr, "SQLite: {}\n", sqlite3_errmsg(db));
    std::exit(1);
  }
}

// The rows of the new year's run, bound straight into prepared statements: for each
// asset twelve DEPR, one FAACCDEP, twelve COSTCTR, one CAP_ALLW and the asset row's
// update. Returns the rows written.
long long plainInsert(const fs::path& file, int count) {
  sqlite3* db = nullptr;
  check(db,
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr));
  check(db, sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr,
                         nullptr));
  auto prepare = [&](const char* sql) {
    sqlite3_stmt* st = nullptr;
    check(db, sqlite3_prepare_v2(db, sql, -1, &st, nullptr));
    return st;
  };
  sqlite3_stmt* depr = prepare(
      "INSERT INTO \"DEPR\" (\"ASSET_CODE\", \"DISPOSE_DATE\", \"DISPOSE_PERIOD\", \"YEAR\", "
      "\"PERIOD\", \"AMOUNT\", \"AMT_CCA\", \"AMT_REPLACEMENT\", \"AMT_ADJUST\", "
      "\"AMT_AFTERADJUST\", \"IS_ADJUSTED\", \"ADJUSTED_AMOUNT\") VALUES (?1, ?2, '', '2011', ?3, "
      "?4, 0, 0, 0, 0, 0, 0)");
  sqlite3_stmt* acc = prepare(
      "INSERT INTO \"FAACCDEP\" (\"ASSET_CODE\", \"DISPOSE_DATE\", \"YEAR\", \"ACC_DEP\", "
      "\"ACC_ADJ_DEP\") VALUES (?1, ?2, '2011', ?3, 0)");
  sqlite3_stmt* cc = prepare(
      "INSERT INTO \"COSTCTR\" (\"ASSET_CODE\", \"DISPOSE_DATE\", \"PERIOD\", \"COST_CENTER\", "
      "\"PERCENT\") VALUES (?1, ?2, ?3, 'CC1', 100.0)");
  sqlite3_stmt* ca = prepare(
      "INSERT INTO \"CAP_ALLW\" (\"ASSET_NO\", \"DISPOSE_DATE\", \"PERIOD\", \"CA_INITIAL_AMT\", "
      "\"CA_ACC_ALLOWANCE\", \"CA_ANNUAL_ALW\", \"CA_TAX_WDV\", \"CA_TOTAL_CAPALLW\", "
      "\"CA_DEFER_TAX\") VALUES (?1, ?2, '201101', 0, 0, ?3, 0, 0, 0)");
  sqlite3_stmt* asset = prepare(
      "UPDATE \"ASSET\" SET \"_CURRDEP\" = ?2, \"_YTDDEP\" = ?3, \"_NETTBV\" = ?4 WHERE "
      "\"ASSET_NO\" = ?1 AND \"DISPOSE_DATE\" = '1899-12-30' AND \"DISPOSE_PERIOD\" = ''");
  const std::string zero = Date::zero().toIso();
  long long rows = 0;
  auto step = [&](sqlite3_stmt* st) {
    check(db, sqlite3_step(st));
    sqlite3_reset(st);
    ++rows;
  };
  for (int from = 0; from < count; from += 1000) {
    check(db, sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    for (int i = from; i < count && i < from + 1000; ++i) {
      const std::string no = number(i);
      for (sqlite3_stmt* st : {depr, acc, cc, ca}) {
        sqlite3_bind_text(st, 1, no.data(), static_cast<int>(no.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, zero.data(), static_cast<int>(zero.size()), SQLITE_STATIC);
      }
      for (int k = 1; k <= 12; ++k) {
        const std::string p = period::make(2011, k);
        sqlite3_bind_text(depr, 3, p.data(), static_cast<int>(p.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(depr, 4, 1000000 + i);
        step(depr);
        sqlite3_bind_text(cc, 3, p.data(), static_cast<int>(p.size()), SQLITE_TRANSIENT);
        step(cc);
      }
      sqlite3_bind_int64(acc, 3, 12000000 + i);
      step(acc);
      sqlite3_bind_int64(ca, 3, 5000000 + i);
      step(ca);
      sqlite3_bind_text(asset, 1, no.data(), static_cast<int>(no.size()), SQLITE_STATIC);
      sqlite3_bind_int64(asset, 2, 1000000 + i);
      sqlite3_bind_int64(asset, 3, 12000000 + i);
      sqlite3_bind_int64(asset, 4, 99000000 + i);
      step(asset);
    }
    check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
  }
  for (sqlite3_stmt* st : {depr, acc, cc, ca, asset}) sqlite3_finalize(st);
  sqlite3_close_v2(db);
  return rows;
}

// The file of a company of the installation at `home`.
fs::path companyFile(const fs::path& home, const std::string& code) {
  for (const auto& entry : fs::recursive_directory_iterator(home / "COMPANY" / code))
    if (entry.path().extension() == ".db" || entry.path().extension() == ".sqlite")
      return entry.path();
  fmt::print(stderr, "no company file found for {}\n", code);
  std::exit(1);
}

// A copy of a database file as committed, page by page (the tables and their indexes as
// they stand, not rebuilt).
void copyDatabase(const fs::path& from, const fs::path& to) {
  sqlite3* source = nullptr;
  sqlite3* copy = nullptr;
  check(source, sqlite3_open_v2(from.c_str(), &source, SQLITE_OPEN_READONLY, nullptr));
  check(copy, sqlite3_open(to.c_str(), &copy));
  sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
  if (!backup) check(copy, SQLITE_ERROR);
  sqlite3_backup_step(backup, -1);
  check(copy, sqlite3_backup_finish(backup));
  sqlite3_close_v2(source);
  sqlite3_close_v2(copy);
}

// The figures of one round, on a company of its own.
struct Round {
  Figure first, rerun, rerunChanged, newYear, values, plain, plainOnHistory;
  runs::RecalculationResult firstResult, unchanged, changed, newYearResult;
  long long newYearRows = 0;
  int nonCapitalised = 0;

  // Each line's faster figure of this round and `other`, with what goes with it.
  void keepFastest(const Round& other) {
    if (other.first.rate() > first.rate()) firstResult = other.firstResult;
    if (other.rerun.rate() > rerun.rate()) unchanged = other.unchanged;
    if (other.rerunChanged.rate() > rerunChanged.rate()) changed = other.changed;
    if (other.newYear.rate() > newYear.rate()) {
      newYearResult = other.newYearResult;
      newYearRows = other.newYearRows;
    }
    for (auto line : {&Round::first, &Round::rerun, &Round::rerunChanged, &Round::newYear,
                      &Round::values, &Round::plain, &Round::plainOnHistory})
      (this->*line).keepFaster(other.*line);
    nonCapitalised = other.nonCapitalised;
  }
};

Round measure(const fs::path& home, int count) {
  Quiet quiet;
  SilentProgress silent;
  Round out;
  app::Catalogue catalogue(app::Installation::open(home));
  catalogue.createCompany("BENCH", "Benchmark Co",
                          {Date::fromYmd(2010, 1, 1), Date::fromYmd(2010, 12, 31)});
  app::CompanyConnection connection = catalogue.openCompany("BENCH");
  db::Store& store = *connection.store;
  out.nonCapitalised = generate(store, count);
  auto fasys = store.first(db::Read{"FASYS"}).value();
  fasys.set("YEAR", "2011");
  fasys.setRowId(0);
  store.insert(fasys);
  periods::ensureCalendarForYear(store, 2011);

  app::Session session(store, "BENCH");
  session.setUser({"MASTER", app::UserKind::Master});
  session.setPeriod("201012");
  auto recalculation = [&](Figure& figure, runs::RecalculationResult& result,
                           runs::RecalculationOptions options) {
    figure.seconds = secondsOf(
        [&] { result = runs::runRecalculation(session, quiet, silent, options); }, &figure.cpu);
    figure.items = static_cast<double>(result.recalculated);
  };
  recalculation(out.first, out.firstResult, {});
  recalculation(out.rerun, out.unchanged, {});
  {
    // Every hundredth asset's cost goes up by 100.
    db::Transaction tx(store);
    for (int i = 0; i < count; i += 100)
      store.execute(
          "UPDATE \"ASSET.ADT\" SET PURCHASE_COST = PURCHASE_COST + 1000000 WHERE "
          "ASSET.ASSET_NO = :NO",
          {{"NO", db::Value(number(i))}});
    tx.commit();
  }
  recalculation(out.rerunChanged, out.changed, {});
  // The register as the new year finds it, for the plain insert into tables that hold the
  // years before, as the run's own inserts go.
  const fs::path history = home / "history.db";
  copyDatabase(companyFile(home, "BENCH"), history);
  out.newYearRows = scheduleRowsWritten(store, [&] {
    recalculation(out.newYear, out.newYearResult, {"201112", true});
  });
  out.values = measured(count, [&] { runs::runCurrentValues(session, quiet, silent); });

  // The plain insert goes into a fresh company file with the same assets in it.
  catalogue.createCompany("PLAIN", "Plain insert",
                          {Date::fromYmd(2010, 1, 1), Date::fromYmd(2010, 12, 31)});
  {
    app::CompanyConnection plainCompany = catalogue.openCompany("PLAIN");
    generate(*plainCompany.store, count);
    plainCompany.store->removeWhere("COSTCTR", {});
  }
  const fs::path file = companyFile(home, "PLAIN");
  long long plainRows = 0;
  out.plain = measured(0, [&] { plainRows = plainInsert(file, count); });
  out.plain.items = static_cast<double>(plainRows);
  out.plainOnHistory = measured(0, [&] { plainRows = plainInsert(history, count); });
  out.plainOnHistory.items = static_cast<double>(plainRows);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Sizes> sizes = sizesArgument(argc, argv, 100000, "bench_runs");
  if (!sizes) return 2;
  const auto [count, rounds] = *sizes;
  const fs::path base =
      fs::temp_directory_path() / ("asset8-bench-runs-" + std::to_string(getpid()));
  Round best;
  for (int round = 0; round < rounds; ++round) {
    const fs::path home = base / std::to_string(round);
    fs::remove_all(home);
    best.keepFastest(measure(home, count));
    fs::remove_all(home);
  }
  fs::remove_all(base);

  auto line = [](const char* what, const Figure& f, const char* unit) {
    fmt::print("  {:<38} {:9.0f} {}  {:7.2f} s   processor {:9.0f} {}  {:7.2f} s\n", what, f.rate(),
               unit, f.seconds, f.cpuRate(), unit, f.cpu);
  };
  fmt::print("{} assets ({} not capitalised), whole assets committed in short batches", count,
             best.nonCapitalised);
  fmt::print("{}\n", rounds == 1 ? "" : fmt::format("; {} rounds, the fastest kept", rounds));
  line("recalculation 201012 (first posting)", best.first, "assets/s");
  line("the same again, nothing changed", best.rerun, "assets/s");
  fmt::print("  {:<38} {:9} of {} unchanged\n", "", best.unchanged.unchanged,
             best.unchanged.recalculated);
  line("again after changing 1 % of the costs", best.rerunChanged, "assets/s");
  fmt::print("  {:<38} {:9} of {} unchanged\n", "", best.changed.unchanged,
             best.changed.recalculated);
  line("new year's recalculation 201112", best.newYear, "assets/s");
  const double written = static_cast<double>(best.newYearRows);
  fmt::print("  {:<38} {:9} rows written, {:.1f} an asset\n", "", best.newYearRows,
             written / best.newYear.items);
  line("current values", best.values, "assets/s");
  line("plain bulk insert of such rows", best.plain, "rows/s  ");
  fmt::print("  new year's rows/s / plain rows/s       {:9.2f} (processor time {:.2f})\n",
             (written / best.newYear.seconds) / best.plain.rate(),
             (written / best.newYear.cpu) / best.plain.cpuRate());
  line("the same into the register's tables", best.plainOnHistory, "rows/s  ");
  fmt::print("  new year's rows/s / those rows/s       {:9.2f} (processor time {:.2f})\n",
             (written / best.newYear.seconds) / best.plainOnHistory.rate(),
             (written / best.newYear.cpu) / best.plainOnHistory.cpuRate());
  if (!best.firstResult.failed.empty() || !best.newYearResult.failed.empty())
    fmt::print("  failed: {} and {}\n", best.firstResult.failed.size(),
               best.newYearResult.failed.size());
  return 0;
}
