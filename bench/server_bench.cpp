// The whole-register runs and the register's save, side by side on a company folder and on
// a PostgreSQL server, in one run so that both see the same machine at the same time:
//   1. the recalculation for the working period 201012 (the year's first posting) over
//      generated assets of mixed methods;
//   2. the new year's recalculation for 201112 (up to 27 rows per asset, counted as
//      written: scheduleRowsWritten);
//   3. the current-values run;
//   4. the import of new assets with their history ("Recalculate Accm.Depr ?"), from a
//      CSV file, starting in 2007, with a category, a location and a department each
//      (codes the import adds to their lists as it meets them);
//   5. the register's save of new assets, each its own transaction, as on the screen;
//   6. the plain bulk insert of the rows of run 2 through the store's own bulk path, the
//      yardstick of what the database takes at best: twelve DEPR, one FAACCDEP, twelve
//      COSTCTR and one CAP_ALLW row per asset, 1 000 assets per transaction.
// Runs 1 to 3 share one company, 4 and 5 start from empty companies of their own.
//
//   scripts/pg-test-server run build/bin/bench_server [assets=5000] [rounds=1]
//
// With several rounds the two stores are measured by turns, each round on fresh
// companies, and each line keeps its fastest round: on a machine shared with other work
// the slowest rounds say more about the neighbours than about the program.
//
// Without ASSET8_TEST_PG only the company folder is measured.

#include <fmt/core.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "app/session.h"
#include "core/ini.h"
#include "core/period.h"
#include "db/pg_store.h"
#include "generated_company.h"
#include "periods/calendar.h"
#include "register/asset_register.h"
#include "runs/current_values.h"
#include "runs/import.h"
#include "runs/recalculation.h"

namespace {

namespace fs = std::filesystem;
using namespace asset8;
using namespace asset8::bench;

struct Figures {
  Figure recalculation, newYear, currentValues, import, save, plain;
  double newYearRows = 0;
  std::vector<std::string> problems;

