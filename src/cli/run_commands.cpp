// The whole-register runs from the command line: recalculation, current values, import,
// Initialize New Year, and an asset's revaluation transactions and adjustments.
#include <fmt/core.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "cli/context.h"
#include "cli/progress.h"
#include "cli/stop.h"
#include "core/error.h"
#include "core/text.h"
#include "register/asset_register.h"
#include "runs/current_values.h"
#include "runs/import.h"
#include "runs/recalculation.h"
#include "runs/revaluation.h"
#include "runs/texts.h"
#include "security/rights.h"
#include "setup/common.h"
#include "utilities/year_end.h"

namespace asset8::cli {

namespace {

// The asset by number: the live row, else the latest disposed one.
reg::AssetKey keyOf(const reg::AssetRegister& assets, const std::string& no) {
  // The number is trimmed first, so padded arguments match.
  return reg::AssetKey::of(assets.getByNumber(text::trim(no)));
}

// Writing on the register's revaluation page needs its write right.
void requireRevaluationWritable(reg::AssetRegister& assets) {
  // A temporary transaction object is built only to run the check, so add, edit and delete fail on
  // a missing right before any parsing or change.
  runs::RevaluationTransactions(assets).requireWritable();
}

Money amountArgument(const std::string& text) {
  // The text is trimmed before parsing, and the error quotes it as given.
  const auto m = Money::parse(text::trim(text));
  if (!m) throw UsageError(text + ": expected an amount with up to four decimals");
  return *m;
}

// The run's summary; the assets that failed are listed and end the command with 1.
void report(Context& ctx, const runs::RecalculationResult& r) {
  // The summary is always printed. When assets failed, their table is printed before the error is
  // thrown; for example, 3 failures end with "3 asset(s) could not be recalculated.".
  fmt::print("{}\n", r.summaryText());
  if (r.failed.empty()) return;
  std::vector<std::vector<std::string>> rows;
  for (const auto& f : r.failed)
    rows.push_back({f.key.assetNo, f.key.disposeDate.toIso(), f.key.disposePeriod, f.message});
  ctx.print({"ASSET_NO", "DISPOSE_DATE", "DISPOSE_PERIOD", "ERROR"}, rows);
  throw BusinessError(std::to_string(r.failed.size()) + " asset(s) could not be recalculated.");
}

void printTransactions(Context& ctx, const std::vector<db::Record>& records) {
  // The column headers come from the REVTRANS definition in field order, while each row prints a
  // record's values in the order the record holds them.
  const db::TableDef& table = *db::companySchema().find("REVTRANS");
  std::vector<std::string> columns;
  for (const auto& f : table.fields) columns.push_back(f.name);
  std::vector<std::vector<std::string>> rows;
  for (const auto& r : records) {
    std::vector<std::string> cells;
    for (const auto& v : r.values()) cells.push_back(v.display());
    rows.push_back(std::move(cells));
  }
  ctx.print(columns, rows);
}

void printGrid(Context& ctx, const std::vector<runs::ManualPeriod>& grid) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(grid.size());
  for (const auto& p : grid)
    rows.push_back(
        {p.PERIOD, p.AMOUNT.toString(2), p.IS_ADJUSTED ? "T" : "F", p.ADJUSTED_AMOUNT.toString(2)});
  ctx.print({"PERIOD", "AMOUNT", "IS_ADJUSTED", "ADJUSTED_AMOUNT"}, rows);
}

// One options struct serves every run command, each using a subset. `history` backs `--recalc` on
// year-end and `--recalc-history` on import and the transaction commands.
struct Options {
  CompanyOptions company;
  std::string assetNo;
  std::string sub;
  std::string file;
  std::string table;
  std::string period;
  std::string amount;
  std::string year;
  std::vector<std::string> pairs;
  // A limit of 0 means no limit, and the check below rejects negatives.
  std::int64_t limit = 0;
  bool history = false;
};

void addRecalculation(CLI::App& app, Context& ctx) {
  auto o = std::make_shared<Options>();
  auto* rc = app.add_subcommand(
      "recalc",
      "Recalculate Asset For Current Period: every asset saved again for the working period "
      "(-P/--period); the assets that fail are listed and the command ends with 1");
  o->company.add(*rc, false);
  addAnswerFlags(*rc, ctx);
  rc->callback([&ctx, o] {
    app::Session s = loginFromOptions(ctx, o->company);
    // The right is checked after login and before anything runs.
    security::requireItem(s, "PrepareCurrentPeriodReport");
    StderrProgress progress;
    const auto r = runs::recalculateCurrentPeriod(s, ctx.prompter(), progress);
    // An empty result prints nothing and the command ends normally.
    if (r) report(ctx, *r);
  });

  auto cv = std::make_shared<Options>();
  auto* cvc = app.add_subcommand(
      "current-values",
      "Store every asset's net book value, accumulated and year-to-date depreciation at the "
      "working period");
  cv->company.add(*cvc, false);
  cvc->callback([&ctx, cv] {
    app::Session s = loginFromOptions(ctx, cv->company);
    StderrProgress progress;
    // The recording wrapper keeps what the run tells; when the run did not happen, its first
    // message becomes the error, or an empty message if nothing was told.
    RecordingPrompter quiet(ctx.prompter());
    const runs::CurrentValuesResult r = runs::runCurrentValues(s, quiet, progress);
    if (!r.ran) throw BusinessError(quiet.told.empty() ? "" : quiet.told.front());
    fmt::print("Current values of {} assets for period {}.\n", r.assets, s.period());
  });

  auto ye = std::make_shared<Options>();
  auto* yec = app.add_subcommand(
      "year-end",
      "Initialize New Year: the parameters and calendar of the year after the working year, "
      "and with --recalc every asset recalculated for its period 12");
  ye->company.add(*yec, false);
  // The flag is stored in `history`, the shared field, and used below as the answer to the
  // new-period question.
  yec->add_flag("--recalc", ye->history, "Answer Yes to \"Recalculate record for new period ?\"");
  addAnswerFlags(*yec, ctx);
  yec->callback([&ctx, ye] {
    app::Session s = loginFromOptions(ctx, ye->company);
    security::requireItem(s, "InitializeNewPeriod1");
    // The wrapped prompter is given the flag value as the answer to
    // `kRecalculateNewPeriodQuestion`.
    AnsweringPrompter prompter(ctx.prompter(), utilities::kRecalculateNewPeriodQuestion,
                               ye->history);
    StderrProgress progress;
    const auto r = utilities::initializeNewYear(s, prompter, progress);
    // No result prints nothing and ends normally.
    if (!r) return;
    fmt::print("Year {}: parameters {}, calendar {}.\n", r->newYear,
               r->parametersWritten ? "written" : "not written (no parameters to copy)",
               r->calendarCreated ? "made" : "already there");
    // A recalculation is present only when one ran, and its failures end the command the same way
    // `recalc` does.
    if (r->recalculation) report(ctx, *r->recalculation);
  });
}

void addImport(CLI::App& app, Context& ctx) {
  auto o = std::make_shared<Options>();
  auto* im = app.add_subcommand(
      "import",
      "Import Data: asset records from a CSV file (a header row of ASSET field names) or a "
      "table of an SQLite database, each saved through the register, after as many rows as "
      "the register holds");
  o->company.add(*im, false);
  im->add_option("FILE", o->file, "CSV file or SQLite database")->required();
  im->add_option("--table", o->table, "The table of an SQLite database");
  im->add_option("--limit", o->limit, "At most this many records (0: to the end)")
      ->check(CLI::NonNegativeNumber);
  im->add_flag("--recalc-history", o->history,
               "\"Recalculate Accm.Depr ?\": post every year from each asset's start");
  im->callback([&ctx, o] {
    app::Session s = loginFromOptions(ctx, o->company);
    security::requireItem(s, "IMPORTDATA1");
    // `--table` is passed along with the file; the source is opened before progress starts.
    const auto source = runs::openImportSource(o->file, o->table);
    StderrProgress progress;
    const runs::ImportResult r =
        runs::runImport(s, ctx.prompter(), progress, *source, {o->limit, o->history});
    // The count is printed before the error check, so a run that stopped part way still reports
    // how many records it imported.
    fmt::print("Imported {} records from row {} of {}.\n", r.imported, r.firstRow, source->name());
    if (r.error) throw BusinessError(*r.error);
  });
}

void addTransactions(CLI::App& app, Context& ctx) {
  auto* rt = app.add_subcommand("revtrans", "An asset's revaluation and adjustment transactions");
  rt->require_subcommand(1);

  auto ls = std::make_shared<Options>();
  auto* lsc = rt->add_subcommand("list", "The transactions of an asset");
  ls->company.add(*lsc, false);
  lsc->add_option("ASSET_NO", ls->assetNo, "Asset number")->required();
  lsc->callback([&ctx, ls] {
    app::Session s = loginFromOptions(ctx, ls->company);
    reg::AssetRegister assets(s, ctx.prompter());
    printTransactions(ctx, runs::RevaluationTransactions(assets).list(keyOf(assets, ls->assetNo)));
  });

  // This help text is shared by `add` and `edit`.
  const std::string fields =
      "REV_DATE, PERIOD, REV_AMOUNT, NUMMTH (0: to the end period), end_period, REMARKS";
  auto ad = std::make_shared<Options>();
  auto* adc = rt->add_subcommand(
      "add", "Add a transaction and recompute the asset (ASSET_NO_SUB: the next number)");
  ad->company.add(*adc, false);
  adc->add_option("ASSET_NO", ad->assetNo, "Asset number")->required();
  // At least one assignment is required when adding, but it is optional when editing.
  adc->add_option("FIELD=VALUE", ad->pairs, fields)->required();
  adc->add_flag("--recalc-history", ad->history, "Recompute every year from the start year");
  addAnswerFlags(*adc, ctx);
  adc->callback([&ctx, ad] {
    app::Session s = loginFromOptions(ctx, ad->company);
    reg::AssetRegister assets(s, ctx.prompter());
    requireRevaluationWritable(assets);
    // Assignments are parsed against the REVTRANS definition before the asset is looked up.
    const auto changes = setup::parseAssignments(*db::companySchema().find("REVTRANS"), ad->pairs);
    // The record `add` returns is printed as a one-row table.
    printTransactions(ctx, {runs::RevaluationTransactions(assets).add(keyOf(assets, ad->assetNo),
                                                                      changes, ad->history)});
  });

  auto ed = std::make_shared<Options>();
  auto* edc = rt->add_subcommand("edit", "Change a transaction and recompute the asset");
  ed->company.add(*edc, false);
  edc->add_option("ASSET_NO", ed->assetNo, "Asset number")->required();
  edc->add_option("SUB", ed->sub, "Sub No (ASSET_NO_SUB)")->required();
  edc->add_option("FIELD=VALUE", ed->pairs, fields);
  edc->add_flag("--recalc-history", ed->history, "Recompute every year from the start year");
  addAnswerFlags(*edc, ctx);
  edc->callback([&ctx, ed] {
    app::Session s = loginFromOptions(ctx, ed->company);
    reg::AssetRegister assets(s, ctx.prompter());
    requireRevaluationWritable(assets);
    const auto changes = setup::parseAssignments(*db::companySchema().find("REVTRANS"), ed->pairs);
    printTransactions(ctx, {runs::RevaluationTransactions(assets).edit(
                               keyOf(assets, ed->assetNo), ed->sub, changes, ed->history)});
  });

  auto dl = std::make_shared<Options>();
  auto* dlc = rt->add_subcommand("delete", "Delete a transaction and recompute the asset");
  dl->company.add(*dlc, false);
  dlc->add_option("ASSET_NO", dl->assetNo, "Asset number")->required();
  dlc->add_option("SUB", dl->sub, "Sub No (ASSET_NO_SUB)")->required();
  dlc->add_flag("--recalc-history", dl->history, "Recompute every year from the start year");
  addAnswerFlags(*dlc, ctx);
  dlc->callback([&ctx, dl] {
    app::Session s = loginFromOptions(ctx, dl->company);
    reg::AssetRegister assets(s, ctx.prompter());
    requireRevaluationWritable(assets);
    // A successful delete prints nothing.
    runs::RevaluationTransactions(assets).remove(keyOf(assets, dl->assetNo), dl->sub, dl->history);
  });
}

void addAdjustments(CLI::App& app, Context& ctx) {
  auto* adj = app.add_subcommand(
      "adjust", "An asset's opening adjustment and the charges of periods set by hand");
  adj->require_subcommand(1);

  auto op = std::make_shared<Options>();
  auto* opc = adj->add_subcommand(
      "opening", "Adjustment: the opening adjustment of the accumulated depreciation");
  op->company.add(*opc, false);
  opc->add_option("ASSET_NO", op->assetNo, "Asset number")->required();
  opc->add_option("AMOUNT", op->amount, "Adjusted Amount (shown only when left out)");
  opc->callback([&ctx, op] {
    app::Session s = loginFromOptions(ctx, op->company);
    reg::AssetRegister assets(s, ctx.prompter());
    const reg::AssetKey key = keyOf(assets, op->assetNo);
    // Without AMOUNT the adjustment is only read; with AMOUNT it is set first and the stored
    // result is shown.
    const runs::OpeningAdjustment a =
        op->amount.empty() ? runs::openingAdjustment(assets, key)
                           : runs::setOpeningAdjustment(assets, key, amountArgument(op->amount));
    // Three rows: the computed accumulated depreciation, the adjusted amount, and the adjusted
    // accumulated figure derived from both.
    ctx.print({"FIELD", "VALUE"},
              {{std::string(runs::texts::kComputedAccDepr), a.computed.toString(2)},
               {std::string(runs::texts::kAdjustedAmount), a.adjusted.toString(2)},
               {std::string(runs::texts::kAdjustedAccDepr), a.adjustedAccumulated().toString(2)}});
  });

  auto pr = std::make_shared<Options>();
  auto* prc = adj->add_subcommand(
      "period", "Depreciation Adjustment: the charge of a period set by hand, then Recalculate");
  pr->company.add(*prc, false);
  prc->add_option("ASSET_NO", pr->assetNo, "Asset number")->required();
  prc->add_option("YYYYMM", pr->period, "The period")->required();
  prc->add_option("AMOUNT", pr->amount, "New Amount")->required();
  prc->callback([&ctx, pr] {
    app::Session s = loginFromOptions(ctx, pr->company);
    reg::AssetRegister assets(s, ctx.prompter());
    const reg::AssetKey key = keyOf(assets, pr->assetNo);
    // The amount is parsed before `setManualAmount` runs, so a bad amount changes nothing.
    runs::setManualAmount(assets, key, pr->period, amountArgument(pr->amount));
    // The whole year's grid is shown, taking the year from the first four characters of the
    // period; for example, "202403" shows 2024.
    printGrid(ctx, runs::manualPeriods(assets, key, pr->period.substr(0, 4)));
  });

  auto cl = std::make_shared<Options>();
  auto* clc =
      adj->add_subcommand("clear", "Depreciation Adjustment: a period back to its computed charge");
  cl->company.add(*clc, false);
  clc->add_option("ASSET_NO", cl->assetNo, "Asset number")->required();
  clc->add_option("YYYYMM", cl->period, "The period")->required();
  clc->callback([&ctx, cl] {
    app::Session s = loginFromOptions(ctx, cl->company);
    reg::AssetRegister assets(s, ctx.prompter());
    const reg::AssetKey key = keyOf(assets, cl->assetNo);
    runs::clearManualAmount(assets, key, cl->period);
    // After clearing, the same year grid is printed so the restored charge can be seen.
    printGrid(ctx, runs::manualPeriods(assets, key, cl->period.substr(0, 4)));
  });

  auto sh = std::make_shared<Options>();
  auto* shc = adj->add_subcommand("show", "Depreciation Adjustment: the grid of a year");
  sh->company.add(*shc, false);
  shc->add_option("ASSET_NO", sh->assetNo, "Asset number")->required();
  // When `--year` is left out, an empty year is passed on; the help names the working year as the
  // default.
  shc->add_option("--year", sh->year, "Year (default: the working year)");
  shc->callback([&ctx, sh] {
    app::Session s = loginFromOptions(ctx, sh->company);
    reg::AssetRegister assets(s, ctx.prompter());
    printGrid(ctx, runs::manualPeriods(assets, keyOf(assets, sh->assetNo), sh->year));
  });
}

}  // namespace

void addRunCommands(CLI::App& app, Context& ctx) {
  // `addRecalculation` registers `recalc`, `current-values` and `year-end` together.
  addRecalculation(app, ctx);
  addImport(app, ctx);
  addTransactions(app, ctx);
  addAdjustments(app, ctx);
}

}  // namespace asset8::cli
