// The asset register from the command line: adding, changing, showing, listing,
// deleting, renaming, recalculating, copying and moving assets, their maintenance rows and
// schedule, the capital allowance and the cost-centre allocation.
#include <fmt/core.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "cli/context.h"
#include "cli/stop.h"
#include "core/error.h"
#include "core/text.h"
#include "register/allowance_screen.h"
#include "register/asset_register.h"
#include "security/audit.h"
#include "setup/common.h"
#include "transactions/cost_allocation.h"

namespace asset8::cli {

namespace {

// Opening the register: the warning of a year before the first year of use, and the
// log-in entry of the trail.
void openRegister(app::Session& s, Prompter& prompter, bool quickEntry = true) {
  // The warning is only shown; the command carries on whatever the year. Most commands open with
  // the default `quickEntry` of true, while `move` and `maintain` pass false, and that flag is
  // handed to `registerYearWarning`, which chooses the warning.
  if (auto warning = s.registerYearWarning(quickEntry)) prompter.message(*warning);
  // The log-in entry is written before the register object is built, so it is already in the trail
  // if the command fails later on.
  security::logOperation(s, security::op::kUpdateAssetLogIn);
}

// The typed number is trimmed before the lookup, so surrounding blanks on the command line do not
// matter.
db::Record assetOf(const reg::AssetRegister& r, const std::string& no) {
  return r.getByNumber(text::trim(no));
}

// Prints every stored field, then the figures the register computes for the asset at two decimals,
// then its lifespan and status. The status is derived from ASSET_FLAG, RETIRE_DATE and the
// session's working period, so the same asset can print a different status under another period.
void printAsset(Context& ctx, reg::AssetRegister& r, const db::Record& a) {
  std::vector<std::vector<std::string>> rows;
  const auto& fields = a.table().fields;
  // Index `i` pairs each field definition with the value at the same position, so this relies on
  // the record's values following its table's field order.
  for (size_t i = 0; i < fields.size(); ++i) rows.push_back({fields[i].name, a[i].display()});
  const reg::Valuation v = r.valuation(a);
  auto figure = [&](const char* name, Money m) { rows.push_back({name, m.toString(2)}); };
  figure("CurrDep", v.CurrDep);
  figure("YTDDep", v.YTDDep);
  figure("acc_dep", v.acc_dep);
  figure("AccYTDdep", v.AccYTDdep);
  figure("NettBV", v.NettBV);
  figure("YearlyDep", v.YearlyDep);
  figure("NBVDisp", v.NBVDisp);
  rows.push_back({"lifespan", v.lifespan});
  rows.push_back(
      {"Status", reg::statusOf(a.str("ASSET_FLAG"), a.str("RETIRE_DATE"), r.session().period())});
  ctx.print({"FIELD", "VALUE"}, rows);
}

// The headings come from the table definition and each record's values fill a row in order, so
// every record passed is read as a row of `table`.
void printRows(Context& ctx, const std::vector<db::Record>& records, const db::TableDef& table) {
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

// Keys FIELD=VALUE pairs into an asset being entered or changed.
void keyFields(reg::AssetRegister& r, reg::AssetEdit& e, const std::vector<std::string>& pairs) {
  // The pairs are parsed against the ASSET table definition and then keyed one at a time through
  // `r.set`, in the order given. Any handling the register runs when a field is keyed therefore
  // sees the earlier fields already set.
  for (const auto& [field, value] :
       setup::parseAssignments(*db::companySchema().find("ASSET"), pairs))
    r.set(e, field, value);
}

void printSplit(Context& ctx, const reg::SplitList& split) {
  std::vector<std::vector<std::string>> rows;
  // Percentages are held as doubles and go through Money only to be printed with two decimals.
  for (const auto& e : split)
    rows.push_back({e.costCentre, Money::fromDouble(e.percent).toString(2)});
  ctx.print({"COST_CENTER", "PERCENT"}, rows);
}

// The pair is split at the first '=' and both sides are trimmed, e.g. " CC1 = 33.5 " gives {"CC1",
// 33.5}. A centre code cannot contain '=', and a missing '=' or an amount Money cannot parse
// raises UsageError.
std::pair<std::string, double> costCentrePercent(const std::string& pair) {
  const auto eq = pair.find('=');
  if (eq == std::string::npos) throw UsageError(pair + ": expected COST_CENTER=PERCENT");
  const auto amount = Money::parse(text::trim(pair.substr(eq + 1)));
  if (!amount) throw UsageError(pair + ": expected a percentage");
  return {text::trim(pair.substr(0, eq)), amount->toDouble()};
}

// One per subcommand. CLI11 writes the parsed arguments into it, and because it is held by
// shared_ptr, the callback, which captures that pointer by value, keeps it alive after the
// registering function returns.
struct Options {
  CompanyOptions company;
  std::string assetNo;
  std::string other;
  std::vector<std::string> pairs;
  std::string year;
  bool recalculate = false;
};

void addRegisterCommands(CLI::App& app, Context& ctx) {
  auto* asset = app.add_subcommand("asset", "The asset register");
  // Exactly one of the subcommands below must be named after "asset".
  asset->require_subcommand(1);

  auto add = std::make_shared<Options>();
  auto* ad = asset->add_subcommand(
      "add", "Add an asset: FIELD=VALUE pairs keyed in order, then saved from its start year");
  add->company.add(*ad, false);
  ad->add_option("FIELD=VALUE", add->pairs, "The fields of the asset")->required();
  ad->add_flag("--recalc-history", add->recalculate,
               "\"Recalculate Accm.Depr ?\" (always ticked for a new asset)");
  addAnswerFlags(*ad, ctx);
  // `ctx` is captured by reference, so the Context must outlive the parsing that runs these
  // callbacks.
  ad->callback([&ctx, add] {
    // The session lives only for this callback; its destructor leaves the company if it was
    // entered.
    app::Session s = loginFromOptions(ctx, add->company);
    openRegister(s, ctx.prompter());
    reg::AssetRegister r(s, ctx.prompter());
    reg::AssetEdit e = r.startNew();
    keyFields(r, e, add->pairs);
    // The saved key is looked up again, so the fields and figures printed are the ones the store
    // holds after the save.
    const reg::SaveResult saved = r.save(e);
    printAsset(ctx, r, *r.find(saved.key));
  });

  auto edit = std::make_shared<Options>();
  auto* ed = asset->add_subcommand("edit", "Change an asset's fields and save it");
  edit->company.add(*ed, false);
  ed->add_option("ASSET_NO", edit->assetNo, "Asset number")->required();
  ed->add_option("FIELD=VALUE", edit->pairs, "The fields to change");
  ed->add_flag("--recalc-history", edit->recalculate,
               "\"Recalculate Accm.Depr ?\": rebuild every year from the start year");
  addAnswerFlags(*ed, ctx);
  ed->callback([&ctx, edit] {
    app::Session s = loginFromOptions(ctx, edit->company);
    openRegister(s, ctx.prompter());
    reg::AssetRegister r(s, ctx.prompter());
    reg::AssetEdit e = r.startEdit(reg::AssetKey::of(assetOf(r, edit->assetNo)));
    keyFields(r, e, edit->pairs);
    // The flag can only switch the recalculation on. When the flag is absent, anything the keyed
    // fields left in `e.recalculate` stands.
    if (edit->recalculate) e.recalculate = true;
    const reg::SaveResult saved = r.save(e);
    printAsset(ctx, r, *r.find(saved.key));
  });

  auto show = std::make_shared<Options>();
  auto* sh = asset->add_subcommand("show", "An asset's stored fields and its valuation");
  show->company.add(*sh, false);
  sh->add_option("ASSET_NO", show->assetNo, "Asset number")->required();
  sh->callback([&ctx, show] {
    app::Session s = loginFromOptions(ctx, show->company);
    reg::AssetRegister r(s, ctx.prompter());
    // `show`, `list`, `depr` and the allowance commands do not call `openRegister`: they give no
    // year warning and write no log-in entry.
    printAsset(ctx, r, assetOf(r, show->assetNo));
  });

  auto list = std::make_shared<Options>();
  auto* ls = asset->add_subcommand("list", "The assets of the selection with their status");
  list->company.add(*ls, false);
  list->company.addQuery(*ls);
  ls->callback([&ctx, list] {
    app::Session s = loginFromOptions(ctx, list->company);
    reg::AssetRegister r(s, ctx.prompter());
    std::vector<std::vector<std::string>> rows;
    // The rows are the assets of the session's selection, narrowed by any query option given. A
    // zero dispose date prints as an empty cell, and the quantity goes through db::Value to get
    // the store's display form.
    for (const auto& a : r.list())
      rows.push_back({a.key.assetNo, a.name,
                      a.key.disposeDate.isZero() ? "" : a.key.disposeDate.toIso(),
                      a.key.disposePeriod, a.status, db::Value(a.quantity).display()});
    ctx.print({"ASSET_NO", "ASSET_NAME", "DISPOSE_DATE", "DISPOSE_PERIOD", "Status", "QUANTITY"},
              rows);
  });

  auto del = std::make_shared<Options>();
  auto* dl = asset->add_subcommand("delete", "Delete an asset with its rows (asks: --yes/--no)");
  del->company.add(*dl, false);
  dl->add_option("ASSET_NO", del->assetNo, "Asset number")->required();
  addAnswerFlags(*dl, ctx);
  dl->callback([&ctx, del] {
    app::Session s = loginFromOptions(ctx, del->company);
    openRegister(s, ctx.prompter());
    reg::AssetRegister r(s, ctx.prompter());
    // A false return becomes a BusinessError, so the command ends as failed instead of printing
    // that the asset was deleted.
    if (!r.remove(reg::AssetKey::of(assetOf(r, del->assetNo))))
      throw BusinessError(del->assetNo + " was not deleted.");
    fmt::print("{} deleted.\n", text::trim(del->assetNo));
  });

  auto ren = std::make_shared<Options>();
  auto* rn = asset->add_subcommand(
      "rename", "Give a live asset a new number; its rows follow (asks: --yes/--no)");
  ren->company.add(*rn, false);
  rn->add_option("ASSET_NO", ren->assetNo, "Asset number")->required();
  rn->add_option("NEW_ASSET_NO", ren->other, "New asset number")->required();
  addAnswerFlags(*rn, ctx);
  rn->callback([&ctx, ren] {
    app::Session s = loginFromOptions(ctx, ren->company);
    openRegister(s, ctx.prompter());
    reg::AssetRegister r(s, ctx.prompter());
    // The message prints the number from the returned key, that is, the one the register stored,
    // not the text typed.
    const auto key = r.rename(reg::AssetKey::of(assetOf(r, ren->assetNo)), ren->other);
    if (!key) throw BusinessError(text::trim(ren->assetNo) + " was not renamed.");
    fmt::print("{} renamed to {}.\n", text::trim(ren->assetNo), text::trim(key->assetNo));
  });

  auto recalc = std::make_shared<Options>();
  auto* rc = asset->add_subcommand(
      "recalc", "F12: recompute an asset from its start year (asks: --yes/--no)");
  recalc->company.add(*rc, false);
  rc->add_option("ASSET_NO", recalc->assetNo, "Asset number")->required();
  addAnswerFlags(*rc, ctx);
  rc->callback([&ctx, recalc] {
    app::Session s = loginFromOptions(ctx, recalc->company);
    openRegister(s, ctx.prompter());
    reg::AssetRegister r(s, ctx.prompter());
    // The record is kept so that its key can be rebuilt after the recalculation and the asset read
    // back and printed with its new figures.
    const db::Record a = assetOf(r, recalc->assetNo);
    if (!r.recalculate(reg::AssetKey::of(a)))
      throw BusinessError(recalc->assetNo + " was not recalculated.");
    printAsset(ctx, r, *r.find(reg::AssetKey::of(a)));
  });

  auto all = std::make_shared<Options>();
  auto* ra = asset->add_subcommand(
      "recalc-all", "F8 (service user): recompute every listed asset from its start year");
  all->company.add(*ra, false);
  ra->callback([&ctx, all] {
    app::Session s = loginFromOptions(ctx, all->company);
    openRegister(s, ctx.prompter());
    reg::AssetRegister r(s, ctx.prompter());
    // QuietProgress shows nothing while the run goes on; only the count returned by
    // `recalculateAll` is printed.
    QuietProgress progress;
    fmt::print("{} assets recalculated.\n", r.recalculateAll(progress));
  });

  auto copy = std::make_shared<Options>();
  auto* cp = asset->add_subcommand(
      "copy", "A new asset TO with the fields of FROM, then FIELD=VALUE pairs, saved");
  copy->company.add(*cp, false);
  cp->add_option("FROM", copy->assetNo, "The asset copied")->required();
  cp->add_option("TO", copy->other, "The new asset's number")->required();
  cp->add_option("FIELD=VALUE", copy->pairs, "Fields to change after the copy");
  addAnswerFlags(*cp, ctx);
  cp->callback([&ctx, copy] {
    app::Session s = loginFromOptions(ctx, copy->company);
    openRegister(s, ctx.prompter());
    reg::AssetRegister r(s, ctx.prompter());
    reg::AssetEdit e = r.startNew();
    // The new number is keyed first, then FROM's fields are copied into the edit, and the pairs
    // are keyed last, so a pair wins over a copied value of the same field.
    r.set(e, "ASSET_NO", copy->other);
    r.copyFields(e, text::trim(copy->assetNo));
    keyFields(r, e, copy->pairs);
    const reg::SaveResult saved = r.save(e);
    printAsset(ctx, r, *r.find(saved.key));
  });

  auto move = std::make_shared<Options>();
  auto* mv = asset->add_subcommand(
      "move",
      "A movement: LOC_CODE=, COUNTRY_CODE=, DEPT_CODE=, COST_CENTRE_CODE= [DATE_TRANSFER=]");
  move->company.add(*mv, false);
  mv->add_option("ASSET_NO", move->assetNo, "Asset number")->required();
  mv->add_option("FIELD=VALUE", move->pairs, "The fields of the movement row")->required();
  mv->callback([&ctx, move] {
    app::Session s = loginFromOptions(ctx, move->company);
    // Movements and maintenance rows open the register with `quickEntry` false, which is passed on
    // to the year warning.
    openRegister(s, ctx.prompter(), false);
    reg::AssetRegister r(s, ctx.prompter());
    const reg::AssetKey key = reg::AssetKey::of(assetOf(r, move->assetNo));
    db::Record row = r.newMovement(key);
    // The pairs are parsed against the movement row's own table, and each value is converted with
    // that field's definition before it is set.
    for (const auto& [field, value] : setup::parseAssignments(row.table(), move->pairs))
      row.set(db::FieldName::runtime(field), setup::fieldValue(*row.table().field(field), value));
    r.saveMovement(row);
    // After the save, every movement of the asset is printed, not just the new row.
    printRows(ctx, r.movements(key), row.table());
  });

  auto maintain = std::make_shared<Options>();
  auto* mt = asset->add_subcommand(
      "maintain", "A maintenance row: DATE_MAINTAIN= (next one a year later), PROBLEM=, ...");
  maintain->company.add(*mt, false);
  mt->add_option("ASSET_NO", maintain->assetNo, "Asset number")->required();
  mt->add_option("FIELD=VALUE", maintain->pairs, "The fields of the maintenance row")->required();
  mt->callback([&ctx, maintain] {
    app::Session s = loginFromOptions(ctx, maintain->company);
    openRegister(s, ctx.prompter(), false);
    reg::AssetRegister r(s, ctx.prompter());
    const reg::AssetKey key = reg::AssetKey::of(assetOf(r, maintain->assetNo));
    db::Record row = r.newMaintenance(key);
    for (const auto& [field, value] : setup::parseAssignments(row.table(), maintain->pairs)) {
      const db::Value v = setup::fieldValue(*row.table().field(field), value);
      // DATE_MAINTAIN goes through `setMaintenanceDate` rather than a plain set; according to the
      // command's help, this is where the next maintenance date, a year later, comes from. Every
      // other field is set as given.
      if (field == "DATE_MAINTAIN")
        reg::AssetRegister::setMaintenanceDate(row, v.toDate());
      else
        row.set(db::FieldName::runtime(field), v);
    }
    r.saveMaintenance(row);
    printRows(ctx, r.maintenance(key), row.table());
  });

  auto depr = std::make_shared<Options>();
  auto* dp = asset->add_subcommand("depr", "An asset's DEPR rows of the working year");
  depr->company.add(*dp, false);
  dp->add_option("ASSET_NO", depr->assetNo, "Asset number")->required();
  dp->add_option("--year", depr->year, "Another year YYYY");
  dp->callback([&ctx, depr] {
    app::Session s = loginFromOptions(ctx, depr->company);
    reg::AssetRegister r(s, ctx.prompter());
    const reg::AssetKey key = reg::AssetKey::of(assetOf(r, depr->assetNo));
    std::vector<std::vector<std::string>> rows;
    // Without --year the rows are those of the session's working year.
    for (const auto& d : r.depreciation(key, depr->year.empty() ? s.year() : depr->year))
      rows.push_back({d.YEAR, d.PERIOD, d.AMOUNT.toString(2), d.AMT_CCA.toString(2)});
    ctx.print({"YEAR", "PERIOD", "AMOUNT", "AMT_CCA"}, rows);
  });
}

void printAllowance(Context& ctx, const reg::CapitalAllowanceScreen::View& v) {
  std::vector<std::vector<std::string>> rows;
  // A fixed set of the asset's allowance fields, printed in this order ahead of the computed
  // figures.
  for (const db::FieldName f :
       db::FieldNames{"ASSET_NO", "PURCHASE_COST", "CA_LIFERATE", "CA_METHOD", "CA_INITIAL_PERCENT",
                      "CA_MAX_AMT", "CA_FACTOR", "CA_STARTALLW"})
    rows.push_back({std::string(f), v.asset.get(f).display()});
  auto yes = [](bool b) { return std::string(b ? "Y" : "N"); };
  rows.push_back({"Allowance year", v.yearBox});
  // The initial and annual amounts are printed even where the screen would hide them, marked
  // "(hidden)" so that both states can be seen.
  rows.push_back(
      {"Initial Allowance", v.initial.toString(2) + (v.initialShown ? "" : " (hidden)")});
  rows.push_back({"Annual Allowance", v.annual.toString(2) + (v.annualShown ? "" : " (hidden)")});
  rows.push_back({"Claim exhausted", yes(v.exhausted)});
  // The fields of the year's allowance row are printed only when the view carries such a row.
  if (v.row) {
    for (const db::FieldName f :
         db::FieldNames{"PERIOD", "CA_INITIAL_AMT", "CA_ACC_ALLOWANCE", "CA_ANNUAL_ALW",
                        "CA_TAX_WDV", "CA_TOTAL_CAPALLW", "CA_DEFER_TAX"})
      rows.push_back({std::string(f), v.row->get(f).display()});
  }
  ctx.print({"FIELD", "VALUE"}, rows);
}

void addAllowanceCommands(CLI::App& app, Context& ctx) {
  auto* allowance = app.add_subcommand("allowance", "An asset's capital allowance");
  allowance->require_subcommand(1);

  auto show = std::make_shared<Options>();
  auto* sh = allowance->add_subcommand("show", "The allowance settings and the year's figures");
  show->company.add(*sh, false);
  sh->add_option("ASSET_NO", show->assetNo, "Asset number")->required();
  sh->callback([&ctx, show] {
    app::Session s = loginFromOptions(ctx, show->company);
    reg::AssetRegister r(s, ctx.prompter());
    reg::CapitalAllowanceScreen screen(r);
    printAllowance(ctx, screen.show(reg::AssetKey::of(assetOf(r, show->assetNo))));
  });

  auto save = std::make_shared<Options>();
  auto* sv = allowance->add_subcommand(
      "save", "Edit and Save: CA_ fields as FIELD=VALUE, then the year's row brought up to date");
  save->company.add(*sv, false);
  sv->add_option("ASSET_NO", save->assetNo, "Asset number")->required();
  sv->add_option("FIELD=VALUE", save->pairs, "Allowance settings of the asset");
  sv->callback([&ctx, save] {
    app::Session s = loginFromOptions(ctx, save->company);
    reg::AssetRegister r(s, ctx.prompter());
    reg::CapitalAllowanceScreen screen(r);
    std::vector<std::pair<std::string, db::Value>> changes;
    // The changes are gathered into name/value pairs and handed to the screen's `save` in one
    // call, unlike `keyFields`, which keys them one at a time.
    for (auto& c : setup::parseAssignments(*db::companySchema().find("ASSET"), save->pairs))
      changes.emplace_back(c.first, c.second);
    printAllowance(ctx, screen.save(reg::AssetKey::of(assetOf(r, save->assetNo)), changes));
  });
}

void addAllocateCommands(CLI::App& app, Context& ctx) {
  auto* allocate = app.add_subcommand("allocate", "The split of an asset over cost centres");
  allocate->require_subcommand(1);
  // The company options and the required asset number shared by the three allocate commands.
  auto common = [](CLI::App& cmd, Options& o) {
    o.company.add(cmd, false);
    cmd.add_option("ASSET_NO", o.assetNo, "Asset number")->required();
  };
  // Opens the screen on the asset; the period shown is the working period (-P).
  auto open = [](app::Session& s, Context& c, const Options& o,
                 std::unique_ptr<transactions::CostAllocation>& screen) {
    // This register is used only to turn the typed number into a key and is destroyed when the
    // lambda returns. The screen, created through the out-parameter, is built from the session and
    // the prompter alone.
    reg::AssetRegister r(s, c.prompter());
    screen = std::make_unique<transactions::CostAllocation>(s, c.prompter());
    screen->select(reg::AssetKey::of(assetOf(r, o.assetNo)));
  };
  // Keys the grid: the cost centres given replace the split that was loaded.
  auto key = [](transactions::CostAllocation& screen, const std::vector<std::string>& pairs) {
    // With no pairs the loaded split stays as it is. This matters for `spread`, where the pairs
    // are optional.
    if (pairs.empty()) return;
    std::vector<std::pair<std::string, double>> keyed;
    keyed.reserve(pairs.size());
    // Every pair is parsed before the grid is closed, so a malformed pair raises UsageError while
    // the loaded split is still in place.
    for (const auto& p : pairs) keyed.push_back(costCentrePercent(p));
    screen.close();
    for (const auto& [centre, percent] : keyed) screen.addRow(centre, percent);
  };

  auto show = std::make_shared<Options>();
  auto* sh = allocate->add_subcommand("show", "The split of a period");
  common(*sh, *show);
  sh->callback([&ctx, show, open] {
    app::Session s = loginFromOptions(ctx, show->company);
    std::unique_ptr<transactions::CostAllocation> screen;
    open(s, ctx, *show, screen);
    // Prints the grid as the screen loaded it for the working period.
    printSplit(ctx, screen->grid());
  });

  auto save = std::make_shared<Options>();
  auto* sv =
      allocate->add_subcommand("save", "Store COST_CENTER=PERCENT pairs as the period's split");
  common(*sv, *save);
  sv->add_option("COST_CENTER=PERCENT", save->pairs, "The split, adding up to 100")->required();
  sv->callback([&ctx, save, open, key] {
    app::Session s = loginFromOptions(ctx, save->company);
    std::unique_ptr<transactions::CostAllocation> screen;
    open(s, ctx, *save, screen);
    key(*screen, save->pairs);
    // The keyed split is saved, then the grid is printed as the screen holds it after the save.
    screen->save();
    printSplit(ctx, screen->grid());
  });

  auto spread = std::make_shared<Options>();
  auto* sp = allocate->add_subcommand(
      "spread",
      "Save the period's split (the pairs given, else the stored one) and allocate it "
      "to the rest of the year");
  common(*sp, *spread);
  sp->add_option("COST_CENTER=PERCENT", spread->pairs, "The split, adding up to 100");
  sp->callback([&ctx, spread, open, key] {
    app::Session s = loginFromOptions(ctx, spread->company);
    std::unique_ptr<transactions::CostAllocation> screen;
    open(s, ctx, *spread, screen);
    key(*screen, spread->pairs);
    // The period's split is saved before `allocate` runs, so the allocation starts from the split
    // just keyed, or from the stored one when no pairs were given.
    screen->save();
    screen->allocate();
    std::vector<std::vector<std::string>> rows;
    // The asset's number and dispose date pick out its COSTCTR rows, so rows of another asset
    // record with the same number but a different dispose date are left out.
    const auto a = *screen->asset();
    // Reads the asset's COSTCTR rows whose PERIOD starts with the first four characters of the
    // screen's period, which is every period of that year, ordered by PERIOD and then COST_CENTER.
    // The result shows the split as allocated across the year.
    s.store().each(
        db::Read{
            "COSTCTR",
            {db::eq("ASSET_CODE", a.str("ASSET_NO")), db::eq("DISPOSE_DATE", a.get("DISPOSE_DATE")),
             db::Condition{"PERIOD", db::Condition::Op::StartsWith, screen->period().substr(0, 4)}},
            {"PERIOD", "COST_CENTER"}},
        [&](const db::Record& r) {
          rows.push_back({r.str("PERIOD"), r.str("COST_CENTER"),
                          Money::fromDouble(r.dbl("PERCENT")).toString(2)});
          // Returning true asks for the next row, so every matching row is listed.
          return true;
        });
    ctx.print({"PERIOD", "COST_CENTER", "PERCENT"}, rows);
  });
}

}  // namespace

void addAssetCommands(CLI::App& app, Context& ctx) {
  // Adds the "asset", "allowance" and "allocate" commands to the app, in that order.
  addRegisterCommands(app, ctx);
  addAllowanceCommands(app, ctx);
  addAllocateCommands(app, ctx);
}

}  // namespace asset8::cli