  // Each line's faster figure of this round and `other`.
  void keepFastest(const Figures& other) {
    if (other.newYear.rate() > newYear.rate()) newYearRows = other.newYearRows;
    for (auto line : {&Figures::recalculation, &Figures::newYear, &Figures::currentValues,
                      &Figures::import, &Figures::save, &Figures::plain})
      (this->*line).keepFaster(other.*line);
    problems.insert(problems.end(), other.problems.begin(), other.problems.end());
  }
};

// The [SERVER] settings of ORVEX.ini from a libpq connection string.
void writeServerIni(const fs::path& home, const std::string& info) {
  char* err = nullptr;
  PQconninfoOption* options = PQconninfoParse(info.c_str(), &err);
  if (!options) {
    fmt::print(stderr, "ASSET8_TEST_PG: {}\n", err ? err : "not a connection string");
    PQfreemem(err);
    std::exit(2);
  }
  IniFile ini;
  ini.set("SETTING", "CONNTYPE", "2");
  for (auto* o = options; o->keyword; ++o) {
    if (!o->val) continue;
    const std::string key = o->keyword;
    if (key == "host" || key == "hostaddr") ini.set("SERVER", "HOST", o->val);
    if (key == "port") ini.set("SERVER", "PORT", o->val);
    if (key == "dbname") ini.set("SERVER", "DATABASE", o->val);
    if (key == "user") ini.set("SERVER", "USER", o->val);
  }
  PQconninfoFree(options);
  fs::create_directories(home);
  ini.save(home / "ORVEX.ini");
}

std::string importNumber(int i) {
  std::string s = std::to_string(i);
  return "IM" + std::string(7 - s.size(), '0') + s;
}

app::CompanyConnection freshCompany(app::Catalogue& catalogue, const std::string& code) {
  catalogue.createCompany(code, "Benchmark Co",
                          {Date::fromYmd(2010, 1, 1), Date::fromYmd(2010, 12, 31)});
  return catalogue.openCompany(code);
}

std::unique_ptr<app::Session> sessionOn(db::Store& store, const std::string& code) {
  auto session = std::make_unique<app::Session>(store, code);
  session->setUser({"MASTER", app::UserKind::Master});
  session->setPeriod("201012");
  return session;
}

// The rows of the new year's run as a plain bulk insert through the store.
long long plainInsert(db::Store& store, int count) {
  const Date zero = Date::zero();
  long long rows = 0;
  for (int from = 0; from < count; from += 1000) {
    db::Transaction tx(store);
    for (int i = from; i < count && i < from + 1000; ++i) {
      const std::string no = number(i);
      for (int k = 1; k <= 12; ++k) {
        const std::string p = period::make(2011, k);
        db::Record d = store.newRecord("DEPR");
        d.set("ASSET_CODE", no);
        d.set("DISPOSE_DATE", zero);
        d.set("DISPOSE_PERIOD", std::string());
        d.set("YEAR", "2011");
        d.set("PERIOD", p);
        d.set("AMOUNT", Money::fromUnits(1000000 + i));
        for (const db::FieldName f : db::FieldNames{"AMT_CCA", "AMT_REPLACEMENT", "AMT_ADJUST",
                                                    "AMT_AFTERADJUST", "ADJUSTED_AMOUNT"})
          d.set(f, Money());
        d.set("IS_ADJUSTED", false);
        store.insert(d);
        db::Record c = store.newRecord("COSTCTR");
        c.set("ASSET_CODE", no);
        c.set("DISPOSE_DATE", zero);
        c.set("PERIOD", p);
        c.set("COST_CENTER", "CC1");
        c.set("PERCENT", 100.0);
        store.insert(c);
        rows += 2;
      }
      db::Record a = store.newRecord("FAACCDEP");
      a.set("ASSET_CODE", no);
      a.set("DISPOSE_DATE", zero);
      a.set("YEAR", "2011");
      a.set("ACC_DEP", Money::fromUnits(12000000 + i));
      a.set("ACC_ADJ_DEP", Money());
      store.insert(a);
      db::Record ca = store.newRecord("CAP_ALLW");
      ca.set("ASSET_NO", no);
      ca.set("DISPOSE_DATE", zero);
      ca.set("PERIOD", "201101");
      ca.set("CA_ANNUAL_ALW", Money::fromUnits(5000000 + i));
      store.insert(ca);
      rows += 2;
    }
    tx.commit();
  }
  return rows;
}

// One round on both stores; `round` tells the companies of each round apart on the server.
Figures measure(const fs::path& home, int count, int round) {
  const std::string suffix = round ? std::to_string(round) : "";
  Quiet quiet;
  SilentProgress silent;
  Figures out;
  app::Catalogue catalogue(app::Installation::open(home));
  auto problem = [&](const std::string& what, const std::string& why) {
    out.problems.push_back(what + ": " + why);
  };

  {
    app::CompanyConnection connection = freshCompany(catalogue, "BENCH" + suffix);
    db::Store& store = *connection.store;
    generate(store, count);
    auto fasys = store.first(db::Read{"FASYS"}).value();
    fasys.set("YEAR", "2011");
    fasys.setRowId(0);
    store.insert(fasys);
    periods::ensureCalendarForYear(store, 2011);
    auto session = sessionOn(store, "BENCH" + suffix);

    runs::RecalculationResult first, second;
    out.recalculation =
        measured(0, [&] { first = runs::runRecalculation(*session, quiet, silent, {}); });
    out.recalculation.items = static_cast<double>(first.recalculated);
    out.newYearRows = static_cast<double>(scheduleRowsWritten(store, [&] {
      out.newYear = measured(0, [&] {
        second = runs::runRecalculation(*session, quiet, silent, {"201112", true});
      });
    }));
    out.newYear.items = static_cast<double>(second.recalculated);
    if (!first.failed.empty()) problem("recalculation", first.failed.front().message);
    if (!second.failed.empty()) problem("new year", second.failed.front().message);
    out.currentValues = measured(count, [&] { runs::runCurrentValues(*session, quiet, silent); });
  }

  {
    app::CompanyConnection connection = freshCompany(catalogue, "IMPORT" + suffix);
    auto session = sessionOn(*connection.store, "IMPORT" + suffix);
    const fs::path csv = home / "assets.csv";
    {
      std::ofstream file(csv);
      file << "ASSET_NO,CATEGORY,LOCATION,DEPT,STD_METHOD,DEP_FACTOR,STD_ISPRORATE_FULL,"
              "PURCHASE_COST,START_DEPR\n";
      for (int i = 0; i < count; ++i)
        file << importNumber(i) << ",CAT" << i % 7 << ",LOC" << i % 13 << ",DEP" << i % 5
             << ",SLY,5,P," << Money::fromCents(600000 + i).toString(2) << ",2007"
             << (i % 9 + 1 < 10 ? "0" : "") << (i % 9 + 1) << "\n";
    }
    const auto source = runs::openCsvSource(csv);
    runs::ImportResult r;
    out.import = measured(0, [&] {
      r = runs::runImport(*session, quiet, silent, *source, {.limit = 0, .history = true});
    });
    out.import.items = static_cast<double>(r.imported);
    if (!r.ok()) problem("import", *r.error);
  }

  {
    app::CompanyConnection connection = freshCompany(catalogue, "SAVE" + suffix);
    auto session = sessionOn(*connection.store, "SAVE" + suffix);
    reg::AssetRegister assets(*session, quiet);
    out.save = measured(count, [&] {
      for (int i = 0; i < count; ++i) {
        reg::AssetEdit e = assets.startNew();
        assets.set(e, "ASSET_NO", number(i));
        assets.set(e, "STD_METHOD", "SLY");
        assets.set(e, "DEP_FACTOR", "5");
        assets.set(e, "STD_ISPRORATE_FULL", "P");
        assets.set(e, "PURCHASE_COST", Money::fromCents(600000 + i));
        assets.set(e, "START_DEPR", "201004");
        assets.save(e);
      }
    });
  }

  {
    app::CompanyConnection connection = freshCompany(catalogue, "PLAIN" + suffix);
    generate(*connection.store, count);
    connection.store->removeWhere("COSTCTR", {});
    long long rows = 0;
    out.plain = measured(0, [&] { rows = plainInsert(*connection.store, count); });
    out.plain.items = static_cast<double>(rows);
  }
  return out;
}

void printFigures(const char* where, const Figures& f) {
  auto line = [](const char* what, const Figure& x, const char* unit) {
    fmt::print("  {:<34} {:9.0f} {:<9} {:7.2f} s   processor {:7.2f} s\n", what, x.rate(), unit,
               x.seconds, x.cpu);
  };
  fmt::print("{}\n", where);
  line("recalculation 201012", f.recalculation, "assets/s");
  line("new year's recalculation 201112", f.newYear, "assets/s");
  fmt::print("  {:<34} {:9.0f} rows/s\n", "  the same in rows", f.newYearRows / f.newYear.seconds);
  line("current values", f.currentValues, "assets/s");
  line("import with history", f.import, "assets/s");
  line("register's save of new assets", f.save, "assets/s");
  line("plain bulk insert", f.plain, "rows/s");
  fmt::print("  {:<34} {:9.2f}\n", "new year's rows/s / plain rows/s",
             (f.newYearRows / f.newYear.seconds) / f.plain.rate());
  for (const auto& p : f.problems) fmt::print("  failed: {}\n", p);
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Sizes> sizes = sizesArgument(argc, argv, 5000, "bench_server");
  if (!sizes) return 2;
  const auto [count, rounds] = *sizes;
  const fs::path base =
      fs::temp_directory_path() / ("asset8-bench-server-" + std::to_string(getpid()));
  fs::remove_all(base);
  const char* server = std::getenv("ASSET8_TEST_PG");

  const bool withServer = server && *server;
  fmt::print("{} assets, {} round{}\n", count, rounds, rounds == 1 ? "" : "s (the fastest kept)");
  Figures folder, onServer;
  for (int round = 0; round < rounds; ++round) {
    const std::string suffix = std::to_string(round);
    folder.keepFastest(measure(base / ("folder" + suffix), count, round));
    if (withServer) {
      writeServerIni(base / ("server" + suffix), server);
      onServer.keepFastest(measure(base / ("server" + suffix), count, round));
    }
  }
  printFigures("company folder", folder);
  if (withServer) {
    printFigures("server", onServer);
    auto ratio = [](const char* what, const Figure& s, const Figure& f) {
      fmt::print("  {:<34} {:9.2f}\n", what, s.rate() / f.rate());
    };
    fmt::print("server / folder\n");
    ratio("recalculation", onServer.recalculation, folder.recalculation);
    ratio("new year's recalculation", onServer.newYear, folder.newYear);
    ratio("current values", onServer.currentValues, folder.currentValues);
    ratio("import with history", onServer.import, folder.import);
    ratio("register's save", onServer.save, folder.save);
    ratio("plain bulk insert", onServer.plain, folder.plain);
  } else {
    fmt::print("ASSET8_TEST_PG names no server: the company folder only\n");
  }
  fs::remove_all(base);
  return 0;
}
