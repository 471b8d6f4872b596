// The register screen's pick list on 100 000 generated assets: the model opened (its first
// page read), scrolled a few pages, and searched as a user types, by number and by name.
// Each keystroke reads the list again from its first entry.
#include <fmt/core.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/catalogue.h"
#include "app/session.h"
#include "generated_company.h"
#include "gui/register/asset_pick_model.h"

namespace {

namespace fs = std::filesystem;
using namespace asset8;

// ASSET8_BENCH_ASSETS overrides the number, for profiling runs.
const int kAssets = [] {
  const char* n = std::getenv("ASSET8_BENCH_ASSETS");
  return n ? std::atoi(n) : 100000;
}();

// Milliseconds per keystroke of typing `text` into the search, one character at a time.
double typing(gui::AssetPickModel& model, reg::PickOrder order, const std::string& text,
              int* rows) {
  // Each prefix of text is set as the query in turn, as if typed: for "ZZ" the calls are "Z" then
  // "ZZ", and only the time of the setQuery calls is added up.
  double total = 0;
  for (size_t n = 1; n <= text.size(); ++n)
    total += bench::secondsOf([&] { model.setQuery(order, text.substr(0, n)); });
  *rows = model.rowCount();
  // The summed seconds become milliseconds a keystroke: 0.2 s over an 8-character text gives 200 /
  // 8 = 25 ms. The row count is the one left by the final prefix.
  return total * 1000 / static_cast<double>(text.size());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // A folder per process id keeps runs that go on at the same time apart. Removing it first clears
  // whatever an earlier process with the same id left there.
  const fs::path home =
      fs::temp_directory_path() / ("asset8-bench-screen-" + std::to_string(getpid()));
  fs::remove_all(home);
  {
    app::Catalogue catalogue(app::Installation::open(home));
    catalogue.createCompany("BENCH", "Benchmark Co",
                            {Date::fromYmd(2010, 1, 1), Date::fromYmd(2010, 12, 31)});
    app::CompanyConnection connection = catalogue.openCompany("BENCH");
    app::Session session(*connection.store, "BENCH");
    session.setUser({"MASTER", app::UserKind::Master});
    session.setPeriod("201012");
    // Generation is timed on its own and finishes before show(), so none of the pick-list timings
    // below include it.
    const double made = bench::secondsOf([&] { bench::generate(*connection.store, kAssets); });
    session.show();
    fmt::print("{} assets generated in {:.1f} s\n", kAssets, made);

    gui::AssetPickModel model(session);
    double cpu = 0;
    const double opened =
        bench::secondsOf([&] { model.setQuery(reg::PickOrder::Number, ""); }, &cpu);
    fmt::print("open, by number:  first page of {} rows in {:.1f} ms (cpu {:.1f} ms)\n",
               model.rowCount(), opened * 1000, cpu * 1000);
    const double scrolled = bench::secondsOf([&] {
      for (int i = 0; i < 10; ++i) model.fetchMore({});
    });
    // Ten fetchMore calls add to the first page. The scroll time in seconds × 1000 / 10 pages
    // gives scrolled × 100 ms a page, and rowCount now covers the first page and the ten more.
    fmt::print("scroll:           10 more pages ({} rows) in {:.1f} ms, {:.2f} ms a page\n",
               model.rowCount(), scrolled * 1000, scrolled * 100);
    const double byName = bench::secondsOf([&] { model.setQuery(reg::PickOrder::Name, ""); });
    fmt::print("open, by name:    first page in {:.1f} ms\n", byName * 1000);

    int rows = 0;
    // This is the string bench::number gives for index kAssets − 7, so index 99 993 with the
    // default count. The same string is printed below.
    double ms = typing(model, reg::PickOrder::Number, bench::number(kAssets - 7), &rows);
    fmt::print("number search:    '{}' typed, {:.1f} ms a keystroke, {} row(s) at the end\n",
               bench::number(kAssets - 7), ms, rows);
    ms = typing(model, reg::PickOrder::Number, "ZZ", &rows);
    fmt::print("number search:    'ZZ' (no match) typed, {:.1f} ms a keystroke, {} rows\n", ms,
               rows);
    // The name searched for is "asset " followed by the number of the middle index, 50 000 by
    // default.
    const std::string name = "asset " + bench::number(kAssets / 2);
    ms = typing(model, reg::PickOrder::Name, name, &rows);
    fmt::print("name search:      '{}' typed, {:.1f} ms a keystroke, {} row(s) at the end\n", name,
               ms, rows);
    ms = typing(model, reg::PickOrder::Name, "pump", &rows);
    fmt::print("name search:      'pump' (no match) typed, {:.1f} ms a keystroke, {} rows\n", ms,
               rows);
  }
  // The folder is removed only after the inner block has closed, so the model, session, connection
  // and catalogue are already destroyed.
  fs::remove_all(home);
  return 0;
}
