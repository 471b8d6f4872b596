// Reference data: code lists, group codes, GL accounts and their nature mapping, the
// category defaults, exchange rates, field captions and the company parameters.
#include <fmt/core.h>

#include <functional>
#include <map>
#include <stdexcept>

#include "cli/context.h"
#include "core/error.h"
#include "core/text.h"
#include "security/rights.h"
#include "setup/captions.h"
#include "setup/category_defaults.h"
#include "setup/codes.h"
#include "setup/exchange_rates.h"
#include "setup/ledger_codes.h"
#include "setup/parameters.h"

namespace asset8::cli {

namespace {

// Opening a screen from the command line: the item must be reachable and its log-in
// entry is written.
void open(app::Session& session, std::string_view item) {
  // An empty item skips both the rights check and the log entry. This happens when itemOf finds no
  // menu item for a category.
  if (item.empty()) return;
  security::requireItem(session, item);
  setup::logOpening(session, item);
}

// printRecords pairs these names with the record values by position, so both must follow the table
// definition's field order.
std::vector<std::string> fieldNames(const db::TableDef& table) {
  std::vector<std::string> out;
  for (const auto& f : table.fields) out.push_back(f.name);
  return out;
}

std::vector<std::string> cells(const db::Record& r) {
  std::vector<std::string> out;
  for (const auto& v : r.values()) out.push_back(v.display());
  return out;
}

void printRecords(Context& ctx, const db::TableDef& table, const std::vector<db::Record>& rows) {
  std::vector<std::vector<std::string>> out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back(cells(r));
  ctx.print(fieldNames(table), out);
}

// Splits the assignments of a row into its key (the value given for the key field) and
// the other changes.
std::pair<std::string, setup::Changes> keyAndChanges(const db::TableDef& table,
                                                     std::string_view keyField,
                                                     const std::vector<std::string>& pairs) {
  // All pairs are parsed against the table first, so an unknown field fails before the key is
  // looked for. The key field is matched without regard to case, and if it is given twice, the
  // last value wins.
  setup::Changes changes = setup::parseAssignments(table, pairs);
  std::optional<std::string> key;
  setup::Changes rest;
  for (auto& c : changes) {
    if (text::iequals(c.first, keyField))
      key = c.second.toString();
    else
      rest.push_back(std::move(c));
  }
  // Without the key field there is no row to edit, so the command stops with a usage error.
  if (!key) throw UsageError(std::string(keyField) + "=... is needed to name the row");
  return {*key, rest};
}

// The commands of one grid kept by one key field: list, add, edit and delete.
struct KeyedCommand {
  std::string name;
  std::string help;
  // The name of the table in the company schema. It supplies the columns printed and the fields
  // that FIELD=VALUE pairs are parsed against.
  std::string table;
  // Names the key for edit, where it must appear as a pair, and for delete, where it is the
  // positional KEY.
  std::string keyField;
  // Whether the grid is one list of CODE (then --category picks it).
  bool byCategory = false;
  // Makes the screen's service for a session (and category).
  std::function<std::unique_ptr<setup::KeyedTable>(app::Session&, const std::string&)> make;
  // The item of the control centre that opens the screen (for a category: looked up).
  std::string item;
};

// Returns the fixed item for ordinary grids. For the category grid, it returns the menu item of
// the chosen category, or an empty string when none is found, in which case open skips its checks.
std::string itemOf(const KeyedCommand& k, const std::string& category) {
  if (!k.byCategory) return k.item;
  const auto* c = setup::findCodeCategory(category);
  return c ? std::string(c->menuItem) : std::string();
}

void addKeyedCommand(CLI::App& app, Context& ctx, KeyedCommand def) {
  // The definition is moved into a shared_ptr that each callback captures, so it outlives this
  // registration function.
  auto k = std::make_shared<KeyedCommand>(std::move(def));
  auto* group = app.add_subcommand(k->name, k->help);
  group->require_subcommand(1);
  // The table definition is looked up once, at registration, and its address is captured by the
  // callbacks.
  const db::TableDef* table = db::companySchema().find(k->table);

  struct Options {
    CompanyOptions company;
    std::string category;
    std::vector<std::string> pairs;
    std::string key;
  };
  // This lambda captures k by reference. That is safe only because it is called here, during
  // registration, and never from a callback.
  auto addCategory = [&](CLI::App& cmd, Options& o) {
    if (!k->byCategory) return;
    std::map<std::string, std::string> categories;
    for (const auto& c : setup::codeCategories())
      categories.emplace(std::string(c.category), std::string(c.category));
    // The category is required and must be one of the known categories. Matching ignores case and
    // yields the category's own spelling.
    cmd.add_option("--category", o.category, "Code category (DEP, LOC, SUP, ...)")
        ->required()
        ->transform(CLI::CheckedTransformer(categories, CLI::ignore_case));
  };

  auto list = std::make_shared<Options>();
  auto* ls = group->add_subcommand("list", "List the rows");
  list->company.add(*ls, false);
  addCategory(*ls, *list);
  ls->callback([&ctx, k, list, table] {
    app::Session s = loginFromOptions(ctx, list->company);
    open(s, itemOf(*k, list->category));
    // The service is built for this session and category, and its rows are printed in the table's
    // field order. Makers of grids without categories ignore the category.
    printRecords(ctx, *table, k->make(s, list->category)->list());
  });

  auto add = std::make_shared<Options>();
  auto* ad = group->add_subcommand("add", "Add a row given as FIELD=VALUE pairs");
  add->company.add(*ad, false);
  addCategory(*ad, *add);
  ad->add_option("FIELD=VALUE", add->pairs, "The fields of the row")->required();
  ad->callback([&ctx, k, add, table] {
    app::Session s = loginFromOptions(ctx, add->company);
    open(s, itemOf(*k, add->category));
    // All pairs, key included, are changes for a new row. The row that add returns is printed as
    // the result.
    const auto changes = setup::parseAssignments(*table, add->pairs);
    printRecords(ctx, *table, {k->make(s, add->category)->add(changes)});
  });

  auto edit = std::make_shared<Options>();
  auto* ed = group->add_subcommand(
      "edit", "Change a row: " + k->keyField + "=KEY names it, the other pairs change it");
  edit->company.add(*ed, false);
  addCategory(*ed, *edit);
  ed->add_option("FIELD=VALUE", edit->pairs, "The key and the fields to change")->required();
  ed->callback([&ctx, k, edit, table] {
    app::Session s = loginFromOptions(ctx, edit->company);
    open(s, itemOf(*k, edit->category));
    // The key pair names the row, and only the remaining pairs are passed as changes. For example,
    // "GLCODE=1000 X=Y" edits row 1000, changing X.
    auto [key, changes] = keyAndChanges(*table, k->keyField, edit->pairs);
    printRecords(ctx, *table, {k->make(s, edit->category)->edit(key, changes)});
  });

  auto del = std::make_shared<Options>();
  auto* dl = group->add_subcommand("delete", "Delete a row (asks first: --yes or --no)");
  del->company.add(*dl, false);
  addCategory(*dl, *del);
  dl->add_option("KEY", del->key, "The " + k->keyField + " of the row")->required();
  addAnswerFlags(*dl, ctx);
  dl->callback([&ctx, k, del] {
    app::Session s = loginFromOptions(ctx, del->company);
    open(s, itemOf(*k, del->category));
    // A false result from remove, such as a declined confirmation, becomes an error instead of a
    // success message.
    if (!k->make(s, del->category)->remove(del->key, ctx.prompter()))
      throw BusinessError(del->key + " was not deleted.");
    fmt::print("{} deleted.\n", del->key);
  });
}

void addRateCommands(CLI::App& app, Context& ctx) {
  auto* rate = app.add_subcommand("rate", "Exchange rates of a currency per period");
  rate->require_subcommand(1);
  struct Options {
    CompanyOptions company;
    std::string currency;
    std::string year;
    std::vector<std::string> pairs;
  };
  // Registers the options common to rate list and rate set on either subcommand.
  auto add = [](CLI::App& cmd, Options& o) {
    o.company.add(cmd, false);
    cmd.add_option("--currency", o.currency, "Currency code (a CUR code)")->required();
    cmd.add_option("--year", o.year, "Financial year YYYY (default: the working year)");
  };
  auto print = [&ctx](const std::vector<setup::Rate>& rates) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(rates.size());
    for (const auto& r : rates)
      rows.push_back({r.period, r.amount ? r.amount->toString(4) : std::string()});
    ctx.print({"PERIOD", "AMOUNT"}, rows);
  };

