// Writing depreciation rows through the store, as a run over many assets does: 10 000
// assets with 10 periods each, in one transaction, into DEPR with all its tags. Runs on
// the embedded store and on the server named by ASSET8_TEST_PG (start one with
// scripts/pg-test-server run build/bin/bench_pg_store).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "db/pg_store.h"
#include "db/sqlite_store.h"

namespace {

using namespace asset8;
using namespace asset8::db;

// Each iteration writes `kAssets * kPeriods` rows, which is 100000.
constexpr int kAssets = 10000;
constexpr int kPeriods = 10;

// A schema holding only the DEPR table, built once on the first call; it dereferences the `find`
// result for DEPR.
const Schema& deprOnly() {
  static const Schema s = [] {
    Schema out;
    out.add(*companySchema().find("DEPR"));
    return out;
  }();
  return s;
}

// All the rows go into a single transaction, committed once at the end.
void writeRows(Store& store) {
  Transaction tx(store);
  for (int a = 0; a < kAssets; ++a) {
    const std::string code = "FA" + std::to_string(100000 + a);
    for (int p = 1; p <= kPeriods; ++p) {
      Record d = store.newRecord("DEPR");
      d.set("ASSET_CODE", code);
      d.set("DISPOSE_DATE", Date::zero());
      d.set("DISPOSE_PERIOD", "");
      d.set("YEAR", "2010");
      // For `p` from 1 to 10 this gives "201000" to "201009".
      d.set("PERIOD", "20100" + std::to_string(p - 1));
      // The amount differs for each row; for example, asset 0 in period 1 gets 1234568 units, and
      // AMT_AFTERADJUST is given the same value.
      d.set("AMOUNT", Money::fromUnits(1234567 + a + p));
      d.set("AMT_CCA", Money::fromUnits(0));
      d.set("AMT_REPLACEMENT", Money::fromUnits(0));
      d.set("AMT_ADJUST", Money::fromUnits(0));
      d.set("AMT_AFTERADJUST", Money::fromUnits(1234567 + a + p));
      d.set("IS_ADJUSTED", false);
      store.insert(d);
    }
  }
  tx.commit();
}

void report(benchmark::State& state) {
  // An iteration-invariant rate multiplies the row count by the iterations and divides by the
  // time, giving rows per second.
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kAssets * kPeriods),
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DeprRows_Sqlite(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("asset8-bench-" + std::to_string(getpid()));
  int n = 0;
  for (auto _ : state) {
    // Clearing the folder, opening the file and creating the table happen outside the timing, so
    // only `writeRows` is measured.
    state.PauseTiming();
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Each iteration opens a new file name, "c0.db", "c1.db" and so on, in a folder just emptied.
    auto store = SqliteStore::open(dir / ("c" + std::to_string(n++) + ".db"), deprOnly(),
                                   SqliteStore::Mode::Create);
    store->createSchemaTables();
    state.ResumeTiming();
    writeRows(*store);
  }
  fs::remove_all(dir);
  report(state);
}
// Three iterations are run, timed on the wall clock rather than this thread's processor time.
BENCHMARK(BM_DeprRows_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_DeprRows_Postgres(benchmark::State& state) {
  const char* server = std::getenv("ASSET8_TEST_PG");
  if (!server || !*server) {
    // After `SkipWithError` the loop runs no iterations; the benchmark is reported as skipped with
    // this message.
    state.SkipWithError("ASSET8_TEST_PG names no server");
    for (auto _ : state) {
    }
    return;
  }
  // The process id in the schema name keeps runs going on at the same time apart on one server.
  const std::string schema = "bench_" + std::to_string(getpid());
  for (auto _ : state) {
    state.PauseTiming();
    // Dropping the schema before each iteration makes every write start from an empty DEPR table.
    PgStore::dropSchema(server, schema);
    auto store = PgStore::open(server, schema, deprOnly(), PgStore::Mode::Create);
    store->createSchemaTables();
    state.ResumeTiming();
    writeRows(*store);
  }
  PgStore::dropSchema(server, schema);
  report(state);
}
BENCHMARK(BM_DeprRows_Postgres)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
