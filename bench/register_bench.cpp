// The asset register's save, one asset at a time through the service: 10 000 new assets
// depreciating from the working year; the same 10 000 saved again for the working year;
// the 10 000 new assets entered in bulk by the import run; and their first save in the
// next year. Each save by hand is its own transaction, as the register screen does it; the
// import commits whole assets in batches, as the runs do.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/catalogue.h"
#include "app/session.h"
#include "register/asset_register.h"
#include "runs/import.h"

namespace {

namespace fs = std::filesystem;
using namespace asset8;

class Answers final : public Prompter {
 public:
  bool confirm(std::string_view, MessageKind) override { return false; }
  void message(std::string_view, MessageKind) override {}
  std::optional<std::string> ask(std::string_view, std::string_view, bool) override {
    return std::nullopt;
  }
};

// ASSET8_BENCH_ASSETS overrides the number, for profiling runs.
const int kAssets = [] {
  const char* n = std::getenv("ASSET8_BENCH_ASSETS");
  return n ? std::atoi(n) : 10000;
}();

struct Company {
  Company()
      : home(fs::temp_directory_path() / ("asset8-bench-register-" + std::to_string(getpid()))) {
    fs::remove_all(home);
    catalogue = std::make_unique<app::Catalogue>(app::Installation::open(home));
    catalogue->createCompany("BENCH", "Benchmark Co",
                             {Date::fromYmd(2010, 1, 1), Date::fromYmd(2010, 12, 31)});
    connection = catalogue->openCompany("BENCH");
    session = std::make_unique<app::Session>(*connection.store, "BENCH");
    session->setUser({"MASTER", app::UserKind::Master});
    session->setPeriod("201012");
    reg = std::make_unique<reg::AssetRegister>(*session, answers);
  }
  ~Company() {
    reg.reset();
    session.reset();
    connection = {};
    catalogue.reset();
    fs::remove_all(home);
  }

  fs::path home;
  std::unique_ptr<app::Catalogue> catalogue;
  app::CompanyConnection connection;
  std::unique_ptr<app::Session> session;
  Answers answers;
  std::unique_ptr<reg::AssetRegister> reg;
};

std::string number(int i) {
  std::string s = std::to_string(i);
  return "FA" + std::string(6 - s.size(), '0') + s;
}

// The benchmark's assets, each entered and saved by itself as on the register screen:
// straight line over five years from 201004, prorated.
void saveNewAssets(Company& c) {
  for (int i = 0; i < kAssets; ++i) {
    reg::AssetEdit e = c.reg->startNew();
    c.reg->set(e, "ASSET_NO", number(i));
    c.reg->set(e, "STD_METHOD", "SLY");
    c.reg->set(e, "DEP_FACTOR", "5");
    c.reg->set(e, "STD_ISPRORATE_FULL", "P");
    c.reg->set(e, "PURCHASE_COST", Money::fromCents(600000 + i));
    c.reg->set(e, "START_DEPR", "201004");
    c.reg->save(e);
  }
}

void countAssets(benchmark::State& state) {
  state.counters["assets/s"] =
      benchmark::Counter(static_cast<double>(kAssets) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void BM_SaveNewAssets(benchmark::State& state) {
  Company c;
  for (auto _ : state) {
    saveNewAssets(c);
  }
  countAssets(state);
}
BENCHMARK(BM_SaveNewAssets)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_SaveStoredAssets(benchmark::State& state) {
  Company c;
  saveNewAssets(c);
  for (auto _ : state) {
    for (int i = 0; i < kAssets; ++i) c.reg->recompute(reg::AssetKey::live(number(i)), false);
  }
  countAssets(state);
}
BENCHMARK(BM_SaveStoredAssets)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The same new assets entered in bulk: the import run reads them from a CSV file and saves
// each through the register, committing whole assets in batches.
void BM_ImportNewAssets(benchmark::State& state) {
  Company c;
  const fs::path csv = c.home / "assets.csv";
  {
    std::ofstream out(csv);
    out << "ASSET_NO,STD_METHOD,DEP_FACTOR,STD_ISPRORATE_FULL,PURCHASE_COST,START_DEPR\n";
    for (int i = 0; i < kAssets; ++i)
      out << number(i) << ",SLY,5,P," << Money::fromCents(600000 + i).toString(2) << ",201004\n";
  }
  const auto source = runs::openCsvSource(csv);
  SilentProgress progress;
  for (auto _ : state) {
    const runs::ImportResult r = runs::runImport(*c.session, c.answers, progress, *source, {});
    if (!r.ok() || r.imported != kAssets) state.SkipWithError(r.error.value_or("short").c_str());
  }
  countAssets(state);
}
BENCHMARK(BM_ImportNewAssets)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The first save of each asset in a new year: twelve charges, the brought-forward row, the
// year's split and its capital allowance row written for every asset.
void BM_SaveIntoNewYear(benchmark::State& state) {
  Company c;
  saveNewAssets(c);
  auto fasys = c.connection.store->first(db::Read{"FASYS"});
  fasys->set("YEAR", "2011");
  fasys->setRowId(0);
  c.connection.store->insert(*fasys);
  c.session->setPeriod("201101");
  for (auto _ : state) {
    for (int i = 0; i < kAssets; ++i) c.reg->recompute(reg::AssetKey::live(number(i)), false);
  }
  countAssets(state);
}
BENCHMARK(BM_SaveIntoNewYear)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