  auto list = std::make_shared<Options>();
  auto* ls = rate->add_subcommand(
      "list", "The rates of the year (a currency's twelve periods are made the first time)");
  add(*ls, *list);
  ls->callback([&ctx, list, print] {
    app::Session s = loginFromOptions(ctx, list->company);
    open(s, "CurrencyExchangeRateSetup1");
    setup::ExchangeRates rates(s);
    // The chosen rates are copied out before close, so printing does not depend on the open rates
    // object.
    const auto shown = rates.choose(list->currency, list->year);
    rates.close();
    print(shown);
  });

  auto set = std::make_shared<Options>();
  auto* st = rate->add_subcommand(
      "set", "Key rates in as PERIOD=AMOUNT (YYYYMM, or MM of the year); an empty amount clears");
  add(*st, *set);
  st->add_option("PERIOD=AMOUNT", set->pairs, "The rates")->required();
  st->callback([&ctx, set, print] {
    app::Session s = loginFromOptions(ctx, set->company);
    open(s, "CurrencyExchangeRateSetup1");
    setup::ExchangeRates rates(s);
    // Without --year, the session's year is used. It both prefixes short periods and is passed to
    // choose.
    const std::string year = set->year.empty() ? s.year() : set->year;
    std::vector<setup::Rate> keyed;
    for (const auto& p : set->pairs) {
      const auto eq = p.find('=');
      if (eq == std::string::npos) throw UsageError(p + ": expected PERIOD=AMOUNT");
      setup::Rate r;
      r.period = text::trim(p.substr(0, eq));
      // A two-character period is a month of that year. With year 2024, "03" becomes "202403".
      // Longer periods are passed unchanged.
      if (r.period.size() == 2) r.period = year + r.period;
      const std::string amount = text::trim(p.substr(eq + 1));
      // An empty amount leaves the rate without a value, and that is how a rate is cleared. A
      // non-empty amount that Money::parse rejects stops the command.
      if (!amount.empty()) {
        r.amount = Money::parse(amount);
        if (!r.amount) throw UsageError(p + ": expected an amount");
      }
      keyed.push_back(std::move(r));
    }
    // The currency and year are chosen before setRates, with the same year used to expand the
    // periods.
    rates.choose(set->currency, year);
    rates.setRates(set->currency, keyed);
    rates.close();
    // The rates are read again after close, so the output shows what was stored, not what was
    // typed.
    print(rates.rates(set->currency, year));
  });
}

void addParamCommands(CLI::App& app, Context& ctx) {
  auto* param = app.add_subcommand("param", "The company parameters of the working year");
  param->require_subcommand(1);
  // Lists each parameter field that the row actually has, except MASTER, together with its
  // caption, its shown value and whether it may be edited.
  auto show = [&ctx](setup::CompanyParameters& p) {
    const db::Record row = p.row();
    std::vector<std::vector<std::string>> rows;
    for (const auto& f : setup::parameterFields()) {
      // The master password is kept as a hash and is nobody's business here.
      if (f.field.view() == "MASTER" || !row.has(f.field)) continue;
      rows.push_back({std::string(f.field), std::string(f.caption), row.get(f.field).display(),
                      f.editable ? "Y" : "N"});
    }
    ctx.print({"FIELD", "CAPTION", "VALUE", "EDITABLE"}, rows);
  };

  auto sh = std::make_shared<CompanyOptions>();
  auto* s1 = param->add_subcommand("show", "Show every parameter of the working year");
  sh->add(*s1, false);
  s1->callback([&ctx, sh, show] {
    app::Session s = loginFromOptions(ctx, *sh);
    open(s, "TTCompanyProfile");
    setup::CompanyParameters p(s);
    show(p);
  });

  struct SetOptions {
    CompanyOptions company;
    std::vector<std::string> pairs;
  };
  auto set = std::make_shared<SetOptions>();
  auto* s2 = param->add_subcommand(
      "set", "Save FIELD=VALUE pairs into the working year's row, then close the screen");
  set->company.add(*s2, false);
  s2->add_option("FIELD=VALUE", set->pairs, "The fields to change")->required();
  s2->callback([&ctx, set, show] {
    app::Session s = loginFromOptions(ctx, set->company);
    open(s, "TTCompanyProfile");
    setup::CompanyParameters p(s);
    // The pairs are parsed against the FASYS table definition, so an unknown field fails before
    // anything is saved.
    const auto changes = setup::parseAssignments(*db::companySchema().find("FASYS"), set->pairs);
    // The save and the closing steps stand or fall together: a close that refuses
    // leaves the row as it was, as no screen stays open here to put it right.
    db::Transaction tx(s.store());
    p.save(changes);
    p.close();
    // The commit comes only after both save and close have returned. The table is shown afterwards
    // from the same parameters object.
    tx.commit();
    show(p);
  });
}

void addCaptionCommands(CLI::App& app, Context& ctx) {
  auto* caption = app.add_subcommand("caption", "Captions of the asset register's fields");
  caption->require_subcommand(1);
  // Each screen can be named by its form code or by its caption, and both names map to the form
  // code. With ignore_case, --screen therefore always ends up holding a form code.
  std::map<std::string, std::string> screens;
  for (const auto& sc : setup::captionScreens()) {
    screens.emplace(std::string(sc.form), std::string(sc.form));
    screens.emplace(std::string(sc.caption), std::string(sc.form));
  }
  struct Options {
    CompanyOptions company;
    // When --screen is not given, the first caption screen is used.
    std::string screen{setup::kFirstScreen};
    std::vector<std::string> pairs;
  };
  auto print = [&ctx](const std::vector<db::Record>& rows) {
    std::vector<std::vector<std::string>> out;
    out.reserve(rows.size());
    for (const auto& r : rows)
      out.push_back({r.str("FORM"), r.str("COMPONENT_NAME"), r.str("DEF_FIELDNAME"),
                     r.str("CUR_FIELDNAME"), std::to_string(r.integer("WIDTH"))});
    ctx.print({"FORM", "COMPONENT_NAME", "DEF_FIELDNAME", "CUR_FIELDNAME", "WIDTH"}, out);
  };

  auto list = std::make_shared<Options>();
  auto* ls = caption->add_subcommand("list", "The captions of one screen");
  list->company.add(*ls, false);
  ls->add_option("--screen", list->screen, "Screen code or name (default 1QENTRY)")
      ->transform(CLI::CheckedTransformer(screens, CLI::ignore_case));
  ls->callback([&ctx, list, print] {
    app::Session s = loginFromOptions(ctx, list->company);
    open(s, "ModifyField1");
    print(setup::FieldCaptions(s).list(list->screen));
  });

  auto set = std::make_shared<Options>();
  auto* st = caption->add_subcommand(
      "set", "New captions as COMPONENT_NAME=CAPTION (an empty caption restores the default)");
  set->company.add(*st, false);
  st->add_option("--screen", set->screen, "Screen code or name (default 1QENTRY)")
      ->transform(CLI::CheckedTransformer(screens, CLI::ignore_case));
  st->add_option("COMPONENT_NAME=CAPTION", set->pairs, "The captions")->required();
  st->callback([&ctx, set, print] {
    app::Session s = loginFromOptions(ctx, set->company);
    open(s, "ModifyField1");
    setup::FieldCaptions captions(s);
    // One transaction covers every pair. A malformed pair throws before the commit, so earlier
    // captions in the same call are not committed.
    db::Transaction tx(s.store());
    for (const auto& p : set->pairs) {
      const auto eq = p.find('=');
      // The component name must not be empty. The name is trimmed, but the caption after '=' is
      // passed exactly as typed, so an empty caption is passed as empty.
      if (eq == std::string::npos || eq == 0)
        throw UsageError(p + ": expected COMPONENT_NAME=CAPTION");
      captions.setCaption(set->screen, text::trim(p.substr(0, eq)), p.substr(eq + 1));
    }
    tx.commit();
    print(captions.list(set->screen));
  });
}

// Builds a make function for grids that need only the session. The category argument is ignored.
template <typename T>
std::function<std::unique_ptr<setup::KeyedTable>(app::Session&, const std::string&)> maker() {
  return [](app::Session& s, const std::string&) { return std::make_unique<T>(s); };
}

}  // namespace

