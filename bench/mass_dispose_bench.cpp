// Mass disposal of 10 000 assets (or the number given) of one company into another: each
// asset disposed of whole in the open company and re-created in the destination at its net
// book value through the register, with the export files. On company folders, and on the
// server named by ASSET8_TEST_PG when there is one:
//
//   build/bin/bench_mass_dispose [assets]
//   scripts/pg-test-server run build/bin/bench_mass_dispose [assets]
//
// The assets are generated with their schedule of 2010 (a recalculation of 201012 before
// the clock starts); the disposal is of 201012, so that only the assets that start in it
// are skipped.
#include <fmt/core.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/catalogue.h"
#include "app/installation.h"
#include "core/ini.h"
#include "generated_company.h"
#include "runs/recalculation.h"
#include "support/test_server.h"
#include "utilities/mass_disposal.h"

namespace fs = std::filesystem;
using namespace asset8;
using namespace asset8::bench;

namespace {

class Yes final : public Prompter {
 public:
  bool confirm(std::string_view, MessageKind) override { return true; }
  void message(std::string_view, MessageKind) override {}
  std::optional<std::string> ask(std::string_view, std::string_view, bool) override {
    return std::nullopt;
  }
};

struct Figures {
  double wall = 0;
  double cpu = 0;
  utilities::MassDisposeResult result;
};

Figures run(const fs::path& home, int count) {
  Figures out;
  app::Catalogue catalogue(app::Installation::open(home));
  for (const char* code : {"BENCH", "DEST"})
    catalogue.createCompany(code, code, {Date::fromYmd(2010, 1, 1), Date::fromYmd(2010, 12, 31)});
  app::CompanyConnection connection = catalogue.openCompany("BENCH");
  db::Store& store = *connection.store;
  generate(store, count);
  app::Session session(store, "BENCH");
  session.setUser({"MASTER", app::UserKind::Master});
  session.setPeriod("201012");
  Quiet quiet;
  SilentProgress silent;
  runs::runRecalculation(session, quiet, silent, {});

  utilities::MassDisposeRequest request;
  for (int i = 0; i < count; ++i) request.lines.push_back({"DEST", number(i)});
  request.date = Date::fromYmd(2010, 12, 15);
  request.period = "201012";
  request.destinations = {{"DEST", true}};
  request.outDir = home;
  Yes yes;
  out.wall = secondsOf(
      [&] {
        out.result = utilities::massDispose(session, catalogue, request, yes, silent,
                                            [](const std::string&) {});
      },
      &out.cpu);
  return out;
}

void report(const char* where, int count, const Figures& f) {
  fmt::print(
      "{:<16} {} assets: disposed {}, created {}, skipped {}, failed {}   {:6.2f} s "
      "({:5.0f} assets/s)   processor {:6.2f} s\n",
      where, count, f.result.disposed, f.result.created, f.result.skipped, f.result.failures.size(),
      f.wall, static_cast<double>(f.result.disposed) / f.wall, f.cpu);
  if (!f.result.failures.empty()) fmt::print("  first failure: {}\n", f.result.failures.front());
}

}  // namespace

int main(int argc, char** argv) {
  const int count = countArgument(argc, argv, 1, 10000);
  if (count <= 0) {
    fmt::print(stderr, "usage: bench_mass_dispose [assets]\n");
    return 2;
  }
  const fs::path base =
      fs::temp_directory_path() / ("asset8-bench-mass-" + std::to_string(getpid()));
  fs::remove_all(base);
  {
    const fs::path home = base / "folder";
    fs::create_directories(home);
    report("company folders", count, run(home, count));
  }
  if (const auto server = testing::testServerInfo()) {
    const fs::path home = base / "server";
    fs::create_directories(home);
    testing::ServerDatabase database(*server);
    IniFile ini;
    ini.set("SETTING", "CONNTYPE", "2");
    ini.set("SERVER", "HOST", database.parts().host);
    ini.set("SERVER", "PORT", database.parts().port);
    ini.set("SERVER", "DATABASE", database.parts().database);
    ini.set("SERVER", "USER", database.parts().user);
    ini.save(home / "ORVEX.ini");
    report("server", count, run(home, count));
  } else {
    fmt::print("server           skipped: ASSET8_TEST_PG names no server\n");
  }
  fs::remove_all(base);
  return 0;
}
