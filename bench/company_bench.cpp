// Creating a company from the template: the catalogue's Save, end to end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/catalogue.h"

namespace {

void BM_CreateCompany(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path home = fs::temp_directory_path() / ("asset8-bench-" + std::to_string(getpid()));
  fs::remove_all(home);
  asset8::app::Catalogue catalogue(asset8::app::Installation::open(home));
  int n = 0;
  for (auto _ : state) {
    catalogue.createCompany("B" + std::to_string(n++), "Benchmark Co", {});
  }
  fs::remove_all(home);
}
BENCHMARK(BM_CreateCompany)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
