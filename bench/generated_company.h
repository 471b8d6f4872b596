#pragma once

// A company of generated assets for the benchmarks: mixed methods (straight line by years,
// by percent, by months, a few not capitalised) and conventions, purchases from 2006 to
// 2010, six categories, each asset with its cost-centre split of 2010. The rows are written
// straight into the company, as an import of old data leaves them: no schedule yet.

#include <fmt/core.h>

#include <charconv>
#include <chrono>
#include <ctime>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/period.h"
#include "core/prompter.h"
#include "db/store.h"
#include "engine/calculators.h"

namespace asset8::bench {

using Clock = std::chrono::steady_clock;

inline constexpr const char* kGeneratedCategories[] = {"MACH", "VEH",  "FURN",
                                                       "COMP", "BLDG", "OFF"};

// Answers every question No and tells nothing.
class Quiet final : public Prompter {
 public:
  bool confirm(std::string_view, MessageKind) override { return false; }
  void message(std::string_view, MessageKind) override {}
  std::optional<std::string> ask(std::string_view, std::string_view, bool) override {
    return std::nullopt;
  }
};

// Wall-clock seconds of the work; `cpu` gets the processor seconds it took, which on a
// machine shared with other work is the better guide to what the run costs.
inline double secondsOf(const std::function<void()>& work, double* cpu = nullptr) {
  const auto t0 = Clock::now();
  const std::clock_t c0 = std::clock();
  work();
  if (cpu) *cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The schedule rows `run` writes: those it adds to DEPR, FAACCDEP, COSTCTR and CAP_ALLW,
// and the asset rows whose values it changes. Counted around the run, not within it.
inline long long scheduleRowsWritten(db::Store& store, const std::function<void()>& run) {
  const char* const added[] = {"DEPR", "FAACCDEP", "COSTCTR", "CAP_ALLW"};
  const db::Read assets{"ASSET", {}, {"ASSET_NO", "DISPOSE_DATE", "DISPOSE_PERIOD"}};
  long long rows = 0;
  for (const char* table : added) rows -= store.count(table, {});
  const std::vector<db::Record> before = store.read(assets);
  run();
  for (const char* table : added) rows += store.count(table, {});
  const std::vector<db::Record> after = store.read(assets);
  for (size_t i = 0; i < before.size() && i < after.size(); ++i)
    rows += before[i].values() != after[i].values();
  return rows;
}

// The command line's argument `index` as a count of at least 1, `fallback` when it is not
// given; 0 for anything else (not a whole number, out of range), for the caller to refuse.
inline int countArgument(int argc, char** argv, int index, int fallback) {
  if (argc <= index) return fallback;
  const std::string_view text = argv[index];
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value > 0 ? value : 0;
}

// The command line of a benchmark over generated assets: [assets] [rounds], each a count
// of at least 1. Anything else prints the usage line and gives nothing.
struct Sizes {
  int assets = 0;
  int rounds = 0;
};
inline std::optional<Sizes> sizesArgument(int argc, char** argv, int assets,
                                          std::string_view program) {
  const Sizes sizes{countArgument(argc, argv, 1, assets), countArgument(argc, argv, 2, 1)};
  if (sizes.assets > 0 && sizes.rounds > 0) return sizes;
  fmt::print(stderr, "usage: {} [assets] [rounds]\n", program);
  return std::nullopt;
}

// What one measured operation took: wall-clock and processor seconds, and how many items
// (assets or rows) it did.
struct Figure {
  double seconds = 0;
  double cpu = 0;
  double items = 0;
  double rate() const { return seconds > 0 ? items / seconds : 0; }
  double cpuRate() const { return cpu > 0 ? items / cpu : 0; }
  // Keeps `other` when it went faster: of several rounds on a machine shared with other
  // work, the fastest says the most about the program.
  void keepFaster(const Figure& other) {
    if (other.rate() > rate()) *this = other;
  }
};

// `work`, timed into a figure of `items` items.
inline Figure measured(double items, const std::function<void()>& work) {
  Figure f;
  f.items = items;
  f.seconds = secondsOf(work, &f.cpu);
  return f;
}

inline std::string number(int i) {
  std::string s = std::to_string(i);
  return "FA" + std::string(7 - s.size(), '0') + s;
}

// Assets written straight into the company, as an import of old data leaves them: the
// row and the split of the working year, no schedule yet.
inline int generate(db::Store& store, int count) {
  std::mt19937 rng(8);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const char* methods[] = {"SLY", "SLP", "SLM", "SLY", "SLM"};
  int nonCapitalised = 0;
  db::Transaction tx(store);
  for (int i = 0; i < count; ++i) {
    db::Record a = store.newRecord("ASSET");
    const std::string no = number(i);
    const bool nc = pick(0, 49) == 0;
    nonCapitalised += nc;
    const std::string method = nc ? "NC" : methods[pick(0, 4)];
    const std::string convention = method == "SLM" || pick(0, 2) ? "P" : "F";
    const double factor = method == "NC"    ? 0
                          : method == "SLM" ? pick(12, 120)
                          : method == "SLP" ? pick(5, 50)
                                            : pick(2, 10);
    const std::string start = period::make(pick(2006, 2010), pick(1, 12));
    const Money cost = Money::fromCents(pick(10000, 100000000));
    a.set("ASSET_NO", no);
    a.set("DISPOSE_DATE", Date::zero());
    a.set("DISPOSE_PERIOD", std::string());
    a.set("ASSET_FLAG", nc ? "N" : "A");
    a.set("ASSET_NAME", "Generated asset " + no);
    a.set("PURCHASE_DATE", Date::fromYmd(period::yearOf(start), period::numberOf(start), 1));
    a.set("COST_CTR", "CC1");
    a.set("CATEGORY",
          kGeneratedCategories[static_cast<size_t>(i) % std::size(kGeneratedCategories)]);
    a.set("STD_METHOD", method);
    a.set("STD_ISPRORATE_FULL", convention);
    a.set("DEP_FACTOR", factor);
    a.set("PURCHASE_COST", cost);
    a.set("INSTALL_COST", Money());
    a.set("TOTAL_COST", cost);
    a.set("RESIDUAL", pick(0, 3) == 0 ? Money::fromCents(cost.units() / 100 / 20) : Money());
    a.set("START_DEPR", start);
    a.set("START_REV_DEP", "000000");
    a.set("RETIRE_DATE", engine::endPeriodOf(start, convention == "P", factor, method));
    a.set("QUANTITY", 1.0);
    a.set("EXCHANGE_RATE", Money::fromUnits(Money::kScale));
    store.insert(a);
    if (nc) continue;
    for (int k = 1; k <= 12; ++k) {
      db::Record c = store.newRecord("COSTCTR");
      c.set("ASSET_CODE", no);
      c.set("DISPOSE_DATE", Date::zero());
      c.set("PERIOD", period::make(2010, k));
      c.set("COST_CENTER", "CC1");
      c.set("PERCENT", 100.0);
      store.insert(c);
    }
  }
  tx.commit();
  return nonCapitalised;
}

}  // namespace asset8::bench
