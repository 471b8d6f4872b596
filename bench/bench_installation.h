#pragma once

// The set-up most benchmarks share: the asset count from the command line, and a
// temporary installation holding the company BENCH (financial year 2010) with that many
// generated assets, removed again when the benchmark ends.

#include <fmt/core.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "app/catalogue.h"
#include "generated_company.h"

namespace asset8::bench {

// The first argument as a positive whole number of assets, or `fallback` without one; any
// other text ends the benchmark with its usage line.
inline int assetCount(int argc, char** argv, std::string_view name, int fallback = 100000) {
  if (argc < 2) return fallback;
  const std::string_view arg = argv[1];
  int count = 0;
  const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), count);
  if (ec != std::errc() || end != arg.data() + arg.size() || count <= 0) {
    fmt::print(stderr, "usage: {} [assets]\n", name);
    std::exit(2);
  }
  return count;
}

class BenchInstallation {
 public:
  // `name` tells the folder apart from other benchmarks' running at the same time.
  BenchInstallation(std::string_view name, int assets)
      : home_(std::filesystem::temp_directory_path() /
              fmt::format("asset8-bench-{}-{}", name, getpid())) {
    std::filesystem::remove_all(home_);
    catalogue_ = std::make_unique<app::Catalogue>(app::Installation::open(home_));
    catalogue_->createCompany("BENCH", "Benchmark Co",
                              {Date::fromYmd(2010, 1, 1), Date::fromYmd(2010, 12, 31)});
    app::CompanyConnection connection = catalogue_->openCompany("BENCH");
    generate(*connection.store, assets);
  }
  ~BenchInstallation() {
    catalogue_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }
  BenchInstallation(const BenchInstallation&) = delete;
  BenchInstallation& operator=(const BenchInstallation&) = delete;

  const std::filesystem::path& home() const { return home_; }
  app::Catalogue& catalogue() { return *catalogue_; }

 private:
  std::filesystem::path home_;
  std::unique_ptr<app::Catalogue> catalogue_;
};

}  // namespace asset8::bench
