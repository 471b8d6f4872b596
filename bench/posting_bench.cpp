// Posting one year for a company of generated assets into an embedded company database,
// with the rows written: for each asset the twelve DEPR rows and the FAACCDEP row of the
// year, one transaction per batch of assets as a long run commits them. Measured in the
// same run against a plain bulk insert of the same rows into the same tables (prepared
// statements bound straight to SQLite), which is as fast as the database takes rows with
// the company's tags; and against the same rows inserted through the store, which shows
// the share of the store in the posting's time.
//
//   bench_posting [assets=100000] [batch=1000] [rounds=2]
//
// Every measurement starts from an empty company file; the best of the rounds counts.

#include <fmt/core.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/period.h"
#include "db/sqlite_store.h"
#include "engine/calculators.h"
#include "engine/records.h"
#include "engine/schedule.h"

namespace {

using namespace asset8;
using namespace asset8::engine;
namespace fs = std::filesystem;

constexpr int kYear = 2012;

struct GeneratedAsset {
  AssetFigures figures;
  std::vector<DeprRow> depr;  // the year before, posted
  std::vector<AccDepRow> accDep;
  std::vector<RevTransRow> revTrans;
};

// Assets of every class method and convention, started over the seven years before the
// year posted or in it; the year before is posted (its twelve rows and the FAACCDEP row
// that brought into it), the year itself not yet.
std::vector<GeneratedAsset> generate(int count) {
  std::mt19937 rng(8);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const char* methods[] = {"SLY", "SLP", "SLM", "SLY", "SLM"};
  const std::string lastYear = period::yearText(kYear - 1);
  std::vector<GeneratedAsset> assets(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    GeneratedAsset& g = assets[static_cast<size_t>(i)];
    AssetFigures& a = g.figures;
    a.ASSET_NO = "FA" + std::to_string(1000000 + i);
    a.DISPOSE_DATE = Date::zero();
    a.STD_METHOD = methods[pick(0, 4)];
    a.STD_ISPRORATE_FULL = a.STD_METHOD == "SLM" || pick(0, 2) ? "P" : "F";
    a.DEP_FACTOR = a.STD_METHOD == "SLM"   ? pick(12, 120)
                   : a.STD_METHOD == "SLP" ? pick(5, 50)
                                           : pick(2, 10);
    a.START_DEPR = period::make(pick(2005, kYear), pick(1, 12));
    a.START_REV_DEP = "000000";
    a.PURCHASE_COST = Money::fromCents(pick(10000, 100000000));
    a.TOTAL_COST = a.PURCHASE_COST;
    if (pick(0, 3) == 0) a.RESIDUAL = Money::fromCents(a.PURCHASE_COST.units() / 100 / 20);
    if (pick(0, 9) == 0) {
      a.STD_REVALUE = Money::fromCents(pick(1000, 1000000));
      a.START_REV_DEP = period::make(kYear - 1, pick(1, 12));
    }
    a.RETIRE_DATE =
        endPeriodOf(a.START_DEPR, a.STD_ISPRORATE_FULL == "P", a.DEP_FACTOR, a.STD_METHOD);
    for (int k = 1; k <= 12; ++k) {
      DeprRow r;
      r.ASSET_CODE = a.ASSET_NO;
      r.DISPOSE_DATE = a.DISPOSE_DATE;
      r.YEAR = lastYear;
      r.PERIOD = period::make(kYear - 1, k);
      r.AMOUNT = Money::fromCents(pick(0, 100000));
      r.ID = i * 100 + k;
      g.depr.push_back(r);
    }
    const Money before = Money::fromCents(a.PURCHASE_COST.units() / 100 / pick(3, 6));
    g.accDep.push_back({a.ASSET_NO, a.DISPOSE_DATE, lastYear, before, Money()});
    if (pick(0, 19) == 0) {
      RevTransRow t;
      t.ASSET_NO = a.ASSET_NO;
      t.DISPOSE_DATE = a.DISPOSE_DATE;
      t.ASSET_NO_SUB = "1";
      t.YEAR = period::yearText(kYear);
      t.PERIOD = period::make(kYear, pick(1, 12));
      t.REV_AMOUNT = Money::fromCents(pick(-50000, 500000));
      t.NUMMTH = pick(0, 24);
      g.revTrans.push_back(t);
    }
  }
  return assets;
}

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& work) {
  const auto t0 = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A fresh company file with every table and tag of the schema.
class Company {
 public:
  explicit Company(const fs::path& dir, int n)
      : file_(dir / ("company" + std::to_string(n) + ".db")) {
    store_ = db::SqliteStore::open(file_, db::companySchema(), db::SqliteStore::Mode::Create);
    store_->createSchemaTables();
  }
  ~Company() {
    store_.reset();
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file_.string() + suffix, ec);
  }
  db::SqliteStore& store() { return *store_; }
  // Hands the file over to a connection of its own.
  fs::path release() {
    store_.reset();
    return file_;
  }

 private:
  fs::path file_;
  std::unique_ptr<db::SqliteStore> store_;
};

