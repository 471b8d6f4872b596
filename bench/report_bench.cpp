// The four standard reports over a company of generated assets, recalculated to its
// working period 201012: each report timed as a user waits for it (its figures read and
// worked out, the document made, the file written), to CSV and to PDF.
//
//   bench_reports [assets=100000]

#include <fmt/core.h>

#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>

#include "app/session.h"
#include "bench_installation.h"
#include "periods/calendar.h"
#include "reports/catalog.h"
#include "reports/render.h"
#include "runs/recalculation.h"

namespace {

namespace fs = std::filesystem;
using namespace asset8;
using namespace asset8::bench;

// Remembers the size of the last thing started: the writer of a PDF starts with its pages.
class Counting final : public Progress {
 public:
  // Only the latest total is kept. Each case gets a fresh Counting, so a CSV case never sees the
  // page count of the PDF before it.
  void start(long total, std::string_view) override { last = total; }
  bool step(std::string_view) override { return true; }
  void finish() override {}
  long last = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const int count = assetCount(argc, argv, "bench_reports");
  // Offscreen is set only when the variable is unset, so a caller's choice stands. It has to be in
  // place before QGuiApplication is built.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // With a count of one, Qt sees just the program name and not the asset count argument.
  int qtArgc = 1;
  QGuiApplication qapp(qtArgc, argv);
  BenchInstallation installation("reports", count);
  {
    app::CompanyConnection connection = installation.catalogue().openCompany("BENCH");
    db::Store& store = *connection.store;
    // One CODE record is inserted for each generated category, with category "CAT" and a readable
    // description, before the session is made.
    for (const char* code : kGeneratedCategories) {
      db::Record c = store.newRecord("CODE");
      c.set("CODE", code);
      c.set("CATEGORY", "CAT");
      c.set("DESC", std::string("Category ") + code);
      store.insert(c);
    }
    app::Session session(store, "BENCH");
    session.setUser({"MASTER", app::UserKind::Master});
    session.setPeriod("201012");
    session.show();
    Quiet quiet;
    SilentProgress silent;
    // The recalculation to 201012 comes first so the reports read that period's figures. Its time
    // is printed separately and stays out of every report's seconds.
    const double recalc = secondsOf([&] { runs::runRecalculation(session, quiet, silent, {}); });
    fmt::print("{} assets, recalculated to 201012 in {:.1f} s\n\n", count, recalc);
    fmt::print("{:<8} {:>6} {:>10} {:>10} {:>8} {:>10}\n", "report", "format", "seconds", "cpu s",
               "pages", "pages/s");

    struct Case {
      const char* code;
      reports::Format format;
      const char* ext;
    };
    // Each report appears twice, CSV then PDF. produceReport runs inside the timing for both, so
    // each row includes reading and working out the figures again.
    const Case cases[] = {
        {"FINREP", reports::Format::Csv, "csv"}, {"FINREP", reports::Format::Pdf, "pdf"},
        {"NDEPR", reports::Format::Csv, "csv"},  {"NDEPR", reports::Format::Pdf, "pdf"},
        {"NEADD", reports::Format::Csv, "csv"},  {"NEADD", reports::Format::Pdf, "pdf"},
        {"CAT", reports::Format::Csv, "csv"},    {"CAT", reports::Format::Pdf, "pdf"},
    };
    for (const Case& c : cases) {
      reports::ReportRequest request;
      request.code = c.code;
      request.allCategories = true;
      Counting progress;
      double cpu = 0;
      // Files are named by code and extension, e.g. FINREP.pdf, so the two formats of one report
      // don't overwrite each other.
      const fs::path file = installation.home() / (std::string(c.code) + "." + c.ext);
      const double seconds = secondsOf(
          [&] {
            const auto doc = reports::produceReport(session, request, progress);
            reports::writeReport(*doc, c.format, file, progress);
          },
          &cpu);
      // Pages are counted only for PDF, and a zero leaves both columns blank. For example, 400
      // pages in 2.0 s print 200 pages/s.
      const long pages = c.format == reports::Format::Pdf ? progress.last : 0;
      fmt::print("{:<8} {:>6} {:>10.2f} {:>10.2f} {:>8} {:>10}\n", c.code, c.ext, seconds, cpu,
                 pages ? std::to_string(pages) : "",
                 pages ? fmt::format("{:.0f}", static_cast<double>(pages) / seconds) : "");
    }
  }
  return 0;
}
