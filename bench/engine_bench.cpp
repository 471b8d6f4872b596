// Posting one year for a company of generated assets, computation alone: the figures
// and rows a posting run would write, without the store.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/period.h"
#include "engine/calculators.h"
#include "engine/schedule.h"

namespace {

using namespace asset8;
using namespace asset8::engine;

// One asset's figures together with the rows already on file that `postYear` reads: DEPR, FAACCDEP
// and revaluation transactions.
struct GeneratedAsset {
  AssetFigures figures;
  std::vector<DeprRow> depr;
  std::vector<AccDepRow> accDep;
  std::vector<RevTransRow> revTrans;
};

constexpr int kYear = 2012;

std::vector<GeneratedAsset> generate(int count) {
  // The fixed seed gives the same assets on every run, so results can be compared between runs.
  std::mt19937 rng(8);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // SLY and SLM are listed twice, so `pick(0, 4)` chooses each with 2 in 5 odds and SLP with 1 in
  // 5.
  const char* methods[] = {"SLY", "SLP", "SLM", "SLY", "SLM"};
  std::vector<GeneratedAsset> assets(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    GeneratedAsset& g = assets[static_cast<size_t>(i)];
    AssetFigures& a = g.figures;
    a.ASSET_NO = "FA" + std::to_string(100000 + i);
    a.STD_METHOD = methods[pick(0, 4)];
    // SLM is always "P"; the other methods get "P" when `pick(0, 2)` is nonzero (2 in 3) and "F"
    // otherwise.
    a.STD_ISPRORATE_FULL = a.STD_METHOD == "SLM" || pick(0, 2) ? "P" : "F";
    // The factor's range depends on the method: 12 to 120 for SLM, 5 to 50 for SLP, and 2 to 10
    // for SLY.
    a.DEP_FACTOR = a.STD_METHOD == "SLM"   ? pick(12, 120)
                   : a.STD_METHOD == "SLP" ? pick(5, 50)
                                           : pick(2, 10);
    a.START_DEPR = period::make(pick(2005, 2012), pick(1, 12));
    a.START_REV_DEP = "000000";
    a.PURCHASE_COST = Money::fromCents(pick(10000, 100000000));
    a.TOTAL_COST = a.PURCHASE_COST;
    // One asset in four (`pick(0, 3) == 0`) gets a residual.
    if (pick(0, 3) == 0) a.RESIDUAL = Money::fromCents(a.PURCHASE_COST.units() / 100 / 20);
    // One asset in ten is revalued, with revaluation depreciation starting in some month of the
    // year before.
    if (pick(0, 9) == 0) {
      a.STD_REVALUE = Money::fromCents(pick(1000, 1000000));
      a.START_REV_DEP = period::make(kYear - 1, pick(1, 12));
    }
    a.RETIRE_DATE =
        endPeriodOf(a.START_DEPR, a.STD_ISPRORATE_FULL == "P", a.DEP_FACTOR, a.STD_METHOD);
    // The year has been posted before: its twelve rows and both FAACCDEP rows exist.
    const std::string year = period::yearText(kYear);
    for (int k = 1; k <= 12; ++k) {
      DeprRow r;
      r.ASSET_CODE = a.ASSET_NO;
      r.YEAR = year;
      r.PERIOD = period::make(kYear, k);
      r.AMOUNT = Money::fromCents(pick(0, 100000));
      // `k` never exceeds 12, so `i * 100 + k` never repeats across assets; for example, asset 3
      // in period 5 gets 305.
      r.ID = i * 100 + k;
      g.depr.push_back(r);
    }
    const Money before = Money::fromCents(a.PURCHASE_COST.units() / 100 / pick(2, 5));
    g.accDep.push_back({a.ASSET_NO, Date(), period::yearText(kYear - 1), before, Money()});
    g.accDep.push_back({a.ASSET_NO, Date(), year, before, Money()});
    // One asset in twenty gets a revaluation transaction in the posted year.
    if (pick(0, 19) == 0) {
      RevTransRow t;
      t.ASSET_NO = a.ASSET_NO;
      t.ASSET_NO_SUB = "1";
      t.YEAR = year;
      t.PERIOD = period::make(kYear, pick(1, 12));
      t.REV_AMOUNT = Money::fromCents(pick(-50000, 500000));
      t.NUMMTH = pick(0, 24);
      g.revTrans.push_back(t);
    }
  }
  return assets;
}

void BM_PostYear(benchmark::State& state) {
  // The assets are generated before the timed loop, so only the posting is measured.
  const auto assets = generate(static_cast<int>(state.range(0)));
  const CompanyParams company;
  // The period posted is June of `kYear`, "201206" if `period::make` joins the year and a
  // two-digit month.
  const std::string p = period::make(kYear, 6);
  for (auto _ : state) {
    for (const GeneratedAsset& g : assets) {
      YearPosting out = postYear(g.figures, {g.depr, g.accDep, g.revTrans}, company, p);
      benchmark::DoNotOptimize(out);
    }
  }
  // Items are iterations times assets, so the reported rate is in asset-years per second.
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetLabel("asset-years");
}
BENCHMARK(BM_PostYear)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
