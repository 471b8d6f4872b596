/*
 * Registers the company command group: list prints the catalogue through Context::print, create
 * turns the optional financial-year dates into a choice and prints what the catalogue returns,
 * demo builds a demo company with progress on stderr, and delete removes a company once its master
 * password checks out. Each subcommand keeps its options in a struct held by a shared_ptr that its
 * callback captures, because CLI11 fills the fields while parsing and runs the callback only
 * afterwards.
 */
#include <fmt/core.h>

#include "cli/context.h"
#include "cli/progress.h"
#include "core/error.h"
#include "core/text.h"
#include "security/passwords.h"
#include "utilities/demo_company.h"

namespace asset8::cli {

namespace {

// CLI::ValidationError is a CLI11 ParseError, so a bad date thrown from a callback reaches the
// ParseError handler in runCommand and exits with the usage code.
Date parseDateOption(const std::string& text) {
  auto d = Date::parseIso(text);
  if (!d) throw CLI::ValidationError("date", "expected YYYY-MM-DD, got " + text);
  return *d;
}

}  // namespace

void addCompanyCommands(CLI::App& app, Context& ctx) {
  auto* company = app.add_subcommand("company", "The company catalogue");
  company->require_subcommand(1);

  auto* list = company->add_subcommand("list", "List the companies of the installation");
  list->callback([&ctx] {
    std::vector<std::vector<std::string>> rows;
    for (const auto& c : ctx.catalogue().list())
      rows.push_back({c.code, c.name, std::to_string(c.totalAssets)});
    ctx.print({"Code", "Company Name", "Total Asset"}, rows);
  });

  struct CreateOptions {
    std::string code, name, start, end;
  };
  auto create = std::make_shared<CreateOptions>();
  auto* cr = company->add_subcommand("create", "Create a company from the template");
  cr->add_option("CODE", create->code, "Company code (1 to 8 letters, digits, _ or -)")->required();
  cr->add_option("--name", create->name, "Company name")->required();
  auto* fyStart =
      cr->add_option("--fy-start", create->start, "First day of the first financial year");
  // needs(fyStart) makes --fy-end without --fy-start a parse error, while --fy-start alone is
  // accepted and leaves year.end at its default.
  cr->add_option("--fy-end", create->end, "Last day of the first financial year")->needs(fyStart);
  cr->callback([&ctx, create] {
    app::FinancialYearChoice year;
    // An empty string stands for an option not given, so that field of the choice keeps its
    // default.
    if (!create->start.empty()) year.start = parseDateOption(create->start);
    if (!create->end.empty()) year.end = parseDateOption(create->end);
    fmt::print("{}\n", ctx.catalogue().createCompany(create->code, create->name, year));
  });

  struct DemoOptions {
    // capture_default_str shows these defaults in the help, and CODE stays optional for demo,
    // unlike for create and delete.
    std::string code{utilities::kDemoCompanyCode};
    std::string name{utilities::kDemoCompanyName};
  };
  auto demo = std::make_shared<DemoOptions>();
  auto* dm = company->add_subcommand(
      "demo", "Create a demo company with a register of a few hundred assets to look around in");
  dm->add_option("CODE", demo->code, "Company code")->capture_default_str();
  dm->add_option("--name", demo->name, "Company name")->capture_default_str();
  dm->callback([&ctx, demo] {
    StderrProgress progress;
    const utilities::DemoCompanyResult r =
        utilities::buildDemoCompany(ctx.catalogue(), demo->code, demo->name, progress);
    fmt::print("Company {} created with {} assets in {} categories, recalculated to {}.\n", r.code,
               r.assets, r.categories.size(), r.period);
  });

  struct DeleteOptions {
    std::string code, master;
  };
  auto del = std::make_shared<DeleteOptions>();
  auto* dl = company->add_subcommand("delete", "Delete a company and its folder");
  dl->add_option("CODE", del->code, "Company code")->required();
  dl->add_option("--master", del->master, "The company's master password")->required();
  addAnswerFlags(*dl, ctx);
  dl->callback([&ctx, del] {
    // The code is upper-cased before every lookup, so "abc" finds company ABC, and the first
    // lookup turns an unknown code into a refusal before anything is asked.
    const std::string code = text::upper(del->code);
    if (!ctx.catalogue().find(code))
      throw BusinessError("Company " + code + " is not in the catalogue.");
    const bool serviceUser = ctx.catalogue().installation().serviceUserEnabled();
    // deleteCompany is given a check on the company's store; an explicitly empty --master is
    // refused without calling verifyMasterPassword.
    ctx.catalogue().deleteCompany(code, ctx.prompter(), [&](db::Store& store) {
      return !del->master.empty() &&
             security::verifyMasterPassword(store, del->master, serviceUser);
    });
    // Whatever stopped the deletion (a question answered No, a refused password), a company still
    // in the catalogue is reported as a refusal instead of as success.
    if (ctx.catalogue().find(code)) throw BusinessError("Company " + code + " was not deleted.");
    fmt::print("Company {} deleted.\n", code);
  });
}

}  // namespace asset8::cli
