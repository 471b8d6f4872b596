// A saved query over a company of generated assets: the preview's count of the matching
// assets and the control centre's selection with the query in force, each timed as a user
// waits for it.
//
//   bench_query [assets=100000]

#include <fmt/core.h>

#include "app/session.h"
#include "bench_installation.h"
#include "query/apply.h"
#include "query/queries.h"

int main(int argc, char** argv) {
  using namespace asset8;
  using namespace asset8::bench;
  const int count = assetCount(argc, argv, "bench_query");
  BenchInstallation installation("query", count);
  {
    app::CompanyConnection connection = installation.catalogue().openCompany("BENCH");
    db::Store& store = *connection.store;
    app::Session session(store, "BENCH");
    session.setUser({"MASTER", app::UserKind::Master});
    session.setPeriod("201012");
    session.show();

    // Machines and vehicles bought from 2008 on, costing over 100 000.
    auto line = [](int no, const char* op, const char* value, const char* relation,
                   const char* open = "", const char* close = "") {
      query::QueryLine l;
      l.fieldNo = no;
      l.op = op;
      l.value = value;
      l.relation = relation;
      l.status = open;
      l.status2 = close;
      return l;
    };
    query::QueryBookStore book(store, query::QueryBook::Saved);
    book.save({"BENCH", "Machines and vehicles"},
              {line(9, "=", "MACH", "OR", "("), line(9, "=", "VEH", "AND", "", ")"),
               line(7, ">=", "01/01/2008", "AND"), line(18, ">", "100000", "")});
    Quiet quiet;
    SilentProgress silent;
    std::size_t matches = 0;
    double cpu = 0;
    const double preview = secondsOf(
        [&] { matches = query::previewQuery(session, book.lines("BENCH"), quiet, silent).size(); },
        &cpu);
    fmt::print("{} assets: the preview found {} matches in {:.3f} s ({:.3f} s cpu)\n", count,
               matches, preview, cpu);
    const double applied =
        secondsOf([&] { query::applySavedQuery(session, "BENCH", quiet, silent); }, &cpu);
    fmt::print("query put in force, {} assets selected, in {:.3f} s ({:.3f} s cpu)\n",
               session.selectedCount(), applied, cpu);
  }
  return 0;
}