const std::string kPeriod = period::make(kYear, 12);

// The run: post, write the rows, commit every batch.
void postingRun(db::Store& store, const std::vector<GeneratedAsset>& assets, size_t batch) {
  const CompanyParams company;
  for (size_t from = 0; from < assets.size(); from += batch) {
    db::Transaction tx(store);
    for (size_t i = from; i < assets.size() && i < from + batch; ++i) {
      const GeneratedAsset& g = assets[i];
      const YearPosting out = postYear(g.figures, {g.depr, g.accDep, g.revTrans}, company, kPeriod);
      for (const DeprRow& row : out.depr) {
        db::Record r = store.newRecord("DEPR");
        writeDeprRow(row, r);
        store.insert(r);
      }
      db::Record acc = store.newRecord("FAACCDEP");
      writeAccDepRow(out.accDep, acc);
      store.insert(acc);
    }
    tx.commit();
  }
}

// The same rows, already made, inserted through the store.
void storeInsert(db::Store& store, const std::vector<YearPosting>& rows, size_t batch) {
  for (size_t from = 0; from < rows.size(); from += batch) {
    db::Transaction tx(store);
    for (size_t i = from; i < rows.size() && i < from + batch; ++i) {
      for (const DeprRow& row : rows[i].depr) {
        db::Record r = store.newRecord("DEPR");
        writeDeprRow(row, r);
        store.insert(r);
      }
      db::Record acc = store.newRecord("FAACCDEP");
      writeAccDepRow(rows[i].accDep, acc);
      store.insert(acc);
    }
    tx.commit();
  }
}

void check(sqlite3* db, int rc) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    fmt::print(stderr, "SQLite: {}\n", sqlite3_errmsg(db));
    std::exit(1);
  }
}

