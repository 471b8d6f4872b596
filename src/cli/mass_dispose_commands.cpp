// asset8-cli dispose-mass: lists of assets disposed of in bulk and re-created in other
// companies, with the conversion of codes, the copy of the code tables and the
// recalculation of life spans that go with it.
#include <fmt/core.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/context.h"
#include "cli/progress.h"
#include "cli/stop.h"
#include "core/error.h"
#include "core/text.h"
#include "security/rights.h"
#include "utilities/mass_disposal.h"

namespace asset8::cli {

namespace {

// Registers dispose-mass with its convert, copy-codes and life-span subcommands. Each logs in,
// requires the kMenuItem right, and hands the work to a utilities function, with logLine streaming
// the process log to stdout. Plain dispose-mass checks its own required options, logs into the
// dispose period, builds a MassDisposeRequest from the asset list, and prints the counts. Assets
// that fail are printed as a table and then thrown as an error, and the text tells the user to run
// the list again to complete them.
constexpr std::string_view kMenuItem = "MassDispose2";

// The process log, line by line, as it is written.
void logLine(const std::string& line) {
  fmt::print("{}\n", line);
  // Flushed at once, so log lines appear as they are written even when stdout is piped, alongside
  // the stderr progress.
  std::fflush(stdout);
}

Date dateOption(const std::string& text) {
  const auto d = Date::parseIso(text);
  if (!d) throw CLI::ValidationError("--date", "expected YYYY-MM-DD, got " + text);
  return *d;
}

struct Options {
  CompanyOptions company;
  std::string file;
  std::vector<std::string> to;
  std::string date;
  std::string disposePeriod;
  std::string ccConversion;
  bool noDatabase = false;
  std::string outDir;
};

void printFailures(Context& ctx, const std::vector<std::string>& failures) {
  std::vector<std::vector<std::string>> rows;
  for (const auto& f : failures) {
    const auto colon = f.find(": ");
    rows.push_back({f.substr(0, colon), colon == std::string::npos ? "" : f.substr(colon + 2)});
  }
  ctx.print({"ASSET_NO", "ERROR"}, rows);
}

void disposeMass(Context& ctx, const Options& o) {
  CompanyOptions company = o.company;
  // Replaces any period in the company options with --period, so the session's working period is
  // the dispose period.
  company.period = text::trim(o.disposePeriod);
  app::Session s = loginFromOptions(ctx, company);
  security::requireItem(s, kMenuItem);
  utilities::MassDisposeRequest request;
  request.lines = utilities::readAssetList(o.file);
  request.date = dateOption(o.date);
  request.period = text::trim(o.disposePeriod);
  if (!o.ccConversion.empty())
    request.ccConversion = utilities::CodeConversion::read(o.ccConversion);
  // Each --to becomes one destination in the order given; --no-database turns off the company flag
  // for every one.
  for (const auto& code : o.to) request.destinations.push_back({code, !o.noDatabase});
  request.outDir = o.outDir;
  StderrProgress progress;
  const auto r =
      utilities::massDispose(s, ctx.catalogue(), request, ctx.prompter(), progress, logLine);
  // Declining the prompt is reported as an error, with no counts printed.
  if (r.declined) throw BusinessError("Nothing was disposed.");
  fmt::print("Disposed {} asset(s), created {} and completed {} in the destination, skipped {}\n",
             r.disposed, r.created, r.completed, r.skipped);
  // Flushes the summary before the failure table or error can follow.
  std::fflush(stdout);
  if (!r.failures.empty()) {
    printFailures(ctx, r.failures);
    throw BusinessError(std::to_string(r.failures.size()) +
                        " asset(s) could not be done; run the list again to complete them.");
  }
  // Checked last, so a stopped run still prints its counts before ending as stopped.
  throwIfStopped();
}

}  // namespace

void addMassDisposeCommands(CLI::App& app, Context& ctx) {
  auto o = std::make_shared<Options>();
  auto* cmd = app.add_subcommand(
      "dispose-mass",
      "Dispose of the assets listed in FILE (columns Company_code, Asset_No) on --date in "
      "--period, re-creating each in its company (--to) at its net book value and writing "
      "ASSETITEM_/EXPENDEDITEM_ files; run again to take up a stopped run (asks: --yes/--no)");
  // The dispose period is the working period of the run.
  cmd->add_option("-c,--company", o->company.code, "Company code");
  cmd->add_option("-u,--user", o->company.user, "User ID");
  cmd->add_option("-p,--password", o->company.password, "Password");
  cmd->add_option("FILE", o->file, "Asset list (CSV)");
  cmd->add_option("--to", o->to, "Destination company (up to five, in order)");
  cmd->add_option("--date", o->date, "Dispose date YYYY-MM-DD");
  // The -P value fills disposePeriod, which disposeMass copies into the session's period and into
  // the request.
  cmd->add_option("-P,--period", o->disposePeriod, "Dispose period YYYYMM");
  cmd->add_option("--cc-conversion", o->ccConversion,
                  "Cost-centre conversion file (OldCode, NewCode) for the disposal remarks");
  cmd->add_flag("--no-database", o->noDatabase,
                "Dispose and write the export files only; create nothing in the companies");
  cmd->add_option("--out-dir", o->outDir,
                  "Folder of the export files (default: the installation folder)");
  addAnswerFlags(*cmd, ctx);
  // Zero or one subcommand; the callback below returns when one ran.
  cmd->require_subcommand(0, 1);

  // Step 1.
  struct Convert {
    CompanyOptions company;
    std::string file;
    utilities::ConversionKind kind = utilities::ConversionKind::BusinessArea;
  };
  auto cv = std::make_shared<Convert>();
  auto* convert = cmd->add_subcommand(
      "convert",
      "Convert business-area (--kind ba) or cost-centre (--kind cc) codes of the "
      "company by FILE (columns OldCode, NewCode)");
  cv->company.add(*convert, false);
  convert->add_option("FILE", cv->file, "Conversion file (CSV)")->required();
  // --kind matches ba or cc in any letter case and defaults to business area.
  const std::map<std::string, utilities::ConversionKind> kinds{
      {"ba", utilities::ConversionKind::BusinessArea},
      {"cc", utilities::ConversionKind::CostCentre}};
  convert->add_option("--kind", cv->kind, "ba (default) or cc")
      ->transform(CLI::CheckedTransformer(kinds, CLI::ignore_case));
  convert->callback([&ctx, cv] {
    app::Session s = loginFromOptions(ctx, cv->company);
    security::requireItem(s, kMenuItem);
    const auto conversion = utilities::CodeConversion::read(cv->file);
    const auto changed = utilities::convertCodes(s, conversion, cv->kind, logLine);
    fmt::print("Converted {} row(s)\n", changed);
  });

  // Step 2.
  struct Copy {
    CompanyOptions company;
    std::vector<std::string> to;
  };
  auto cp = std::make_shared<Copy>();
  auto* copy = cmd->add_subcommand(
      "copy-codes",
      "Replace the code tables of the --to companies (codes, categories, GL accounts, users "
      "with their rights, queries, report layouts) by the company's");
  cp->company.add(*copy, false);
  copy->add_option("--to", cp->to, "Destination company")->required();
  copy->callback([&ctx, cp] {
    app::Session s = loginFromOptions(ctx, cp->company);
    security::requireItem(s, kMenuItem);
    // Every company named by --to has its code tables replaced, and logLine reports the progress.
    utilities::copyCodeTables(s, ctx.catalogue(), cp->to, logLine);
  });

  // Utility 1.
  auto ls = std::make_shared<CompanyOptions>();
  auto* life = cmd->add_subcommand(
      "life-span", "Work out the retirement period of every asset of the company again");
  ls->add(*life, false);
  life->callback([&ctx, ls] {
    app::Session s = loginFromOptions(ctx, *ls);
    security::requireItem(s, kMenuItem);
    StderrProgress progress;
    // The count is printed before the stop check, so a stopped run still shows how many assets
    // changed.
    const auto changed = utilities::recalculateLifeSpan(s, progress, logLine);
    fmt::print("Changed {} asset(s)\n", changed);
    throwIfStopped();
  });

  cmd->callback([&ctx, o, cmd] {
    // The required checks live here, not on the options, so the subcommands can run without FILE,
    // --to, --date or --period.
    if (!cmd->get_subcommands().empty()) return;
    if (o->company.code.empty()) throw CLI::RequiredError("--company");
    if (o->file.empty()) throw CLI::RequiredError("FILE");
    if (o->to.empty()) throw CLI::RequiredError("--to");
    if (o->date.empty()) throw CLI::RequiredError("--date");
    if (o->disposePeriod.empty()) throw CLI::RequiredError("--period");
    disposeMass(ctx, *o);
  });
}

}  // namespace asset8::cli
