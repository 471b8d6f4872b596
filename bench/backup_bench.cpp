// Backup and restore of a company of generated assets (with their cost-centre rows): the
// time of each, the rows and the archive's size.
//
//   bench_backup [assets=100000]

#include <fmt/core.h>

#include <filesystem>

#include "bench_installation.h"
#include "utilities/company_archive.h"

// The block inside `main` closes before `return 0`, so the catalogue reference, manifest and
// progress go out of use while `installation` still holds the folder, which is removed when `main`
// ends.
int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace asset8;
  using namespace asset8::bench;
  // Without an argument this is 100000; text that is not a positive whole number prints the usage
  // line and exits with status 2.
  const int count = assetCount(argc, argv, "bench_backup");
  BenchInstallation installation("backup", count);
  const std::string password = "benchmark archive password";
  {
    app::Catalogue& catalogue = installation.catalogue();
    const fs::path archive = installation.home() / "BENCH.ZIP";
    SilentProgress progress;
    utilities::Manifest m;
    double cpu = 0;
    // `secondsOf` returns wall-clock seconds and writes the processor seconds into `cpu`.
    const double backup = secondsOf(
        [&] { m = utilities::backupCompany(catalogue, "BENCH", archive, password, progress); },
        &cpu);
    std::int64_t rows = 0;
    // The manifest's per-table row counts are summed, so the line reports the total rows over all
    // tables.
    for (const auto& t : m.tables) rows += t.rows;
    fmt::print(
        "backup : {} assets, {} rows in {} tables, {:.2f} s ({:.2f} s cpu), archive {:.1f} MB\n",
        count, rows, m.tables.size(), backup, cpu,
        static_cast<double>(fs::file_size(archive)) / 1e6);
    // The restore goes back into the same company code with the same archive and password; `cpu`
    // is overwritten with the restore's own processor seconds.
    const double restore = secondsOf(
        [&] { utilities::restoreCompany(catalogue, "BENCH", archive, password, progress); }, &cpu);
    fmt::print("restore: {:.2f} s ({:.2f} s cpu)\n", restore, cpu);
  }
  return 0;
}