// Registers six keyed grids, of which only "code" is chosen per category, followed by the rate,
// param and caption command groups.
void addSetupCommands(CLI::App& app, Context& ctx) {
  addKeyedCommand(app, ctx,
                  {"code",
                   "Code lists (CODE) per category",
                   "CODE",
                   "CODE",
                   true,
                   [](app::Session& s, const std::string& category) {
                     return std::make_unique<setup::CodeList>(s, category);
                   },
                   {}});
  addKeyedCommand(app, ctx,
                  {"group", "Asset groups and the codes they give their assets (GRPCODE)",
                   "GRPCODE", "GROUP_CODE", false,
                   [](app::Session& s, const std::string&) {
                     // The group grid is built with the Defaults screen of GroupCodes, so it needs
                     // its own lambda instead of maker.
                     return std::make_unique<setup::GroupCodes>(
                         s, setup::GroupCodes::Screen::Defaults);
                   },
                   "SubGroupCode1"});
  addKeyedCommand(app, ctx,
                  {"gl", "General ledger accounts (GLCODE)", "GLCODE", "GLCODE", false,
                   maker<setup::GlAccounts>(), "GL_Account_Setup"});
  addKeyedCommand(app, ctx,
                  {"nature-gl", "The GL account of each nature code (GL_NATURE)", "GL_NATURE",
                   "NATURE_CODE", false, maker<setup::NatureGl>(), "MapGLtoNature1"});
  addKeyedCommand(
      app, ctx,
      {"category-defaults", "Depreciation defaults per category (CATDEF)", "CATDEF",
       "CATEGORY_CODE", false, maker<setup::CategoryDefaults>(), "DefaultCategorySetup1"});
  addKeyedCommand(
      app, ctx,
      {"capital-defaults", "Capital allowance defaults per category (CAPDEF)", "CAPDEF",
       "CATEGORY_CODE", false, maker<setup::CapitalDefaults>(), "DefaultCapitalSetup1"});
  addRateCommands(app, ctx);
  addParamCommands(app, ctx);
  addCaptionCommands(app, ctx);
}

}  // namespace asset8::cli
