// asset8-cli dispose / undispose: an asset, or some of its units, disposed of in the
// working period, a stored disposal changed or shown, and a disposal undone.
#include <fmt/core.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/context.h"
#include "core/error.h"
#include "core/text.h"
#include "periods/calendar.h"
#include "transactions/disposal.h"

namespace asset8::cli {

namespace {

using transactions::Disposal;

// Registers the dispose command with its edit, recalc and show subcommands, plus undispose. Each
// one logs into a working period, builds a Disposal on that session and finishes by printing its
// figures. Dates and amounts stay as text until a command runs, so a malformed value fails with a
// CLI validation error that names its option. The working period comes from -P when given;
// otherwise a new disposal takes the calendar period of its date, and a stored disposal takes its
// row's DISPOSE_PERIOD. Commands on a stored disposal find its record by trimmed asset number and
// dispose date, while a new disposal, and show without --date, use the live asset key.
struct Options {
  CompanyOptions company;
  std::string assetNo;
  std::string date;
  // Read only when unitsOption reports that --units was given, so the default 0 never by itself
  // makes a disposal partial.
  double units = 0;
  std::string type;
  std::string amount;
  std::string altAmount;
  std::string salesProceed;
  std::string purchaser;
  std::string remarks;
  // Which of the options were given.
  CLI::Option* unitsOption = nullptr;
  // The handles let keyAmounts tell an absent --purchaser or --remarks from one given with empty
  // text, which is still passed on.
  CLI::Option* purchaserOption = nullptr;
  CLI::Option* remarksOption = nullptr;
};

// Any text parseIso rejects throws a ValidationError attributed to --date, whichever command the
// text came from.
Date dateOption(const std::string& text) {
  const auto d = Date::parseIso(text);
  if (!d) throw CLI::ValidationError("--date", "expected YYYY-MM-DD, got " + text);
  return *d;
}

// Empty text means the option was not given and yields nullopt, so the stored amount is left
// alone; "--amount 0" still parses and sets zero.
std::optional<Money> amountOption(const char* option, const std::string& text) {
  if (text.empty()) return std::nullopt;
  const auto m = Money::parse(text);
  if (!m) throw CLI::ValidationError(option, "expected an amount, got " + text);
  return m;
}

// The working period of a command that names a date: the period -P gives, else the
// period of the date in the company's calendar.
CompanyOptions inPeriodOf(Context& ctx, CompanyOptions options, Date date) {
  // The company is opened only when -P is absent; options is a copy, so the caller's options keep
  // an empty period.
  if (options.period.empty()) {
    app::CompanyConnection c = ctx.catalogue().openCompany(options.code, false, true);
    options.period = periods::periodOfDate(*c.store, date);
  }
  return options;
}

// The working period of a command on a stored disposal: -P, else the disposal's own.
CompanyOptions inPeriodOf(Context& ctx, CompanyOptions options, const std::string& no, Date date) {
  if (options.period.empty()) {
    app::CompanyConnection c = ctx.catalogue().openCompany(options.code, false, true);
    auto row = c.store->first(
        db::Read{"ASSET", {db::eq("ASSET_NO", text::trim(no)), db::eq("DISPOSE_DATE", date)}});
    // With no row for that asset and date, this falls back to the calendar period, and the later
    // disposedKey lookup then reports the disposal as not found.
    options.period =
        row ? text::trim(row->str("DISPOSE_PERIOD")) : periods::periodOfDate(*c.store, date);
  }
  return options;
}

// The record of the asset disposed of on the date.
reg::AssetKey disposedKey(app::Session& s, const std::string& no, Date date) {
  // The asset number is trimmed before matching, so " A1 " finds A1; the error message names the
  // trimmed number and the ISO date.
  auto row = s.store().first(
      db::Read{"ASSET", {db::eq("ASSET_NO", text::trim(no)), db::eq("DISPOSE_DATE", date)}});
  if (!row)
    throw BusinessError("Asset " + text::trim(no) + " disposed on " + date.toIso() + " not found");
  return reg::AssetKey::of(*row);
}

// Rows come in a fixed order: stored asset fields when an asset is selected, then the computed
// figures, then stored disposal amounts, purchaser and remarks when a disposal row exists.
// ctx.print renders them in the --format chosen.
void print(Context& ctx, const Disposal& d) {
  std::vector<std::vector<std::string>> rows;
  if (const auto& a = d.asset())
    for (const db::FieldName f :
         db::FieldNames{"ASSET_NO", "DISPOSE_DATE", "DISPOSE_PERIOD", "DISPOSE_TYPE", "ASSET_FLAG",
                        "QUANTITY", "PURCHASE_COST", "TOTAL_COST"})
      rows.push_back({std::string(f), a->get(f).display()});
  const transactions::DisposalFigures f = d.figures();
  auto figure = [&](std::string_view caption, Money m) {
    // Every money figure is shown with two decimals.
    rows.push_back({std::string(caption), m.toString(2)});
  };
  figure("Total Cost", f.ADJUSTEDTOTALCOST);
  figure("Total Depr", f.TOTALDEP);
  figure("NettBV", f.nettbv);
  rows.push_back({"Status", f.statusDesc});
  figure("CA Max Amt", f.CA_MAX_AMT);
  figure("Total CA", f.CAPACC);
  figure("Tax WDV", f.WDV);
  if (const auto disposal = d.disposal()) {
    for (const db::FieldName n : db::FieldNames{"STD_DISPOSAL_AMT", "ALT_DISPOSAL_AMT",
                                                "SALES_PROCEED", "PROFIT_LOSS", "BAL_CHARGE_ALLOW"})
      figure(n, disposal->money(n));
    rows.push_back({"PURCHASER", disposal->str("PURCHASER")});
    rows.push_back({"REMARKS", disposal->str("REMARKS")});
  }
  ctx.print({"FIELD", "VALUE"}, rows);
}

// The amounts, purchaser and remarks given, in the screen's order.
void keyAmounts(Disposal& d, const Options& o, bool altAllowed) {
  // Each amount is applied only when its text is non-empty, and purchaser and remarks only when
  // their options were given, so an edit without --remarks keeps the stored remarks.
  if (auto m = amountOption("--amount", o.amount)) d.setAmount(*m);
  // Edit passes false, so --alt-amount is never applied there; edit does not register that option
  // either.
  if (altAllowed)
    if (auto m = amountOption("--alt-amount", o.altAmount)) d.setAltAmount(*m);
  if (auto m = amountOption("--sales-proceed", o.salesProceed)) d.setSalesProceed(*m);
  if (o.purchaserOption && o.purchaserOption->count()) d.setPurchaser(o.purchaser);
  if (o.remarksOption && o.remarksOption->count()) d.setRemarks(o.remarks);
}

// The purchaser and remarks handles are saved into o; keyAmounts checks them for null before use.
void addAmountOptions(CLI::App& cmd, Options& o, bool alt) {
  cmd.add_option("--amount", o.amount, "Disposed amount");
  if (alt) cmd.add_option("--alt-amount", o.altAmount, "Alternative disposed amount");
  cmd.add_option("--sales-proceed", o.salesProceed, "Sales proceed (tax adjustment)");
  o.purchaserOption = cmd.add_option("--purchaser", o.purchaser, "Purchaser code (list SUP)");
  o.remarksOption = cmd.add_option("--remarks", o.remarks, "Remarks");
}

void disposeNew(Context& ctx, const Options& o) {
  // Date and --type are checked before login, so bad input fails without opening the company.
  const Date date = dateOption(o.date);
  std::optional<transactions::Treatment> treatment;
  if (!o.type.empty()) {
    treatment = transactions::treatmentOf(o.type);
    if (!treatment) throw CLI::ValidationError("--type", "expected F, P or N, got " + o.type);
  }
  // The disposal is recorded in the working period, which is also the period disposed.
  app::Session s = loginFromOptions(ctx, inPeriodOf(ctx, o.company, date));
  // Partial is decided by whether --units was given, not by its value.
  const bool partial = o.unitsOption->count() > 0;
  // The prompter is built from the context prompter, kPartialQuestion and partial, so the
  // partial-disposal question is tied to whether --units was given.
  AnsweringPrompter prompter(ctx.prompter(), transactions::kPartialQuestion, partial);
  Disposal d(s, prompter);
  d.select(reg::AssetKey::live(text::trim(o.assetNo)));
  // A false startNew means the asset already has a disposal.
  if (!d.startNew()) throw BusinessError(text::trim(o.assetNo) + " is disposed already.");
  if (partial) {
    // Outside Partial mode the units must equal the full quantity: for an asset of 10 units,
    // --units 10 passes as a full disposal, while --units 4 throws kInvalidUnit.
    if (d.mode() == Disposal::Mode::Partial)
      d.setUnits(o.units);
    else if (o.units != d.fullQuantity())
      throw BusinessError(std::string(transactions::kInvalidUnit));
  }
  d.setDate(date);
  // s.period() is the period inPeriodOf resolved, so the disposal is recorded in the period the
  // session logged into.
  d.setPeriod(s.period());
  if (treatment) d.setTreatment(*treatment);
  keyAmounts(d, o, true);
  // Saving comes before printing, so the output shows the stored figures.
  d.save();
  print(ctx, d);
}

}  // namespace

void addDisposeCommands(CLI::App& app, Context& ctx) {
  // Each Options lives in a shared_ptr so the callbacks keep it alive after this function returns.
  // The callbacks capture ctx by reference, so ctx must outlive the parse and run.
  auto o = std::make_shared<Options>();
  auto* dispose = app.add_subcommand(
      "dispose",
      "Dispose of an asset, or --units of it, on --date in the period -P (default: the "
      "period of the date)");
  o->company.add(*dispose, false);
  // The company is required of the disposal itself, not of its subcommands.
  dispose->get_option("--company")->required(false);
  dispose->add_option("ASSET_NO", o->assetNo, "Asset number");
  dispose->add_option("--date", o->date, "Date disposed YYYY-MM-DD");
  o->unitsOption = dispose->add_option("--units", o->units, "Number of units disposed of");
  dispose->add_option("--type", o->type,
                      "Depreciation for the year of disposal: F full, P prorate, N none");
  addAmountOptions(*dispose, *o, true);
  // Allows either no subcommand (a new disposal) or exactly one.
  dispose->require_subcommand(0, 1);

  auto edit = std::make_shared<Options>();
  auto* ed = dispose->add_subcommand(
      "edit", "Change the amounts, purchaser and remarks of the disposal on --date");
  edit->company.add(*ed, false);
  ed->add_option("ASSET_NO", edit->assetNo, "Asset number")->required();
  ed->add_option("--date", edit->date, "Date disposed YYYY-MM-DD")->required();
  addAmountOptions(*ed, *edit, false);
  ed->callback([&ctx, edit] {
    const Date date = dateOption(edit->date);
    app::Session s = loginFromOptions(ctx, inPeriodOf(ctx, edit->company, edit->assetNo, date));
    Disposal d(s, ctx.prompter());
    d.select(disposedKey(s, edit->assetNo, date));
    d.edit();
    // edit() leaves any state other than Editing when there is no disposal to change, and nothing
    // is saved then.
    if (d.state() != Disposal::State::Editing)
      throw BusinessError(text::trim(edit->assetNo) + " is not disposed.");
    keyAmounts(d, *edit, false);
    d.save();
    print(ctx, d);
  });

  auto recalc = std::make_shared<Options>();
  auto* rc = dispose->add_subcommand(
      "recalc", "F12: work out the gain or loss of the disposal on --date again");
  recalc->company.add(*rc, false);
  rc->add_option("ASSET_NO", recalc->assetNo, "Asset number")->required();
  rc->add_option("--date", recalc->date, "Date disposed YYYY-MM-DD")->required();
  rc->callback([&ctx, recalc] {
    const Date date = dateOption(recalc->date);
    app::Session s = loginFromOptions(ctx, inPeriodOf(ctx, recalc->company, recalc->assetNo, date));
    Disposal d(s, ctx.prompter());
    d.select(disposedKey(s, recalc->assetNo, date));
    d.recalculate();
    print(ctx, d);
  });

  auto show = std::make_shared<Options>();
  auto* sh = dispose->add_subcommand(
      "show", "The disposal figures of an asset: the live one, or the one disposed on --date");
  show->company.add(*sh, false);
  sh->add_option("ASSET_NO", show->assetNo, "Asset number")->required();
  sh->add_option("--date", show->date, "Date disposed YYYY-MM-DD");
  sh->callback([&ctx, show] {
    // Without --date, the session logs in with the company options as given and the live asset is
    // shown.
    std::optional<Date> date;
    if (!show->date.empty()) date = dateOption(show->date);
    app::Session s = loginFromOptions(
        ctx, date ? inPeriodOf(ctx, show->company, show->assetNo, *date) : show->company);
    Disposal d(s, ctx.prompter());
    d.select(date ? disposedKey(s, show->assetNo, *date)
                  : reg::AssetKey::live(text::trim(show->assetNo)));
    print(ctx, d);
  });

  dispose->callback([&ctx, o, dispose] {
    // Returns when a subcommand was used, so "dispose edit" does not also start a new disposal.
    if (!dispose->get_subcommands().empty()) return;
    if (o->company.code.empty()) throw CLI::RequiredError("--company");
    if (o->assetNo.empty()) throw CLI::RequiredError("ASSET_NO");
    if (o->date.empty()) throw CLI::RequiredError("--date");
    disposeNew(ctx, *o);
  });

  auto un = std::make_shared<Options>();
  auto* ud = app.add_subcommand(
      "undispose", "Undo the disposal of an asset on --date (in its own period; asks: --yes/--no)");
  un->company.add(*ud, false);
  ud->add_option("ASSET_NO", un->assetNo, "Asset number")->required();
  ud->add_option("--date", un->date, "Date disposed YYYY-MM-DD")->required();
  addAnswerFlags(*ud, ctx);
  ud->callback([&ctx, un] {
    const Date date = dateOption(un->date);
    app::Session s = loginFromOptions(ctx, inPeriodOf(ctx, un->company, un->assetNo, date));
    Disposal d(s, ctx.prompter());
    d.select(disposedKey(s, un->assetNo, date));
    // A false result from undispose is reported as an error, and the figures are not printed.
    if (!d.undispose()) throw BusinessError(text::trim(un->assetNo) + " was not undisposed.");
    print(ctx, d);
  });
}

}  // namespace asset8::cli