// The same rows bound straight into two prepared statements: the database's own pace.
void plainInsert(const fs::path& file, const std::vector<YearPosting>& rows, size_t batch) {
  sqlite3* db = nullptr;
  check(db,
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr));
  check(db, sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr,
                         nullptr));
  sqlite3_stmt* depr = nullptr;
  sqlite3_stmt* acc = nullptr;
  check(db, sqlite3_prepare_v2(
                db,
                "INSERT INTO \"DEPR\" (\"ASSET_CODE\", \"DISPOSE_DATE\", \"DISPOSE_PERIOD\", "
                "\"YEAR\", \"PERIOD\", \"AMOUNT\", \"AMT_CCA\", \"AMT_REPLACEMENT\", "
                "\"AMT_ADJUST\", \"AMT_AFTERADJUST\", \"IS_ADJUSTED\", \"ADJUSTED_AMOUNT\") "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
                -1, &depr, nullptr));
  check(db,
        sqlite3_prepare_v2(db,
                           "INSERT INTO \"FAACCDEP\" (\"ASSET_CODE\", \"DISPOSE_DATE\", "
                           "\"YEAR\", \"ACC_DEP\", \"ACC_ADJ_DEP\") VALUES (?1, ?2, ?3, ?4, ?5)",
                           -1, &acc, nullptr));
  auto text = [&](sqlite3_stmt* st, int i, const std::string& s) {
    sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
  };
  const std::string zero = Date::zero().toIso();
  for (size_t from = 0; from < rows.size(); from += batch) {
    check(db, sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    for (size_t i = from; i < rows.size() && i < from + batch; ++i) {
      for (const DeprRow& row : rows[i].depr) {
        text(depr, 1, row.ASSET_CODE);
        text(depr, 2, zero);
        text(depr, 3, row.DISPOSE_PERIOD);
        text(depr, 4, row.YEAR);
        text(depr, 5, row.PERIOD);
        sqlite3_bind_int64(depr, 6, row.AMOUNT.units());
        sqlite3_bind_int64(depr, 7, row.AMT_CCA.units());
        sqlite3_bind_int64(depr, 8, row.AMT_REPLACEMENT.units());
        sqlite3_bind_int64(depr, 9, row.AMT_ADJUST.units());
        sqlite3_bind_int64(depr, 10, row.AMT_AFTERADJUST.units());
        sqlite3_bind_int(depr, 11, row.IS_ADJUSTED ? 1 : 0);
        sqlite3_bind_int64(depr, 12, row.ADJUSTED_AMOUNT.units());
        check(db, sqlite3_step(depr));
        sqlite3_reset(depr);
      }
      const AccDepRow& a = rows[i].accDep;
      text(acc, 1, a.ASSET_CODE);
      text(acc, 2, zero);
      text(acc, 3, a.YEAR);
      sqlite3_bind_int64(acc, 4, a.ACC_DEP.units());
      sqlite3_bind_int64(acc, 5, a.ACC_ADJ_DEP.units());
      check(db, sqlite3_step(acc));
      sqlite3_reset(acc);
    }
    check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
  }
  sqlite3_finalize(depr);
  sqlite3_finalize(acc);
  sqlite3_close_v2(db);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
  const size_t batch = static_cast<size_t>(argc > 2 ? std::atoi(argv[2]) : 1000);
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 2;
  if (count <= 0 || batch == 0 || rounds <= 0) {
    fmt::print(stderr, "usage: bench_posting [assets] [batch] [rounds]\n");
    return 2;
  }
  const fs::path dir =
      fs::temp_directory_path() / ("asset8-bench-posting-" + std::to_string(getpid()));
  fs::create_directories(dir);

  const std::vector<GeneratedAsset> assets = generate(count);
  std::vector<YearPosting> rows(assets.size());
  const CompanyParams company;

  double compute = 1e300, posting = 1e300, store = 1e300, plain = 1e300;
  int n = 0;
  for (int round = 0; round < rounds; ++round) {
    compute = std::min(
        compute, secondsOf([&] {
          for (size_t i = 0; i < assets.size(); ++i) {
            const GeneratedAsset& g = assets[i];
            rows[i] = postYear(g.figures, {g.depr, g.accDep, g.revTrans}, company, kPeriod);
          }
        }));
    {
      Company c(dir, n++);
      posting = std::min(posting, secondsOf([&] { postingRun(c.store(), assets, batch); }));
    }
    {
      Company c(dir, n++);
      store = std::min(store, secondsOf([&] { storeInsert(c.store(), rows, batch); }));
    }
    {
      Company c(dir, n++);
      const fs::path file = c.release();
      plain = std::min(plain, secondsOf([&] { plainInsert(file, rows, batch); }));
    }
  }
  fs::remove_all(dir);

  const double assetsN = static_cast<double>(count);
  const double rowsN = assetsN * 13;
  fmt::print(
      "{} assets, {} rows (12 DEPR + 1 FAACCDEP each), {} assets per transaction, best of {}\n",
      count, static_cast<long long>(rowsN), batch, rounds);
  fmt::print("  computation alone        {:10.0f} asset-years/s\n", assetsN / compute);
  fmt::print("  posting, rows written    {:10.0f} assets/s  {:10.0f} rows/s  {:6.2f} s\n",
             assetsN / posting, rowsN / posting, posting);
  fmt::print("  same rows via the store  {:10.0f} assets/s  {:10.0f} rows/s  {:6.2f} s\n",
             assetsN / store, rowsN / store, store);
  fmt::print("  plain bulk insert        {:10.0f} assets/s  {:10.0f} rows/s  {:6.2f} s\n",
             assetsN / plain, rowsN / plain, plain);
  fmt::print("  posting / plain insert   {:10.2f}\n", plain / posting);
  return 0;
}
