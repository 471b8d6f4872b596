// The reports from the command line: `report list`, and one command per report code that
// takes the options of the report's print dialog and writes the report to a file.
#include <fmt/core.h>
#include <unistd.h>

#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "cli/context.h"
#include "cli/progress.h"
#include "core/error.h"
#include "reports/catalog.h"
#include "reports/render.h"
#include "security/rights.h"

namespace asset8::cli {

namespace {

// Drawing a PDF needs Qt's fonts and paint engine, which need an application object; a
// command line has no screen, so it draws on the offscreen platform unless told otherwise.
void ensureGuiApplication() {
  // An existing application object is reused, so repeated PDF reports create at most one.
  if (QGuiApplication::instance()) return;
  // The overwrite flag only matters when the variable is unset, so a user's own platform choice is
  // kept.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Qt wants a private runtime folder and complains on stderr when a session without a
  // desktop has none; a folder of the user's own in the temporary folder does.
  if (!std::getenv("XDG_RUNTIME_DIR")) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("asset8-runtime-" + std::to_string(getuid()));
    // `ec` ends up holding the outcome of the permissions call, the last call to write it, and the
    // variable is set only when that call succeeded.
    std::error_code ec;
    std::filesystem::create_directory(dir, ec);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
    if (!ec) setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
  // The application keeps references to `argc` and `argv` while it lives, so they and the
  // application itself are function statics that last until exit.
  static int argc = 1;
  static char name[] = "asset8-cli";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
}

// `view` defaults to "standard", which leaves the session's currency view untouched. The `no*`
// flags are turned into the request's part flags only when the report runs.
struct ReportOptions {
  CompanyOptions company;
  reports::ReportRequest request;
  std::string format;
  std::string out;
  std::string view = "standard";
  bool excludeDisposed = false;
  bool excludeRetired = false;
  bool excludeLater = false;
  bool noPart1 = false;
  bool noPart2 = false;
};

void runReport(Context& ctx, ReportOptions& o) {
  // The format is checked before logging in, so a bad `--format` fails without opening a session.
  const auto format = reports::formatNamed(o.format);
  if (!format) throw UsageError("--format " + o.format + ": expected pdf, csv, xlsx, html or txt");
  app::Session session = loginFromOptions(ctx, o.company);
  // The request code always comes from an entry of `standardReports()`, set when the command was
  // registered.
  const reports::ReportDefinition& report = *reports::findReport(o.request.code);
  security::requireItem(session, report.menuItem);
  if (o.view == "alternative")
    session.setView(app::CurrencyView::Alternative, ctx.prompter());
  else if (o.view == "rate")
    session.setView(app::CurrencyView::ExgRate, ctx.prompter());
  session.setExcluded(app::Exclusion::DisposedUpToPeriod, o.excludeDisposed);
  session.setExcluded(app::Exclusion::RetiredUpToPeriod, o.excludeRetired);
  session.setExcluded(app::Exclusion::PurchasedAfterPeriod, o.excludeLater);
  // Both parts default to on; only FINREP registers the `--no-part` flags, so every other report
  // asks for both parts.
  o.request.part1 = !o.noPart1;
  o.request.part2 = !o.noPart2;

  StderrProgress progress;
  const auto document = reports::produceReport(session, o.request, progress);
  if (!document) return;  // stopped: the signal's exit code tells it
  // Qt is started only after the report is produced and only for PDF, so the other formats never
  // need it.
  if (*format == reports::Format::Pdf) ensureGuiApplication();
  if (o.out == "-") {
    // Standard output: the text formats only, so that a terminal or a pipe gets text.
    if (*format == reports::Format::Pdf || *format == reports::Format::Xlsx)
      throw UsageError("--out -: a " + o.format + " file cannot go to standard output");
    // Earlier output written through stdio is flushed first, so it comes before the report text
    // sent through `std::cout`.
    std::fflush(stdout);
    if (*format == reports::Format::Csv) reports::writeCsv(*document, std::cout);
    if (*format == reports::Format::Html) reports::writeHtml(*document, std::cout);
    if (*format == reports::Format::Text) reports::writeText(*document, std::cout);
    std::cout.flush();
    return;
  }
  // A false return prints no confirmation.
  if (reports::writeReport(*document, *format, o.out, progress))
    fmt::print("{}: {} written to {}\n", report.code, report.title, o.out);
}

// Adds one subcommand named by the report's code. It gets the common company, format, output, view
// and exclusion options, plus the range options its print dialog calls for.
void addReportCommand(CLI::App& group, Context& ctx, const reports::ReportDefinition& report) {
  auto options = std::make_shared<ReportOptions>();
  options->request.code = report.code;
  CLI::App* cmd = group.add_subcommand(report.code, report.title + " (" + report.layoutName + ")");
  options->company.add(*cmd, false);
  options->company.addQuery(*cmd);
  cmd->add_option("--format", options->format, "pdf, csv, xlsx, html or txt")->required();
  cmd->add_option("--out", options->out,
                  "The file to write; - for standard output (csv, html, txt)")
      ->required();
  cmd->add_option("--view", options->view, "Currency view: standard, alternative or rate")
      ->check(CLI::IsMember({"standard", "alternative", "rate"}));
  cmd->add_flag("--exclude-disposed", options->excludeDisposed,
                "Exclude assets disposed before or on the working period");
  cmd->add_flag("--exclude-retired", options->excludeRetired,
                "Exclude assets retired before or on the working period");
  cmd->add_flag("--exclude-later", options->excludeLater,
                "Exclude assets purchased later than the working period");
  // The range options are bound straight into the request's fields; those left out keep the
  // request's own defaults.
  reports::ReportRequest& r = options->request;
  if (report.dialog == reports::ReportDialog::AssetRange) {
    cmd->add_option("--from", r.fromAsset, "First asset code (default: the first)");
    cmd->add_option("--to", r.toAsset, "Last asset code (default: the last)");
    if (report.periodRange) {
      cmd->add_option("--from-period", r.fromPeriod, "First period YYYYMM (default: YYYY01)");
      cmd->add_option("--to-period", r.toPeriod, "Last period YYYYMM (default: YYYY12)");
    }
  } else if (report.code == "AUDIT") {
    cmd->add_option("--from-user", r.fromUser, "First user ID (default: the first)");
    cmd->add_option("--to-user", r.toUser, "Last user ID (default: the last)");
    cmd->add_option("--from-date", r.fromDate, "First date YYYY-MM-DD (default: the first)");
    cmd->add_option("--to-date", r.toDate, "Last date YYYY-MM-DD (default: the last)");
  } else if (report.dialog == reports::ReportDialog::CategoryList) {
    cmd->add_option("--category", r.categories, "A category code, in print order (repeat)");
    cmd->add_flag("--all-categories", r.allCategories, "Every category code, in code order");
    if (report.code == "FINREP") {
      cmd->add_flag("--no-part1", options->noPart1, "Leave out part I (the category summary)");
      cmd->add_flag("--no-part2", options->noPart2, "Leave out part II (the schedule)");
    }
  }
  // The callback shares the options with the parser; `runReport` writes the part flags into the
  // request before producing the report.
  cmd->callback([&ctx, options] { runReport(ctx, *options); });
}

}  // namespace

void addReportCommands(CLI::App& app, Context& ctx) {
  CLI::App* group = app.add_subcommand("report", "Reports: list them, or write one to a file");
  group->require_subcommand(1);
  CLI::App* list = group->add_subcommand("list", "The reports, by report code");
  list->callback([&ctx] {
    std::vector<std::vector<std::string>> rows;
    for (const auto& r : reports::standardReports())
      rows.push_back({r.code, r.title, r.layoutName});
    ctx.print({"CODE", "TITLE", "LAYOUT"}, rows);
  });
  // The `list` command and the per-report commands come from the same `standardReports()` list, so
  // every listed code is also a command.
  for (const auto& r : reports::standardReports()) addReportCommand(*group, ctx, r);
}

}  // namespace asset8::cli
